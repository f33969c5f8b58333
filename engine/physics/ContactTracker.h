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
class Component;
class GameObject;
class RigidBody;

class ContactTracker {
public:
    /// One object of a side as delivery reads it.
    struct Listeners {
        GameObject* object = nullptr;
        Ref<GameObject> alive;
        unsigned hooks = 0;            ///< of all its components, as `GameObject::ComponentHooks`
        Component* only = nullptr;     ///< the one component that may take hook `onlyFor`, if just one may
        unsigned onlyFor = 0;
        std::uint32_t position = 0;    ///< `only`'s index among the object's components
        bool active = false;           ///< the object is active in the hierarchy

        /// `hook` names the report whose lone listener to look for (none for 0).
        static Listeners Of(GameObject* object, unsigned hook = 0);
    };
    /// What delivering a report to one collider's side needs: its objects, the body it reports,
    /// and who on them may listen.
    struct Side {
        Collider* collider = nullptr;
        RigidBody* body = nullptr;  ///< `attachedRigidbody()`
        Listeners own;
        Listeners bodyObject;       ///< the body's object when that is another one (else no object)

        static Side Of(Collider* collider);
        unsigned Hooks() const { return own.hooks | bodyObject.hooks; }
    };
    struct Pair {
        std::uint64_t key = 0;
        Ref<Collider> a, b;          ///< a is the collider created first
        /// a and b, for a collision object found naming their ids (so they are alive).
        Collider *knownA = nullptr, *knownB = nullptr;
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

    /// The pair's index, or -1 when it is not in contact.
    int Find(std::uint64_t key) const;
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
