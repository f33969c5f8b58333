/*
 * Runs the review prompt as a routine in two steps: it asks the installed flow for a ReviewInfo,
 * then launches the flow with it, polling a shared Answer once per frame. Requests share one flow,
 * held in a function-local static.
 */
#include "services/StoreReview.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace Norvik {

namespace {

// Built on first use, so it exists even when SetReviewFlow is called during static initialisation.
std::shared_ptr<Sdk::IReviewFlow>& Installed() {
    static std::shared_ptr<Sdk::IReviewFlow> flow;
    return flow;
}

/// One answer of the review service, filled in by its callback.
struct Answer {
    bool done = false;
    Sdk::ReviewErrorCode error = Sdk::ReviewErrorCode::NoError;
    Sdk::ReviewInfo info;
};

}  // namespace

void StoreReview::SetReviewFlow(std::shared_ptr<Sdk::IReviewFlow> flow) { Installed() = std::move(flow); }

std::shared_ptr<Sdk::IReviewFlow> StoreReview::ReviewFlow() {
    if (!Installed()) Installed() = std::make_shared<Sdk::DesktopReviewFlow>();
    return Installed();
}

Engine::Routine StoreReview::CoRequestReview() {
    // This copy of the pointer keeps the flow alive for both steps even if SetReviewFlow swaps it
    // meanwhile.
    std::shared_ptr<Sdk::IReviewFlow> manager = ReviewFlow();

    // The callback holds its own share of the Answer, so a reply that arrives after the routine is
    // gone still writes to valid memory.
    auto request = std::make_shared<Answer>();
    manager->RequestReviewFlow([request](Sdk::ReviewErrorCode error, const Sdk::ReviewInfo& info) {
        request->error = error;
        request->info = info;
        // Set last, so the waiting loop finds error and info already filled in.
        request->done = true;
    });
    while (!request->done) co_await Engine::NextFrame{};
    Engine::Log::Info("CoAndroidReview: RequestReviewFlow()");
    if (request->error != Sdk::ReviewErrorCode::NoError) {
        Engine::Log::Error(std::string("RequestReviewFlow Error: ") + Sdk::ReviewErrorName(request->error));
        co_return;
    }

    auto launch = std::make_shared<Answer>();
    manager->LaunchReviewFlow(request->info, [launch](Sdk::ReviewErrorCode error) {
        launch->error = error;
        launch->done = true;
    });
    Engine::Log::Info("CoAndroidReview: LauncheReviewFlow()");
    while (!launch->done) co_await Engine::NextFrame{};
    if (launch->error != Sdk::ReviewErrorCode::NoError)
        Engine::Log::Error(std::string("LaunchReviewFlow Error: ") + Sdk::ReviewErrorName(launch->error));
    Engine::Log::Info(std::string("CoAndroidReview end : ") + Sdk::ReviewErrorName(launch->error));
}

Engine::Routine StoreReview::CoRequestReview(std::function<void()> onComplete) {
    // A failed request just ends the inner routine, so onComplete runs after an error too.
    co_await CoRequestReview();
    if (onComplete) onComplete();
}

void StoreReview::RequestReview(Engine::Component* runner, std::function<void()> onComplete) {
    Engine::StartRoutine(runner, CoRequestReview(std::move(onComplete)));
}

}  // namespace Norvik
