#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace Engine {

/// The motion of a punch or a shake: offsets from the rest position at evenly spaced moments of
/// the tween, starting and ending at zero. Between two keyframes the offset swings with the
/// InOutSine curve, so it turns smoothly at every extreme; the first segment of a punch uses
/// OutSine instead, leaving rest at full speed like a struck object.
struct OffsetPath {
    std::vector<glm::vec3> keys;  ///< first and last are zero
    bool sharpStart = false;      ///< first segment OutSine (punch) instead of InOutSine

    /// The offset at progress 0..1; exactly zero at both ends.
    glm::vec3 Sample(float progress) const;
};

/// Punch: keyframes 0, K1 … Kv, 0 over v + 1 equal segments, v = max(vibrato, 1), with
///   Kk = punch × (v − k + 1) / v × (k odd ? 1 : −elasticity),
/// so the object leaps by the full punch, then swings back and forth with a linearly shrinking
/// reach; elasticity (0..1) says how far each swing back passes the rest position relative to
/// the swing before it (0: it only returns to rest).
OffsetPath PunchPath(const glm::vec3& punch, int vibrato, float elasticity);

/// Shake: keyframes 0, K1 … Kn, 0 over n + 1 equal segments, n = max(vibrato, 1), with
///   Kk = strength ⊙ dk × (fadeOut ? (n − k + 1) / n : 1),
/// where d1 is a uniformly random unit direction and each later dk+1 is −dk turned by a random
/// angle in [0, randomness] degrees (clamped to 0..180) about a random axis perpendicular to dk:
/// 0 shakes back and forth along one line, 180 leaves every direction possible. Each component of
/// an offset stays within the strength on its axis. Draws from `random`, so a seeded generator
/// gives the same shake every run.
OffsetPath ShakePath(const glm::vec3& strength, int vibrato, float randomness, bool fadeOut, RandomGenerator& random);

namespace detail {

/// Plays an offset path on a transform's local position, relative to where it stood when the
/// tween started; it ends exactly there.
class OffsetPathTween : public TweenCore {
public:
    Ref<Transform> transform;
    bool snapping = false;  ///< round the position to whole units

protected:
    virtual OffsetPath BuildPath() = 0;
    void Startup() override;
    void Render(double loopTime) override;
    void Rewind() override;

private:
    void Show(const glm::vec3& offset);
    OffsetPath path;
    glm::vec3 restPosition{0.0f};
};

class PunchTween final : public OffsetPathTween {
public:
    glm::vec3 punch{0.0f};
    int vibrato = 10;
    float elasticity = 1.0f;

protected:
    OffsetPath BuildPath() override { return PunchPath(punch, vibrato, elasticity); }
};

class ShakeTween final : public OffsetPathTween {
public:
    glm::vec3 strength{1.0f};
    int vibrato = 10;
    float randomness = 90.0f;
    bool fadeOut = true;

protected:
    OffsetPath BuildPath() override { return ShakePath(strength, vibrato, randomness, fadeOut, Random::Shared()); }
};

}  // namespace detail

}  // namespace Engine
