// Contact and trigger reports of a physics step: collected from Bullet's manifolds into
// per-pair records, then delivered in the order PhysicsWorld.h documents.

#include <btBulletDynamicsCommon.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace Engine {

using namespace BulletMath;

namespace {

/// Solid points count as touching up to this gap (Bullet keeps points a little longer, to
/// warm-start the solver).
constexpr float kContactDistance = 0.01f;

using Listeners = ContactTracker::Listeners;
using Side = ContactTracker::Side;

/// Calls `call` on the enabled components of `object` from index `start` on that may override
/// `hook`, while the object lives.
template <class Call>
void DeliverFrom(GameObject* object, const Ref<GameObject>& alive, std::size_t start, unsigned hook, Call&& call) {
    for (std::size_t i = start; alive && i < object->Components().size(); ++i) {
        Component* component = object->Components()[i].get();
        if (!component->MayOverride(hook) || component->IsMarkedForDestroy() || !component->isActiveAndEnabled()) continue;
        try {
            call(component);
        } catch (const std::exception& e) {
            Log::Exception(e, component);
        }
    }
}

/// The same for one object of a side. While `unchanged()` says the side is as gathered, a lone
/// listener is called without a look at the object; once a report has changed something, the walk
/// goes on over the components as they are then.
template <class Unchanged, class Call>
void DeliverToObject(Listeners& listeners, Unchanged&& unchanged, unsigned hook, Call&& call) {
    bool current = unchanged();
    if (!((current ? listeners.hooks : listeners.object->ComponentHooks()) & hook)) return;
    std::size_t start = 0;
    if (current && listeners.only && listeners.onlyFor == hook) {
        // Gathered since the last change to the hierarchy: the object is alive, as active as it
        // was, and none of its other components takes this report.
        Component* component = listeners.only;
        if (component->MayOverride(hook) && !component->IsMarkedForDestroy() && component->enabled() && listeners.active) {
            try {
                call(component);
            } catch (const std::exception& e) {
                Log::Exception(e, component);
            }
        }
        if (unchanged()) return;
        start = listeners.position + 1;
    }
    DeliverFrom(listeners.object, listeners.alive, start, hook, call);
    // The first reports clear the hooks a type does not take: often one listener is left.
    if (current && unchanged()) listeners = Listeners::Of(listeners.object, hook);
}

/// The side's own object, then its body's object when that is another one.
template <class Unchanged, class Call>
void DeliverToSide(Side& side, Unchanged&& unchanged, unsigned hook, Call&& call) {
    DeliverToObject(side.own, unchanged, hook, call);
    if (side.bodyObject.object && (unchanged() || side.bodyObject.alive))
        DeliverToObject(side.bodyObject, unchanged, hook, call);
}

/// The same, gathering the side as it is now.
template <class Call>
void DeliverToSide(Collider* collider, unsigned hook, Call&& call) {
    Side side = Side::Of(collider);
    DeliverToSide(side, [] { return false; }, hook, call);
}

}  // namespace

void PhysicsWorld::CollectReports() {
    ContactTracker& tracker = *contacts;
    tracker.stepPoints.clear();
    tracker.touched.clear();
    auto IsCompound = [](const btCollisionObject* o) {
        return o->getUserIndex() == 1 && static_cast<const RigidBody*>(o->getUserPointer())->parts.size() > 1;
    };
    // A body's object holds only its parts, and a collider's own object is never a part.
    auto velocityAt = [](const btCollisionObject* o, const glm::vec3& point) {
        if (o->getUserIndex() != 1) return glm::vec3(0.0f);
        const auto* body = static_cast<const RigidBody*>(o->getUserPointer());
        return body->preStepVelocity + glm::cross(body->preStepAngularVelocity, point - body->preStepCenter);
    };
    auto keyOf = [](int first, int second) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 32) | static_cast<std::uint32_t>(second);
    };
    for (int i = 0, n = dispatcher->getNumManifolds(); i < n; ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        int count = manifold->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        bool trigger = !o0->hasContactResponse() || !o1->hasContactResponse();
        bool awake = o0->isActive() || o1->isActive();
        // Bullet leaves the manifolds of sleeping pairs untouched; their records stay as they
        // are (see the dormant rule in DeliverReports).
        if (!awake) continue;
        // Single-collider objects name the same pair for every point: resolve it once, by their
        // ids alone when the pair is known already.
        int id0 = o0->getUserIndex2(), id1 = o1->getUserIndex2();
        bool sole = id0 != kNoSoleCollider && id1 != kNoSoleCollider;
        bool perPoint = !sole && (IsCompound(o0) || IsCompound(o1));
        int index = -1;
        ContactTracker::Pair* pair = nullptr;
        bool swapped = false;
        Collider *a = nullptr, *b = nullptr;
        for (int p = 0; p < count; ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // A point the solver pushed on counts even while still apart: Bullet resolves an
            // impact a step early through such speculative points.
            if (trigger ? point.getDistance() > 0.0f
                        : point.getDistance() > kContactDistance && !(point.getAppliedImpulse() > 0.0f))
                continue;
            if (index < 0 || perPoint) {
                int known = sole && !trigger ? tracker.Find(id1 < id0 ? keyOf(id1, id0) : keyOf(id0, id1)) : -1;
                if (known >= 0) {
                    index = known;
                    swapped = id1 < id0;
                    a = tracker.pairs[static_cast<std::size_t>(index)].knownA;
                    b = tracker.pairs[static_cast<std::size_t>(index)].knownB;
                } else {
                    Collider* c0 = ColliderOf(o0, point.m_index0);
                    Collider* c1 = ColliderOf(o1, point.m_index1);
                    if (!c0 || !c1) continue;
                    if (trigger && !CollidersMayTouch(c0, c1)) continue;
                    swapped = c1->GetInstanceID() < c0->GetInstanceID();
                    a = swapped ? c1 : c0;
                    b = swapped ? c0 : c1;
                    index = tracker.FindOrAdd(keyOf(a->GetInstanceID(), b->GetInstanceID()), a, b, trigger, steps);
                }
                pair = &tracker.Touch(index, steps);
                pair->awake = pair->awake || awake;
            }
            if (trigger) continue;
            glm::vec3 normal = ToGlm(point.m_normalWorldOnB);  // from body 1 towards body 0
            if (swapped) normal = -normal;
            glm::vec3 position = (ToGlm(point.getPositionWorldOnA()) + ToGlm(point.getPositionWorldOnB())) * 0.5f;
            pair->impulse += normal * point.getAppliedImpulse();
            if (!pair->hasVelocity) {
                pair->relativeVelocity = swapped ? velocityAt(o0, position) - velocityAt(o1, position)
                                                 : velocityAt(o1, position) - velocityAt(o0, position);
                pair->hasVelocity = true;
            }
            tracker.stepPoints.push_back({index, {position, normal, point.getDistance(), point.getAppliedImpulse(), a, b}});
            ++pair->pointCount;
        }
    }
    tracker.GroupPoints();
}

bool PhysicsWorld::Dormant(const Collider* a, const Collider* b) const {
    auto asleep = [&](const Collider* c) {
        if (c->physics != this) return false;
        if (c->ownInWorld) return !c->ownObject->isActive();
        return c->isPart && c->attached && c->attached->inWorld && !c->attached->native->isActive();
    };
    return asleep(a) && asleep(b);
}

void PhysicsWorld::DeliverReports() {
    ContactTracker& tracker = *contacts;
    Collision report;
    // Compaction only runs when some pair ended. A pair whose collider a later report of this walk
    // destroys is dropped by the next step's walk instead; it is never reported again either way.
    bool anyEnded = false;
    for (std::size_t i = 0; i < tracker.pairs.size(); ++i) {
        ContactTracker::Pair& pair = tracker.pairs[i];
        // Sides gathered since the last destroy are of colliders still alive.
        auto current = [&] { return pair.sidesStamp == ReportStamp(); };
        bool fresh = current();
        Collider* a = fresh ? pair.sideA.collider : pair.a.get();
        Collider* b = fresh ? pair.sideB.collider : pair.b.get();
        if (!a || !b) {
            anyEnded = true;
            continue;
        }
        if (pair.seenStep < steps && Dormant(a, b)) {
            pair.seenStep = steps;  // asleep in contact: still touching, nothing to report
            continue;
        }
        enum class Event { Enter, Stay, Exit } event = pair.seenStep < steps    ? Event::Exit
                                                      : pair.firstStep == steps ? Event::Enter
                                                                                : Event::Stay;
        anyEnded = anyEnded || event == Event::Exit;
        if (pair.trigger) {
            if (event == Event::Stay) continue;
            bool enter = event == Event::Enter;
            unsigned hook = enter ? Component::kTriggerEnterHook : Component::kTriggerExitHook;
            DeliverToSide(a, hook, [&](Component* c) { enter ? c->OnTriggerEnter(b) : c->OnTriggerExit(b); });
            if (pair.a && pair.b)
                DeliverToSide(b, hook, [&](Component* c) { enter ? c->OnTriggerEnter(a) : c->OnTriggerExit(a); });
            continue;
        }
        if (event == Event::Stay && !pair.awake) continue;
        unsigned hook = event == Event::Enter  ? Component::kCollisionEnterHook
                        : event == Event::Stay ? Component::kCollisionStayHook
                                               : Component::kCollisionExitHook;
        if (!current()) {
            // Gathering may flush pending rebuilds; sides gathered across one are not kept.
            std::uint64_t stamp = ReportStamp();
            pair.sideA = Side::Of(a);
            pair.sideB = Side::Of(b);
            pair.sidesStamp = ReportStamp() == stamp ? stamp : ~std::uint64_t{0};
        }
        bool aListens = (pair.sideA.Hooks() & hook) != 0, bListens = (pair.sideB.Hooks() & hook) != 0;
        if (!aListens && !bListens) continue;
        std::span<const ContactPoint> points;
        glm::vec3 impulse(0.0f), relative(0.0f);
        if (event != Event::Exit) {
            points = std::span<const ContactPoint>(tracker.sorted).subspan(static_cast<std::size_t>(pair.pointStart),
                                                                             static_cast<std::size_t>(pair.pointCount));
            impulse = pair.impulse;
            relative = pair.relativeVelocity;
        }
        auto deliver = [&](Side& self, const Side& other, std::span<const ContactPoint> seen, glm::vec3 j, glm::vec3 v) {
            bool gathered = current();
            report.collider = other.collider;
            report.rigidbody = gathered ? other.body : other.collider->attachedRigidbody();
            report.gameObject = report.rigidbody ? report.rigidbody->gameObject() : other.collider->gameObject();
            report.impulse = j;
            report.relativeVelocity = v;
            report.points = seen;
            auto call = [&](Component* c) {
                switch (event) {
                    case Event::Enter: c->OnCollisionEnter(report); break;
                    case Event::Stay: c->OnCollisionStay(report); break;
                    case Event::Exit: c->OnCollisionExit(report); break;
                }
            };
            if (gathered) DeliverToSide(self, current, hook, call);
            else DeliverToSide(self.collider, hook, call);
        };
        if (aListens) deliver(pair.sideA, pair.sideB, points, impulse, relative);
        if (!bListens || !(current() || (pair.a && pair.b))) continue;
        tracker.flipped.clear();
        for (const ContactPoint& p : points)
            tracker.flipped.push_back({p.point, -p.normal, p.separation, p.impulse, p.otherCollider, p.thisCollider});
        deliver(pair.sideB, pair.sideA, tracker.flipped, -impulse, -relative);
    }
    if (anyEnded) tracker.Compact(steps);
}

Transform* Collision::transform() const { return gameObject ? gameObject->transform() : nullptr; }

}  // namespace Engine
