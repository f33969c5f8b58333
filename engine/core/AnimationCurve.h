#pragma once

#include <utility>
#include <vector>

namespace Engine {

class Fields;

/// One key of an `AnimationCurve`: a value at a time with the slopes leaving it on either side.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   ///< slope arriving at the key from the left, value per time unit
    float outTangent = 0.0f;  ///< slope leaving the key to the right, value per time unit

    void Describe(Fields& f);
};

/// A scalar curve through keys, evaluated as a cubic Hermite spline between neighbouring keys and
/// held at the first / last key's value outside the key range. Used for designer-shaped
/// responses (a scale over a charge, a pulse over its duration).
class AnimationCurve {
public:
    AnimationCurve() = default;
    /// Keys in any order; they are kept sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    /// A straight line from (timeStart, valueStart) to (timeEnd, valueEnd): both tangents carry
    /// the line's slope, so the Hermite segment is exactly linear.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    /// A curve through the given (time, value) points with every tangent 0, so it eases in and
    /// out of each key.
    static AnimationCurve Flat(std::vector<std::pair<float, float>> points);

    /// The curve's value at `time`; 0 for a curve without keys.
    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return keyframes; }
    void SetKeys(std::vector<Keyframe> keys);
    void AddKey(const Keyframe& key);

    /// Serialised as {"keys": [{"time", "value", "inTangent", "outTangent"}, ...]}.
    void Describe(Fields& f);

private:
    void SortKeys();

    std::vector<Keyframe> keyframes;  ///< sorted by time
};

}  // namespace Engine
