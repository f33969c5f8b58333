#pragma once

#include "engine/core/Component.h"

namespace Engine {

class GameObject;

/// Settings shared by a subtree of a canvas: its alpha multiplies into every graphic below, and
/// it can make the subtree ignore presses or its widgets non-interactable.
class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;               ///< multiplies the alpha of every graphic below, 0..1
    bool interactable = true;         ///< widgets below accept input
    bool blocksRaycasts = true;       ///< graphics below can be hit
    bool ignoreParentGroups = false;  ///< groups above this one have no effect below it

    void Describe(Fields& f) override;
};

/// The combined effect of the groups above a point of the tree.
struct CanvasGroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    /// This state after passing the enabled groups on `object`.
    CanvasGroupState Through(const GameObject* object) const;
    /// The state at `object`, from the groups on it and above it.
    static CanvasGroupState At(const GameObject* object);
};

}  // namespace Engine
