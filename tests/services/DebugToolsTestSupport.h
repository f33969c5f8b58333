#pragma once

// A run of the service hub with its canvas, hidden tap code and level buttons on a headless
// 720 x 1280 screen, driven through the platform's scripted input and the event system.

#include <gtest/gtest.h>

#include <string>

#include "ServicesTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/platform/App.h"
#include "engine/platform/Screen.h"
#include "engine/platform/ScriptedInput.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "services/DebugMenuBase.h"
#include "services/HiddenCommand.h"

namespace ServicesTest {

class DebugToolsRun {
public:
    static constexpr int width = 720;
    static constexpr int height = 1280;

    explicit DebugToolsRun(const std::string& password = "7415", const Norvik::HyperCasual::AbTestEntries& entries = {})
        : run(folder.Path()) {
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        Engine::AppSettings settings;
        settings.mode = Engine::AppMode::None;
        settings.width = width;
        settings.height = height;
        settings.pace = false;
        std::string error;
        EXPECT_TRUE(app.Start(settings, error)) << error;
        Engine::Screen::SetSize(width, height);
        app.SetScriptedInput(&script);

        Engine::GameObject* canvasObject = run.world.CreateObject("ServiceCanvas");
        canvas = canvasObject->AddComponent<Engine::Canvas>();
        canvas->sortingOrder = 100;
        Engine::GameObject* commandObject = run.world.CreateObject("HiddenCommand", canvasObject->transform());
        // Set up inactive so the code is in place before Awake, as a template would have it.
        commandObject->SetActive(false);
        hiddenCommand = commandObject->AddComponent<Norvik::HiddenCommand>();
        hiddenCommand->password = password;
        commandObject->SetActive(true);

        Engine::GameObject* buttons = run.world.CreateObject("LevelButtons", canvasObject->transform());
        buttons->AddComponent<Engine::RectTransform>();
        prevButton = MakeButton(buttons, "Prev", {-250.0f, -500.0f});
        nextButton = MakeButton(buttons, "Next", {250.0f, -500.0f});

        auto* hub = run.hub;
        hub->canvas = canvas;
        hub->canvasTransform = canvasObject->transform();
        hub->debugMenuTemplate = Engine::Resources::Load<Engine::Template>("Norvik/Prefabs/DebugMenu");
        hub->hiddenCommand = Engine::Ref<Norvik::HyperCasual::IHubHiddenCommand>(hiddenCommand, hiddenCommand);
        hub->levelButtonsRoot = buttons;
        hub->prevLevelButton = prevButton;
        hub->nextLevelButton = nextButton;
        run.Start(entries);
    }

    /// One frame as the app runs it: scripted input of this frame, then the world.
    void Frame() { app.Frame(run.world, HubRun::frameTime); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    int NextFrame() const { return run.world.clock.frameCount + 1; }

    /// Press on the next frame and release `holdFrames` later, then play until it is delivered.
    void Tap(glm::vec2 at, int holdFrames = 1) {
        int frame = NextFrame();
        script.Press(frame, at);
        script.Release(frame + holdFrames, at);
        Frames(holdFrames + 1);
    }
    /// The centre of the ninth of digit `digit` (1 bottom-left ... 9 top-right).
    static glm::vec2 NinthCentre(char digit) {
        int index = digit - '1';
        return {(static_cast<float>(index % 3) + 0.5f) * width / 3.0f, (static_cast<float>(index / 3) + 0.5f) * height / 3.0f};
    }
    void TapDigits(const std::string& digits) {
        for (char d : digits) Tap(NinthCentre(d));
    }
    void TapOn(const Engine::Component* widget) { Tap(widget->GetComponent<Engine::RectTransform>()->ScreenPosition()); }

    Norvik::DebugMenuBase* Menu() const {
        return canvas->gameObject()->GetComponentInChildren<Norvik::DebugMenuBase>(true);
    }

    TempFolder folder;
    HubRun run;
    Engine::App app;
    Engine::ScriptedInput script;
    Engine::Canvas* canvas = nullptr;
    Norvik::HiddenCommand* hiddenCommand = nullptr;
    Engine::Button* prevButton = nullptr;
    Engine::Button* nextButton = nullptr;

private:
    Engine::Button* MakeButton(Engine::GameObject* parent, const std::string& name, glm::vec2 position) {
        Engine::GameObject* object = run.world.CreateObject(name, parent->transform());
        auto* rect = object->AddComponent<Engine::RectTransform>();
        rect->anchoredPosition = position;
        rect->sizeDelta = {300.0f, 120.0f};
        object->AddComponent<Engine::Image>();
        return object->AddComponent<Engine::Button>();
    }
};

}  // namespace ServicesTest
