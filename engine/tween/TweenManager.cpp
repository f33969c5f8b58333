/*
 * Holds a world's tweens and steps them once per `Animate` call. New tweens go to `tweens`, or to
 * `added` while a step runs, and are merged at its end. Tweens that were killed or joined a
 * sequence stay listed, but are skipped, until a sweep removes them. Kill requests sweep only
 * outside a step, because `Animate` walks `tweens` by index.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>

namespace Engine {

TweenManager& TweenManager::Current() {
    World& world = World::Current();
    if (auto* manager = world.GetSystem<TweenManager>()) return *manager;
    return world.AddSystem<TweenManager>();
}

TweenManager* TweenManager::Find() {
    return World::HasCurrent() ? World::Current().GetSystem<TweenManager>() : nullptr;
}

Tween TweenManager::Add(std::shared_ptr<detail::TweenCore> tween) {
    // Made first, because the pointer is moved away below.
    Tween handle(tween);
    (animating ? added : tweens).push_back(std::move(tween));
    return handle;
}

void TweenManager::Animate(float deltaTime, float unscaledDeltaTime) {
    animating = true;
    // The list keeps every tween alive through the stage: new tweens wait in `added` and ended
    // ones are swept only afterwards, so a tween killed by its own callback is still there.
    for (std::size_t i = 0; i < tweens.size(); ++i) {
        detail::TweenCore& tween = *tweens[i];
        if (tween.killed || tween.nested) continue;
        // Tested before the pause, so a paused tween is dropped too once its link or target is
        // gone.
        if (!tween.Alive()) {
            tween.KillSilently();
            continue;
        }
        if (tween.paused) continue;
        tween.Advance(tween.unscaledTime ? unscaledDeltaTime : deltaTime);
    }
    animating = false;
    Sweep(tweens);
    // Swept before the merge, so a tween made and put into a sequence within one stage does not
    // enter `tweens`.
    Sweep(added);
    tweens.insert(tweens.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    added.clear();
}

void TweenManager::Sweep(std::vector<std::shared_ptr<detail::TweenCore>>& list) {
    std::erase_if(list, [](const auto& tween) { return tween->killed || tween->nested; });
}

int TweenManager::Kill(const Object* object, bool complete) {
    if (!object) return 0;
    // Collected first: completing one tween may start or kill others.
    std::vector<std::shared_ptr<detail::TweenCore>> matches;
    for (auto* list : {&tweens, &added})
        for (const auto& tween : *list)
            if (!tween->killed && !tween->nested && tween->Concerns(object)) matches.push_back(tween);
    for (const auto& tween : matches) tween->Kill(complete);
    if (!animating) {
        Sweep(tweens);
        Sweep(added);
    }
    return static_cast<int>(matches.size());
}

void TweenManager::KillAll(bool complete) {
    std::vector<std::shared_ptr<detail::TweenCore>> all;
    for (auto* list : {&tweens, &added})
        for (const auto& tween : *list)
            if (!tween->killed && !tween->nested) all.push_back(tween);
    // Callbacks may add tweens here and reallocate the lists; the copy is unaffected, and tweens
    // added now survive.
    for (const auto& tween : all) tween->Kill(complete);
    if (!animating) {
        Sweep(tweens);
        Sweep(added);
    }
}

int TweenManager::ActiveCount() const {
    // Goes by the flags alone, so paused tweens and those waiting out a delay count too.
    int count = 0;
    for (const auto* list : {&tweens, &added})
        for (const auto& tween : *list)
            if (!tween->killed && !tween->nested) ++count;
    return count;
}

}  // namespace Engine
