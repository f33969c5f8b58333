/*
 * Runs the offline overlay by polling reachability and easing one animation value towards a goal
 * of 0 or 1. ManualUpdate advances both: a failed check adds to the time offline, a successful one
 * clears it and sets the goal to 0. TryShow compares that time with the tolerance from ManualStart
 * and calls Show, which activates the objects and sets the goal to 1. ApplyAnimation turns the
 * value into colours and scale, and deactivates the objects once the fade has ended.
 */
#include "services/NoConnectionWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/constants.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Norvik {

ENGINE_COMPONENT(NoConnectionWindow);

namespace {

bool Connected() {
    return Engine::Application::internetReachability() != Engine::NetworkReachability::NotReachable;
}

std::string NumberText(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

}  // namespace

void NoConnectionWindow::Describe(Engine::Fields& f) {
    f("blackScreen", blackScreen);
    f("icon", icon);
    f("frameTransform", frameTransform);
    f("text", text);
    f("checkInterval", checkInterval);
}

NoConnectionWindow* NoConnectionWindow::Instantiate(Engine::Transform* parent) {
    auto windowTemplate = Engine::Resources::Load<Engine::Template>(templatePath);
    if (!windowTemplate) return nullptr;
    Engine::GameObject* object = Engine::Instantiate(windowTemplate, parent);
    auto* window = object ? object->GetComponentInChildren<NoConnectionWindow>(true) : nullptr;
    if (!window) Engine::Log::Error(std::string(templatePath) + ": the template has no NoConnectionWindow");
    return window;
}

std::string NoConnectionWindow::MessageFor(Engine::SystemLanguage language) {
    switch (language) {
        case Engine::SystemLanguage::Japanese: return "データを読み込めません\n接続を確認してください";
        case Engine::SystemLanguage::Chinese:
        case Engine::SystemLanguage::ChineseSimplified: return "读取数据失败\n请检查您的网络连接状态";
        default: return "Can't load data\nCheck your connection";
    }
}

// Until this runs the tolerance is the largest float, so TryShow cannot open the window. With the
// goal still at 0, the call to ApplyAnimation also hides whatever the template left active.
void NoConnectionWindow::ManualStart(int tolerance) {
    animCurrent = 0.0f;
    torrelanceSeconds = static_cast<float>(tolerance);
    ApplyAnimation();
}

void NoConnectionWindow::ManualUpdate(float dt) {
    // The step is capped at the whole distance: past 1/8 s frames (a hitch, a slow device) the
    // plain factor dt * 16 would overshoot and swing ever wider instead of settling.
    animCurrent += (animGoal - animCurrent) * std::min(dt * 16.0f, 1.0f);
    // The value keeps easing while hidden, but the objects are touched only while the frame is
    // active.
    if (Visible()) ApplyAnimation();
    checkTimer += dt;
    if (checkTimer >= checkInterval) {
        if (Connected()) {
            // This also closes a window opened directly through Show while online, at the next
            // check.
            disconnection = 0.0f;
            animGoal = 0.0f;
        } else {
            // Adds the time really elapsed rather than checkInterval, so a check that comes after
            // 1.3 seconds counts as 1.3.
            disconnection += checkTimer;
        }
        checkTimer = 0.0f;
    }
}

void NoConnectionWindow::ApplyAnimation() {
    if (blackScreen) blackScreen->color = Engine::Color(0.0f, 0.0f, 0.0f, animCurrent * 0.5f);
    if (frameTransform) frameTransform->SetLocalScale({animCurrent * 0.75f, animCurrent * 0.75f, 1.0f});
    if (icon) {
        float t = static_cast<float>(Engine::Time::unscaledTime());
        // Red swings between 0.5 and 1.0 once every two seconds: full at t = 0.5, lowest at t =
        // 1.5.
        icon->color = Engine::Color(0.5f + 0.25f * (1.0f + std::sin(glm::pi<float>() * t)), 0.25f, 0.25f, 1.0f);
    }
    // Easing only approaches zero, so a small threshold ends the fade. At 60 frames per second
    // about 73% of the value remains after each frame, which takes 21 frames from 1 to below
    // 1/512.
    if (animGoal == 0.0f && animCurrent < 1.0f / 512.0f) {
        if (blackScreen) blackScreen->SetEnabled(false);
        if (frameTransform) frameTransform->gameObject()->SetActive(false);
    }
}

bool NoConnectionWindow::TryShow() {
    if (Connected()) return false;
    Engine::Log::Info("CheckConnection : " + NumberText(disconnection) + " <> " + NumberText(torrelanceSeconds), this);
    // The time offline grows only at checks, so even a tolerance of 0 needs one failed check
    // first.
    if (disconnection > torrelanceSeconds) {
        Show();
        return true;
    }
    return false;
}

Engine::Routine NoConnectionWindow::CoTryShow() {
    // The window may go away between frames, so the reference is tested before each use of it
    // after a wait.
    Engine::Ref<NoConnectionWindow> self(this);
    TryShow();
    while (self && self->Visible()) co_await Engine::NextFrame{};
}

void NoConnectionWindow::Show() {
    if (blackScreen) blackScreen->SetEnabled(true);
    if (frameTransform) frameTransform->gameObject()->SetActive(true);
    animGoal = 1.0f;
    if (text) text->text = MessageFor(Engine::Application::systemLanguage());
}

bool NoConnectionWindow::Visible() const { return frameTransform && frameTransform->gameObject()->activeSelf(); }

}  // namespace Norvik
