#pragma once

// Shared helpers of the engine core tests: a headless world stepped with a fixed frame time, a
// component that writes every hook it receives into a journal, a log capture, and tolerant
// comparisons of vectors and rotations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace CoreTest {

inline std::string ToString(const glm::vec3& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

inline std::string ToString(const glm::quat& q) {
    std::ostringstream out;
    out << "quat(w " << q.w << ", x " << q.x << ", y " << q.y << ", z " << q.z << ")";
    return out.str();
}

inline ::testing::AssertionResult Vec3Near(const char* actualText, const char* expectedText, const char*,
                                           const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tolerance))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " is " << ToString(actual) << ", expected " << expectedText
                                         << " = " << ToString(expected) << " within " << tolerance;
}

/// Same rotation (q and -q are the same rotation) within `degrees`.
inline ::testing::AssertionResult QuatNear(const char* actualText, const char* expectedText, const char*,
                                           const glm::quat& actual, const glm::quat& expected, float degrees) {
    float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(actual), glm::normalize(expected))));
    float angle = 2.0f * std::acos(d) * Engine::Math::kRad2Deg;
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " is " << ToString(actual) << ", expected " << expectedText
                                         << " = " << ToString(expected) << "; they differ by " << angle << " degrees";
}

}  // namespace CoreTest

#define EXPECT_VEC3_NEAR(actual, expected, tolerance) \
    EXPECT_PRED_FORMAT3(::CoreTest::Vec3Near, actual, expected, tolerance)
#define EXPECT_QUAT_NEAR(actual, expected, degrees) EXPECT_PRED_FORMAT3(::CoreTest::QuatNear, actual, expected, degrees)

namespace CoreTest {

/// What happened, in order, as "label:Hook" lines.
struct Journal {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    /// The lines so far, and a fresh start.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    /// Only the lines that end in ":hook".
    std::vector<std::string> Only(std::string_view hook) const {
        std::vector<std::string> out;
        std::string suffix = ":" + std::string(hook);
        for (const auto& line : lines)
            if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(line);
        return out;
    }
    int Count(std::string_view line) const {
        int n = 0;
        for (const auto& l : lines) n += l == line;
        return n;
    }
};

/// Writes each lifecycle hook into a journal and runs an optional action in it, so a test can
/// change the world from inside the hooks the world calls.
class Probe : public Engine::Component {
public:
    using Action = std::function<void(Probe&)>;

    Probe(Journal* journal, std::string label) : journal(journal), label(std::move(label)) {}

    Journal* journal;
    std::string label;
    Action onAwake, onEnable, onStart, onDisable, onDestroy, onFixedUpdate, onUpdate, onLateUpdate;

    void Awake() override { Hook("Awake", onAwake); }
    void OnEnable() override { Hook("OnEnable", onEnable); }
    void Start() override { Hook("Start", onStart); }
    void OnDisable() override { Hook("OnDisable", onDisable); }
    void OnDestroy() override { Hook("OnDestroy", onDestroy); }
    void FixedUpdate() override { Hook("FixedUpdate", onFixedUpdate); }
    void Update() override { Hook("Update", onUpdate); }
    void LateUpdate() override { Hook("LateUpdate", onLateUpdate); }

private:
    // The action runs from a copy, so it may clear itself or destroy this probe.
    void Hook(const char* name, const Action& action) {
        if (journal) journal->Add(label + ":" + name);
        if (Action run = action) run(*this);
    }
};

/// Collects every log message while it lives.
class LogCapture {
public:
    struct Entry {
        std::string message;
        std::string stackTrace;
        Engine::LogType type;
    };

    LogCapture() {
        id = Engine::Log::Subscribe([this](const std::string& message, const std::string& trace, Engine::LogType type) {
            entries.push_back({message, trace, type});
        });
    }
    ~LogCapture() { Engine::Log::Unsubscribe(id); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries;

    int Count(Engine::LogType type) const {
        int n = 0;
        for (const auto& e : entries) n += e.type == type;
        return n;
    }
    bool Contains(Engine::LogType type, std::string_view text) const {
        for (const auto& e : entries)
            if (e.type == type && e.message.find(text) != std::string::npos) return true;
        return false;
    }

private:
    int id = 0;
};

/// A fresh headless world per test, stepped with a fixed frame time.
class WorldTest : public ::testing::Test {
protected:
    Journal journal;  ///< declared first, so it outlives the world and its last OnDestroy hooks
    Engine::World world;

    // The test's locals are gone by now: the world's final OnDestroy must not run their actions.
    void TearDown() override {
        for (Probe* probe : world.FindObjectsOfType<Probe>(true))
            probe->onAwake = probe->onEnable = probe->onStart = probe->onDisable = probe->onDestroy =
                probe->onFixedUpdate = probe->onUpdate = probe->onLateUpdate = nullptr;
    }

    void Step(int frames = 1, float frameSeconds = 0.02f) {
        for (int i = 0; i < frames; ++i) world.Frame(frameSeconds);
    }

    Engine::GameObject* Make(std::string name, Engine::GameObject* parent = nullptr) {
        return world.CreateObject(std::move(name), parent ? parent->transform() : nullptr);
    }

    Probe* AddProbe(Engine::GameObject* object, Journal& journal, std::string label) {
        return object->AddComponent<Probe>(&journal, std::move(label));
    }
};

using Lines = std::vector<std::string>;

}  // namespace CoreTest
