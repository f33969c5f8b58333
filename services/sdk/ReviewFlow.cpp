/*
 * Imitates the review service by counting and logging each call at once and answering through a
 * routine that resumes on the next frame. Callers therefore never get their answer inside the call
 * itself.
 */
#include "services/sdk/ReviewFlow.h"

#include "engine/core/Log.h"
#include "engine/core/Routine.h"

namespace Norvik::Sdk {

namespace {

// The action is taken by value so that it lives in the coroutine frame. A reference could dangle
// once the caller has returned.
Engine::Routine CoNextFrame(std::function<void()> action) {
    co_await Engine::NextFrame{};
    action();
}

}  // namespace

const char* ReviewErrorName(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::NoError: return "NoError";
        case ReviewErrorCode::PlayStoreNotFound: return "PlayStoreNotFound";
        case ReviewErrorCode::ErrorRequestingFlow: return "ErrorRequestingFlow";
        case ReviewErrorCode::ErrorLaunchingFlow: return "ErrorLaunchingFlow";
    }
    // Reached only by a value outside the enumerators.
    return "Unknown";
}

void DesktopReviewFlow::RequestReviewFlow(std::function<void(ReviewErrorCode, const ReviewInfo&)> done) {
    ++requestCount;
    Engine::Log::Info("[Review] desktop: review flow requested");
    // The code is copied now, so changing the field later does not alter a pending answer, and the
    // lambda does not need this object to be alive.
    ReviewErrorCode error = requestError;
    Engine::StartRoutine(nullptr, CoNextFrame([error, done = std::move(done)] {
        // An empty callback is allowed. Only a successful request carries a token.
        if (done) done(error, ReviewInfo{error == ReviewErrorCode::NoError ? "desktop" : ""});
    }));
}

void DesktopReviewFlow::LaunchReviewFlow(const ReviewInfo& info, std::function<void(ReviewErrorCode)> done) {
    ++launchCount;
    Engine::Log::Info("[Review] desktop: review flow launched (" + info.token + "); nothing to rate here");
    ReviewErrorCode error = launchError;
    Engine::StartRoutine(nullptr, CoNextFrame([error, done = std::move(done)] {
        if (done) done(error);
    }));
}

}  // namespace Norvik::Sdk
