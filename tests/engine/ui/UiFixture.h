#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Engine::Test {

/// A headless world on a 1080 x 1920 portrait screen with scripted pointers. Each `Frame` is
/// what the app does: the world's frame, then the platform's start of the next input frame.
class UiFixture : public ::testing::Test {
protected:
    static constexpr float kFrameTime = 1.0f / 60.0f;

    UiFixture() {
        Screen::SetSize(1080, 1920);
        ClearPointers();
    }
    ~UiFixture() override { ClearPointers(); }

    static void ClearPointers() {
        PointerInput& input = PointerInput::Current();
        std::vector<PointerState> held = input.Pointers();
        for (const PointerState& p : held) input.Release(p.id, p.position);
        input.BeginFrame();
    }

    void Frame() {
        world.Frame(kFrameTime);
        PointerInput::Current().BeginFrame();
    }
    void Press(int id, glm::vec2 position) { PointerInput::Current().Press(id, position); }
    void Move(int id, glm::vec2 position) { PointerInput::Current().Move(id, position); }
    void Release(int id, glm::vec2 position) { PointerInput::Current().Release(id, position); }
    /// Press in one frame and release in the next, at the given positions.
    void Tap(glm::vec2 at, glm::vec2 releaseAt, int id = 0) {
        Press(id, at);
        Frame();
        Release(id, releaseAt);
        Frame();
    }
    void Tap(glm::vec2 at, int id = 0) { Tap(at, at, id); }

    Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        GameObject* object = world.CreateObject(name);
        auto* canvas = object->AddComponent<Canvas>();
        canvas->sortingOrder = sortingOrder;
        return canvas;
    }

    /// A child with a RectTransform of `size` at `position` from the parent's centre.
    RectTransform* MakeRect(Transform* parent, const std::string& name, glm::vec2 position, glm::vec2 size) {
        GameObject* object = world.CreateObject(name, parent);
        auto* rect = object->AddComponent<RectTransform>();
        rect->anchoredPosition = position;
        rect->sizeDelta = size;
        return rect;
    }

    World world;
};

/// Collects log messages of one type while alive.
class LogCapture {
public:
    explicit LogCapture(LogType type) {
        id = Log::Subscribe([this, type](const std::string& message, const std::string&, LogType t) {
            if (t == type) messages.push_back(message);
        });
    }
    ~LogCapture() { Log::Unsubscribe(id); }
    std::vector<std::string> messages;

private:
    int id = 0;
};

}  // namespace Engine::Test
