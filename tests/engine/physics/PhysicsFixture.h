/*
 * Shared ground for the physics tests: a world set up from the project's settings file, helpers
 * that place simple bodies in it, and two recorders. A test builds its scene with the helpers,
 * calls Step to advance time, then reads transforms or what the recorders collected.
 * ReportRecorder is a component, so it hears the collision and trigger reports of the object it is
 * added to. WarningLog listens to the log from its construction to its destruction.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace PhysicsTesting {

using namespace Engine;

/// Writes down every report its object receives, as "Enter Other", "TriggerExit Other", ...
class ReportRecorder final : public Component {
public:
    // One report. Trigger reports fill in only the kind and the other object's name, so their
    // impulse, velocity and points stay at the defaults.
    struct Entry {
        std::string what;
        std::string other;
        glm::vec3 impulse{0.0f};
        glm::vec3 relativeVelocity{0.0f};
        std::vector<ContactPoint> points;
        int step = 0;
    };
    std::vector<Entry> entries;

    void OnCollisionEnter(const Collision& c) override { Record("Enter", c); }
    void OnCollisionStay(const Collision& c) override { Record("Stay", c); }
    void OnCollisionExit(const Collision& c) override { Record("Exit", c); }
    void OnTriggerEnter(Collider* other) override { RecordTrigger("TriggerEnter", other); }
    void OnTriggerExit(Collider* other) override { RecordTrigger("TriggerExit", other); }

    /// The reported kinds in order, with consecutive repeats folded ("Enter Stay Exit").
    std::string Sequence() const {
        std::string out;
        std::string last;
        for (const Entry& e : entries) {
            // Only the kind is compared, not the other object, so entering two objects in a row
            // gives a single "Enter". Use Count when the number of reports matters.
            if (e.what == last) continue;
            if (!out.empty()) out += ' ';
            out += e.what;
            last = e.what;
        }
        return out;
    }
    int Count(const std::string& what) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Entry& e : entries) n += e.what == what;
        return n;
    }

private:
    void Record(const char* what, const Collision& c) {
        Entry e;
        e.what = what;
        e.other = c.collider->gameObject()->name;
        e.impulse = c.impulse;
        e.relativeVelocity = c.relativeVelocity;
        // Copies the contact points, so the entry can be read after the callback has returned.
        e.points.assign(c.contacts().begin(), c.contacts().end());
        entries.push_back(std::move(e));
    }
    void RecordTrigger(const char* what, Collider* other) {
        Entry e;
        e.what = what;
        e.other = other->gameObject()->name;
        entries.push_back(std::move(e));
    }
};

/// Collects warnings logged while it lives.
class WarningLog {
public:
    WarningLog() {
        // The callback keeps a pointer to this object, so it must stay at the same address until
        // the destructor unsubscribes it. Don't copy or move a WarningLog.
        id = Log::Subscribe([this](const std::string& message, const std::string&, LogType type) {
            if (type == LogType::Warning) messages.push_back(message);
        });
    }
    ~WarningLog() { Log::Unsubscribe(id); }
    // Matches any part of a message, so tests can look for a key phrase without repeating the full
    // text.
    bool Contains(const std::string& text) const {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> messages;

private:
    int id;
};

/// A headless world with the project's physics settings, stepped one physics step per frame.
class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsFixture() {
        // World and physics are already built here, since members are initialised before the
        // constructor body runs.
        PhysicsSettings settings;
        PhysicsSettings::LoadFile(BRAKEFIN_SOURCE_DIR "/content/Settings/Physics.json", settings);
        physics.Configure(settings);
    }

    void Step(int count = 1) {
        // Each frame lasts exactly one fixed step, so count is the number of physics steps as well
        // as frames.
        for (int i = 0; i < count; ++i) world.Frame(world.clock.fixedDeltaTime);
    }

    GameObject* Object(const std::string& name, const glm::vec3& position, Transform* parent = nullptr) {
        GameObject* o = world.CreateObject(name, parent);
        // With a parent the position is relative to it, without one it is in world space.
        if (parent) o->transform()->SetLocalPosition(position);
        else o->transform()->SetPosition(position);
        return o;
    }
    GameObject* StaticBox(const std::string& name, const glm::vec3& position, const glm::vec3& size) {
        GameObject* o = Object(name, position);
        o->AddComponent<BoxCollider>()->SetSize(size);
        return o;
    }
    GameObject* Ground() {
        // One unit thick and centred at -0.5, so its top face lies at y = 0 and a unit box at rest
        // on it has its centre at 0.5.
        GameObject* g = StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f});
        g->SetLayer(6);
        return g;
    }
    GameObject* DynamicSphere(const std::string& name, const glm::vec3& position, float radius = 0.5f) {
        GameObject* o = Object(name, position);
        o->AddComponent<SphereCollider>()->SetRadius(radius);
        o->AddComponent<RigidBody>();
        return o;
    }
    GameObject* DynamicBox(const std::string& name, const glm::vec3& position, const glm::vec3& size = glm::vec3(1.0f)) {
        GameObject* o = Object(name, position);
        o->AddComponent<BoxCollider>()->SetSize(size);
        o->AddComponent<RigidBody>();
        return o;
    }

    World world;
    // Declared after world because it is bound to it, and members are initialised in the order of
    // their declaration.
    PhysicsWorld& physics = PhysicsWorld::Of(world);
};

}  // namespace PhysicsTesting
