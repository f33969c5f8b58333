/*
 * Fills the testers' menu and forwards its controls to the service hub. ManualStart comes first:
 * it stores the hub, connects the widgets and leaves the menu hidden. Show then fills the texts at
 * once, and ManualUpdate refreshes the changing ones while the hub ticks it. Widget references and
 * the hub are tested before use, so a template may leave out controls it does not need.
 */
#include "services/DebugMenuBase.h"

#include <utility>

#include <LinearMath/btScalar.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/App.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "services/DebugTextFormat.h"
#include "services/SystemService.h"

namespace Norvik {

ENGINE_COMPONENT(DebugMenuBase);

using HyperCasual::FormatFixed;
using HyperCasual::FormatShortest;

void DebugMenuBase::Describe(Engine::Fields& f) {
    f("visibleRoot", visibleRoot);
    f("versionsText", versionsText);
    f("resolutionText", resolutionText);
    f("physicsFpsText", physicsFpsText);
    f("testGroupText", testGroupText);
    f("errorText", errorText);
    f("inputText", inputText);
    f("fpsToggle", fpsToggle);
    f("lvMoveToggle", lvMoveToggle);
    f("mediationDebuggerButton", mediationDebuggerButton);
    f("creativeDebuggerButton", creativeDebuggerButton);
    f("resetSaveDataButton", resetSaveDataButton);
    f("closeButton", closeButton);
    f("inAppReviewButton", inAppReviewButton);
}

// Meant to run once per menu, since each call adds another set of listeners to the same widgets
// and one click would then act twice.
void DebugMenuBase::ManualStart(HyperCasual::SystemService& hub) {
    systemService = Engine::Ref<HyperCasual::SystemService>(&hub);
    // The callbacks capture this reference rather than a bare pointer and test it, along with the
    // hub, each time they fire, because the widgets can outlive either.
    Engine::Ref<DebugMenuBase> self(this);

    // The overlay and the level buttons start hidden, so the switches start off; setting them
    // must not call the hub back.
    if (fpsToggle) {
        fpsToggle->SetIsOnWithoutNotify(false);
        fpsToggle->onValueChanged.AddListener([self](bool on) {
            if (self && self->systemService) self->systemService->SetEnableFpsView(on);
        });
    }
    if (lvMoveToggle) {
        lvMoveToggle->SetIsOnWithoutNotify(false);
        lvMoveToggle->onValueChanged.AddListener([self](bool on) {
            if (self && self->systemService) self->systemService->SetEnableLevelMoveDebug(on);
        });
    }
    if (mediationDebuggerButton)
        mediationDebuggerButton->onClick.AddListener([self] {
            if (!self || !self->systemService) return;
            self->systemService->ShowMediationDebugger();
            Engine::Log::Info("Show MediationDebugger");
        });
    if (creativeDebuggerButton)
        creativeDebuggerButton->onClick.AddListener([self] {
            if (!self || !self->systemService) return;
            self->systemService->ShowCreativeDebugger();
            Engine::Log::Info("Show CreativeDebugger");
        });
    if (resetSaveDataButton)
        resetSaveDataButton->onClick.AddListener([self] {
            if (!self || !self->systemService) return;
            self->systemService->ResetSaveData();
            // The reset can change the assigned groups, and neither Show nor ManualUpdate rewrites
            // this text, so it is redrawn here.
            self->UpdateTestGroupText();
        });
    if (inAppReviewButton)
        inAppReviewButton->onClick.AddListener([self] {
            if (self && self->systemService) self->systemService->RequestInAppReviewForDebug();
        });
    if (closeButton)
        closeButton->onClick.AddListener([self] {
            if (self) self->Hide();
        });

    // Needs systemService, which was set at the top; without a hub it would return and leave the
    // label as it was.
    UpdateTestGroupText();
    Hide();
}

void DebugMenuBase::Show() {
    if (visibleRoot) visibleRoot->SetActive(true);
    // Without a hub the build number stays blank and the other lines are still shown.
    std::string build = systemService ? std::to_string(systemService->BuildVersion()) : std::string();
    SetText(versionsText, "app: " + Engine::Application::version() + "\nbuild: " + build + "\n" + EngineVersion());
    // Refreshed here as well, since ManualUpdate could otherwise leave old values on screen for up
    // to 64 frames.
    UpdateResolutionText();
    UpdatePhysicsFpsText();
}

void DebugMenuBase::Hide() {
    if (visibleRoot) visibleRoot->SetActive(false);
}

bool DebugMenuBase::Visible() const { return visibleRoot && visibleRoot->activeSelf(); }

void DebugMenuBase::ManualUpdate() {
    // Runs on frames 0, 64, 128 and so on, about once a second at 60 frames per second, which
    // spares the text rebuilds in between.
    if (Engine::Time::frameCount() % refreshFrameInterval != 0) return;
    UpdateResolutionText();
    UpdatePhysicsFpsText();
    if (systemService) SetText(errorText, systemService->LastError());
}

void DebugMenuBase::UpdateInputState(const HyperCasual::IPointerStates* inputHandler) {
    // A null handler leaves the last text standing, whereas a handler with no pointers clears it,
    // because FormatInput returns an empty string for an empty list.
    if (inputHandler) ShowPointers(inputHandler->PointerStates());
}

void DebugMenuBase::ShowPointers(const std::vector<PointerInfo>& pointers) { SetText(inputText, FormatInput(pointers)); }

std::string DebugMenuBase::FormatInput(const std::vector<PointerInfo>& pointers) {
    std::string text;
    // Pointer 0 held down at (0.5, 0.25) gives "0:D 0.50 0.25" and a line break.
    for (const PointerInfo& p : pointers)
        text += std::to_string(p.id) + ":" + (p.down ? "D" : "U") + " " + FormatFixed(p.normalizedScreenPosition.x, 2) +
                " " + FormatFixed(p.normalizedScreenPosition.y, 2) + "\n";
    return text;
}

std::string DebugMenuBase::EngineVersion() {
    // Bullet packs its version into one integer, major times 100 plus minor: 325 is shown as
    // "3.25".
    int bullet = btGetVersion();
    return "engine: " + Engine::App::PlatformVersion() + ", Bullet " + std::to_string(bullet / 100) + "." +
           std::to_string(bullet % 100);
}

void DebugMenuBase::UpdateResolutionText() {
    // Without a hub the density reads "0dpi". With one, a 1080 by 1920 screen at 326 gives "1080 x
    // 1920 326dpi"; the shortest form drops needless decimals but keeps a fractional density.
    float dpi = systemService ? systemService->ScreenDpi() : 0.0f;
    SetText(resolutionText, FormatFixed(Engine::Screen::width(), 0) + " x " + FormatFixed(Engine::Screen::height(), 0) +
                                " " + FormatShortest(dpi) + "dpi");
}

void DebugMenuBase::UpdatePhysicsFpsText() {
    // The rate is the inverse of the fixed step: 0.02 seconds gives "PhysicsFps: 50.0". The step
    // must not be zero.
    SetText(physicsFpsText, "PhysicsFps: " + FormatFixed(1.0 / Engine::Time::fixedDeltaTime(), 1));
}

void DebugMenuBase::UpdateTestGroupText() {
    if (!systemService) return;
    HyperCasual::AbTestValueList values = systemService->GetAbTestValueList();
    // Built straight from the saved groups, while the hub's list above can also hold forced ones.
    // Comparing the two lets a line read "2: B (forced; drawn A)".
    HyperCasual::AbTestValueList drawn(&systemService->GetSaveData().testGroupValues);
    std::string text;
    for (int i = 0; i < abTestLines; ++i) {
        // An index without a group still gets its line, with nothing after the colon, so the text
        // has abTestLines lines whatever is assigned.
        text += std::to_string(i) + ": " + values.GetTestGroupRawValue(i).value_or("");
        // A tester's forced group says so, with the group the install really has.
        if (values.IsForced(i)) text += " (forced; drawn " + drawn.GetTestGroupRawValue(i).value_or("") + ")";
        text += "\n";
    }
    SetText(testGroupText, text);
}

void DebugMenuBase::SetText(const Engine::Ref<Engine::Text>& label, std::string value) {
    // The shared guard for labels the template leaves unset; callers need no check of their own.
    if (label) label->text = std::move(value);
}

}  // namespace Norvik
