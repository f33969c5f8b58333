/*
 * Turns a punch or a shake into a list of offset keyframes and plays it on a transform's local
 * position. Startup records the rest position and builds the path through the subclass's
 * BuildPath; Render samples that path, Rewind takes a zero offset, and both write through Show.
 * Each write is rest plus offset, never added to the previous position, so Startup has to come
 * first.
 */
#include "engine/tween/PunchShake.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace Engine {

glm::vec3 OffsetPath::Sample(float progress) const {
    // The negated test also sends a NaN progress to zero.
    if (keys.size() < 2 || !(progress > 0.0f) || progress >= 1.0f) return glm::vec3(0.0f);
    const std::size_t segments = keys.size() - 1;
    float scaled = progress * static_cast<float>(segments);
    // With 11 segments, progress 0.5 scales to 5.5: halfway from keys[5] to keys[6].
    std::size_t index = std::min(static_cast<std::size_t>(scaled), segments - 1);
    float local = scaled - static_cast<float>(index);
    Ease curve = sharpStart && index == 0 ? Ease::OutSine : Ease::InOutSine;
    return Blend(keys[index], keys[index + 1], EaseEvaluate(curve, local));
}

OffsetPath PunchPath(const glm::vec3& punch, int vibrato, float elasticity) {
    const int v = std::max(vibrato, 1);
    const float swingBack = std::clamp(elasticity, 0.0f, 1.0f);
    OffsetPath path;
    path.sharpStart = true;
    path.keys.reserve(static_cast<std::size_t>(v) + 2);
    path.keys.emplace_back(0.0f);
    for (int k = 1; k <= v; ++k) {
        float reach = static_cast<float>(v - k + 1) / static_cast<float>(v);
        // For v = 4 and elasticity 0.5 the factors on punch are 1, -0.375, 0.5, -0.125.
        path.keys.push_back(punch * reach * (k % 2 == 1 ? 1.0f : -swingBack));
    }
    path.keys.emplace_back(0.0f);
    return path;
}

namespace {
// A random unit vector perpendicular to `direction` (a unit vector).
glm::vec3 RandomPerpendicular(const glm::vec3& direction, RandomGenerator& random) {
    for (;;) {
        glm::vec3 axis = glm::cross(direction, random.OnUnitSphere());
        float length = glm::length(axis);
        // A draw nearly parallel to the direction gives a cross product too short to normalise
        // reliably, so it is drawn again.
        if (length > 1e-3f) return axis / length;
    }
}
}  // namespace

OffsetPath ShakePath(const glm::vec3& strength, int vibrato, float randomness, bool fadeOut, RandomGenerator& random) {
    const int n = std::max(vibrato, 1);
    const float maxTurn = std::clamp(randomness, 0.0f, 180.0f);
    OffsetPath path;
    path.keys.reserve(static_cast<std::size_t>(n) + 2);
    path.keys.emplace_back(0.0f);
    glm::vec3 direction = random.OnUnitSphere();
    for (int k = 1; k <= n; ++k) {
        if (k > 1) {
            glm::vec3 axis = RandomPerpendicular(direction, random);
            float turn = random.Range(0.0f, maxTurn);
            // A turn of 0 reverses the direction exactly; normalising keeps rounding errors from
            // building up over many keys.
            direction = glm::normalize(Math::AngleAxis(turn, axis) * -direction);
        }
        float reach = fadeOut ? static_cast<float>(n - k + 1) / static_cast<float>(n) : 1.0f;
        path.keys.push_back(strength * direction * reach);
    }
    path.keys.emplace_back(0.0f);
    return path;
}

namespace detail {

void OffsetPathTween::Startup() {
    restPosition = transform ? transform->localPosition() : glm::vec3(0.0f);
    path = BuildPath();
}

void OffsetPathTween::Render(double loopTime) { Show(path.Sample(Progress(loopTime))); }

void OffsetPathTween::Rewind() { Show(glm::vec3(0.0f)); }

void OffsetPathTween::Show(const glm::vec3& offset) {
    if (!transform) return;
    glm::vec3 position = restPosition + offset;
    // Rounds the sum, not the offset: rest 2.4 plus 0.3 shows 3.
    if (snapping) position = glm::round(position);
    transform->SetLocalPosition(position);
}

}  // namespace detail

}  // namespace Engine
