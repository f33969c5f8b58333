#pragma once

// Internal to engine/physics: the collider pairs in contact, kept across steps without
// allocating once its buffers have grown to the scene's size.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/physics/Collision.h"

namespace Engine {

class Collider;
class GameObject;
class RigidBody;

class ContactTracker {
public:
    /// What delivering a report to one collider's side needs: its objects, the body it reports,
    /// and the hooks their components may still take.
    struct Side {
        Collider* collider = nullptr;
        RigidBody* body = nullptr;           ///< `attachedRigidbody()`
        GameObject* own = nullptr;
        GameObject* bodyObject = nullptr;    ///< the body's object when that is another one
        unsigned ownHooks = 0, bodyHooks = 0;

        static Side Of(Collider* collider);
        unsigned Hooks() const { return ownHooks | bodyHooks; }
    };
    struct Pair {
        std::uint64_t key = 0;
        Ref<Collider> a, b;          ///< a is the collider created first
        int firstStep = 0;           ///< step in which the pair began touching
        int seenStep = 0;            ///< last step in which it touched
        int collectedStep = -1;      ///< step whose points the accumulators below hold
        bool trigger = false;
        bool awake = false;          ///< one of its bodies was awake this step
        bool hasVelocity = false;
        glm::vec3 impulse{0.0f};     ///< applied to a this step
        glm::vec3 relativeVelocity{0.0f};  ///< of b relative to a
        int pointStart = 0, pointCount = 0;
        /// The sides as gathered while the world's report stamp read `sidesStamp`. While it still
        /// does, nothing was destroyed, added or re-attached since, so they hold as they are; hooks
        /// only ever clear, so the masks may claim more than the components still take.
        std::uint64_t sidesStamp = ~std::uint64_t{0};
        Side sideA, sideB;
    };
    struct StepPoint {
        int pair;
        ContactPoint point;  ///< seen from a
    };

    /// The pair's index, adding it (as beginning in `step`) when new.
    int FindOrAdd(std::uint64_t key, Collider* a, Collider* b, bool trigger, int step);
    /// The pair at `index`, its per-step accumulators reset on its first touch in `step`.
    Pair& Touch(int index, int step);
    /// Groups this step's points by pair (counting sort into `sorted`); only the pairs touched
    /// this step have points, so only they are visited.
    void GroupPoints();
    /// Drops pairs that ended or whose colliders are gone, keeping the order of the rest.
    void Compact(int step);

    std::vector<Pair> pairs;
    std::vector<int> touched;  ///< pairs with points or overlap this step, in first-touch order
    std::vector<StepPoint> stepPoints;
    std::vector<ContactPoint> sorted;
    std::vector<ContactPoint> flipped;  ///< the other side's view while delivering

private:
    void Rehash(std::size_t capacity);
    std::vector<int> table;  ///< open addressing: pair index or -1
};

}  // namespace Engine
