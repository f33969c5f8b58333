/*
 * Keeps keyframes in time order and interpolates between the two that surround the requested time.
 * The constructor, `SetKeys`, `AddKey` and reading through `Describe` each sort after changing the
 * list, because the binary search in `Evaluate` depends on that order.
 */
#include "engine/core/AnimationCurve.h"

#include <algorithm>

#include "engine/resources/Fields.h"

namespace Engine {

void Keyframe::Describe(Fields& f) {
    f("time", time)("value", value)("inTangent", inTangent)("outTangent", outTangent);
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keyframes(std::move(keys)) { SortKeys(); }

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    float span = timeEnd - timeStart;
    // Two keys at the same time have no finite slope; 0 avoids the division by zero.
    float slope = span != 0.0f ? (valueEnd - valueStart) / span : 0.0f;
    return AnimationCurve({{timeStart, valueStart, slope, slope}, {timeEnd, valueEnd, slope, slope}});
}

AnimationCurve AnimationCurve::Flat(std::vector<std::pair<float, float>> points) {
    std::vector<Keyframe> keys;
    keys.reserve(points.size());
    for (auto [time, value] : points) keys.push_back({time, value, 0.0f, 0.0f});
    return AnimationCurve(std::move(keys));
}

float AnimationCurve::Evaluate(float time) const {
    if (keyframes.empty()) return 0.0f;
    if (time <= keyframes.front().time) return keyframes.front().value;
    if (time >= keyframes.back().time) return keyframes.back().value;

    // First key strictly after `time`; the range checks above guarantee one before it.
    auto next = std::upper_bound(keyframes.begin(), keyframes.end(), time,
                                 [](float t, const Keyframe& key) { return t < key.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    float span = b.time - a.time;
    if (span <= 0.0f) return b.value;

    // Cubic Hermite on the unit interval; tangents are per time unit, so they scale by the span.
    float s = (time - a.time) / span;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    // Flat keys (0, 0) and (2, 10) at time 0.5 give s = 0.25 and h01 = 0.15625, so the result is
    // 1.5625, where a straight line would give 2.5.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    keyframes = std::move(keys);
    SortKeys();
}

void AnimationCurve::AddKey(const Keyframe& key) {
    keyframes.push_back(key);
    SortKeys();
}

void AnimationCurve::Describe(Fields& f) {
    f("keys", keyframes);
    if (f.IsReading()) SortKeys();
}

void AnimationCurve::SortKeys() {
    // Stable, so keys that share a time keep the order they were given in. Between other keys such
    // a pair makes a step: the curve runs up to the first one's value and continues from the last
    // one's.
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

}  // namespace Engine
