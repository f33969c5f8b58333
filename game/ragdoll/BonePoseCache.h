#pragma once

#include <array>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Engine {
class RigidBody;
}

namespace PIDRagdoll {

/// The poses of a controller's bones as its step reads them: each bone's rotation and position
/// are converted from its physics body once and answered from here for the rest of the step
/// (the walker asks for the hips alone a dozen times, and every read turns Bullet's matrix into a
/// quaternion). Nothing moves a body during a controller's step, so the answers are the ones a
/// fresh read gives. Outside a step (before `Begin` or after `End`) every read goes to the body.
class BonePoseCache {
public:
    void Begin() {
        count = 0;
        active = true;
    }
    void End() { active = false; }

    glm::quat Rotation(const Engine::RigidBody& bone);
    glm::vec3 Position(const Engine::RigidBody& bone);

private:
    struct Entry {
        const Engine::RigidBody* bone = nullptr;
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 position{0.0f};
        bool hasRotation = false, hasPosition = false;
    };
    static constexpr int kCapacity = 16;  // more than one enemy's bones

    /// The bone's entry, made on its first read in the step; null once the cache is full.
    Entry* Find(const Engine::RigidBody& bone);

    std::array<Entry, kCapacity> entries{};
    int count = 0;
    bool active = false;
};

/// Keeps a cache's answers for one step: from its construction to the end of its scope.
class BonePoseStep {
public:
    explicit BonePoseStep(BonePoseCache& cache) : cache(cache) { cache.Begin(); }
    ~BonePoseStep() { cache.End(); }
    BonePoseStep(const BonePoseStep&) = delete;
    BonePoseStep& operator=(const BonePoseStep&) = delete;

private:
    BonePoseCache& cache;
};

}  // namespace PIDRagdoll
