#pragma once

// Shared by the tween tests: a headless world stepped with a fixed frame time, and a counter of
// the callbacks a tween delivered.

#include <string>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "engine/tween/Tweens.h"

namespace TweenTest {

/// The callbacks one tween delivered, in order.
struct Calls {
    std::vector<std::string> order;
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& entry : order) n += entry == name;
        return n;
    }
    /// Hooks every callback of `tween` to this record.
    template <class T>
    T& Watch(T& tween) {
        tween.OnStart([this] { order.push_back("Start"); });
        tween.OnStepComplete([this] { order.push_back("StepComplete"); });
        tween.OnComplete([this] { order.push_back("Complete"); });
        tween.OnKill([this] { order.push_back("Kill"); });
        return tween;
    }
};

class TweenWorld : public CoreTest::WorldTest {
protected:
    float value = 0.0f;

    /// A float tween of `value`.
    Engine::Tween TweenValue(float endValue, float duration, Engine::Ease ease = Engine::Ease::Linear) {
        return Engine::Tweens::To([this] { return value; }, [this](float v) { value = v; }, endValue, duration)
            .SetEase(ease);
    }
};

}  // namespace TweenTest
