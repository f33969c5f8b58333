#pragma once

#include <array>
#include <cstdint>

namespace Engine {
class RigidBody;
class World;
}

namespace PIDRagdoll {

/// Whether a driven bone's object still carries a joint. Looking that up searches the object's
/// components, which every driven bone of every enemy would otherwise do in every step; the
/// answers are kept until the scene's structure changes (a joint destroyed or broken, a part cut
/// off), which is the only way they can change.
class JointPresenceCache {
public:
    bool HasJoint(const Engine::RigidBody& bone);

private:
    struct Entry {
        const Engine::RigidBody* bone = nullptr;
        bool hasJoint = false;
    };
    static constexpr int kCapacity = 8;   // the most bones one owner drives

    std::array<Entry, kCapacity> entries{};
    int count = 0;
    std::uint64_t answeredAt = 0;
    /// The bones' world, kept from the first question: reaching it through each bone's object
    /// would touch memory nothing else in the step needs.
    const Engine::World* world = nullptr;
};

}  // namespace PIDRagdoll
