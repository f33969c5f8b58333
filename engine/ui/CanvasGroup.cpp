/*
 * Folds the canvas groups along an ancestor chain into one alpha and two flags. At gathers the
 * chain from the object up to its root, then passes the state through Through once per object.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(CanvasGroup);

void CanvasGroup::Describe(Fields& f) {
    f("alpha", alpha)("interactable", interactable)("blocksRaycasts", blocksRaycasts)("ignoreParentGroups",
                                                                                     ignoreParentGroups);
}

CanvasGroupState CanvasGroupState::Through(const GameObject* object) const {
    CanvasGroupState state = *this;
    for (const auto& c : object->Components()) {
        auto* group = dynamic_cast<const CanvasGroup*>(c.get());
        if (!group || !group->isActiveAndEnabled() || group->IsMarkedForDestroy()) continue;
        // Drops the inherited state before this group's own values apply: an inherited alpha of
        // 0.5 and an own alpha of 0.8 give 0.8, not 0.4.
        if (group->ignoreParentGroups) state = {};
        state.alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        state.interactable = state.interactable && group->interactable;
        state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
    }
    return state;
}

CanvasGroupState CanvasGroupState::At(const GameObject* object) {
    std::vector<const GameObject*> chain;
    for (const Transform* t = object->transform(); t; t = t->parent()) chain.push_back(t->gameObject());
    CanvasGroupState state;
    // Goes from the root down, because a group that ignores its parents must discard what was
    // gathered above it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) state = state.Through(*it);
    return state;
}

}  // namespace Engine
