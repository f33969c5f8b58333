#pragma once

#include <functional>
#include <memory>

#include "engine/core/Routine.h"
#include "services/sdk/ReviewFlow.h"

namespace Engine {
class Component;
}

namespace Norvik {

/// Asks the platform for its in-app review prompt (Google Play In-App Review). Errors are
/// logged; the routines always end, so a caller never waits on a broken review service.
class StoreReview {
public:
    StoreReview() = delete;

    /// Runs the request: the flow request, then the launch of the flow with its result.
    static Engine::Routine CoRequestReview();
    /// Runs the request, then `onComplete`.
    static Engine::Routine CoRequestReview(std::function<void()> onComplete);
    /// Starts `CoRequestReview(onComplete)` on `runner`.
    static void RequestReview(Engine::Component* runner, std::function<void()> onComplete = {});

    /// The review service every request uses; none gives the desktop stand-in.
    static void SetReviewFlow(std::shared_ptr<Sdk::IReviewFlow> flow);
    static std::shared_ptr<Sdk::IReviewFlow> ReviewFlow();
};

}  // namespace Norvik
