#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/PointerEvents.h"
#include "services/HubLinks.h"

namespace Engine {
class Camera;
}

namespace Game {

/// Turns the whole screen into one touch surface. As a raycaster behind every canvas it reports
/// a hit on its own object for every on-screen pointer, so presses reach the game wherever no
/// widget takes them. It tracks one record per event-system pointer id and one synthetic main
/// pointer that mirrors the most recent press, release and position of any pointer; the game
/// reads only the main pointer, so its drag input behaves as single touch.
class FullScreenInputHandler final : public Engine::BaseRaycaster,
                                     public Engine::IPointerDownHandler,
                                     public Engine::IPointerUpHandler,
                                     public Norvik::HyperCasual::IPointerStates {
public:
    using Clock = std::chrono::system_clock;

    /// Id of the main pointer; no event-system pointer uses it.
    static constexpr std::int32_t mainPointerId = std::numeric_limits<std::int32_t>::min();

    /// What readers see of one pointer. Positions are pixels from the bottom-left corner;
    /// normalized ones are divided by the shorter screen side.
    class IPointer {
    public:
        virtual ~IPointer() = default;
        virtual glm::vec2 ScreenPosition() const = 0;
        virtual glm::vec2 NormalizedScreenPosition() const = 0;
        virtual glm::vec2 DownScreenPosition() const = 0;
        virtual glm::vec2 DownScreenPositionDelta() const = 0;
        virtual glm::vec2 DownNormalizedScreenPosition() const = 0;
        virtual glm::vec2 DownNormalizedScreenPositionDelta() const = 0;
        virtual bool Down() const = 0;
        virtual std::int32_t Id() const = 0;
        virtual Clock::time_point DownTime() const = 0;
        /// Restarts the drag from where the pointer is now.
        virtual void ResetDownPointer() = 0;
    };

    /// One tracked pointer; only the handler changes it.
    class Pointer final : public IPointer {
    public:
        explicit Pointer(std::int32_t id) : id(id) {}

        glm::vec2 ScreenPosition() const override { return screenPosition; }
        glm::vec2 NormalizedScreenPosition() const override;
        glm::vec2 DownScreenPosition() const override { return downScreenPosition; }
        glm::vec2 DownScreenPositionDelta() const override { return screenPosition - downScreenPosition; }
        glm::vec2 DownNormalizedScreenPosition() const override;
        glm::vec2 DownNormalizedScreenPositionDelta() const override;
        bool Down() const override { return down; }
        std::int32_t Id() const override { return id; }
        Clock::time_point DownTime() const override { return downTime; }
        void ResetDownPointer() override { downScreenPosition = screenPosition; }
        /// Engine frame of the last raycast or press.
        std::int32_t UpdateFrame() const { return updateFrame; }

    private:
        friend class FullScreenInputHandler;
        void Press(glm::vec2 position, std::int32_t frame);
        void Track(glm::vec2 position, std::int32_t frame);

        glm::vec2 screenPosition{0.0f};
        glm::vec2 downScreenPosition{0.0f};
        bool down = false;
        Clock::time_point downTime{};
        std::int32_t id = 0;
        std::int32_t updateFrame = 0;
    };

    // Settings
    Engine::Ref<Engine::Camera> attachedCamera;  ///< reported as the event camera; places the hit
    float distanceFromCamera = 0.0f;             ///< of the reported hit in front of the camera, world units

    /// The merged main pointer (created on first use).
    IPointer& MainPointer();
    /// True when any tracked pointer, the main pointer excluded, is down.
    bool AnyDown() const;
    /// The tracked pointer with this event-system id, or nullptr.
    IPointer* GetPointer(std::int32_t id) const;
    /// The tracked pointers in id order, the main pointer excluded.
    std::vector<IPointer*> GetPointers() const;
    /// Drops every tracked pointer not raycast or pressed this frame, and releases the main
    /// pointer if it dropped any.
    void ManualLateUpdate();
    /// The tracked pointers as the debug menu's input line shows them.
    std::vector<PointerInfo> PointerStates() const override;

    /// Pixels divided by the shorter screen side, min(width, height); origin bottom-left.
    static glm::vec2 NormalizePointer(glm::vec2 screenPosition);

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void Raycast(Engine::PointerEventData& eventData, std::vector<Engine::RaycastResult>& resultAppendList) override;
    Engine::Camera* eventCamera() const override;

    void Describe(Engine::Fields& f) override;

private:
    Pointer& FindOrCreate(std::int32_t id);
    Pointer& Main();

    std::map<std::int32_t, std::unique_ptr<Pointer>> pointers;
    std::unique_ptr<Pointer> mainPointer;
};

}  // namespace Game
