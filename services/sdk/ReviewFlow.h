#pragma once

#include <functional>
#include <string>

namespace Norvik::Sdk {

/// The platform review service's answer codes (Google Play In-App Review).
enum class ReviewErrorCode { NoError, PlayStoreNotFound, ErrorRequestingFlow, ErrorLaunchingFlow };

const char* ReviewErrorName(ReviewErrorCode code);

/// What a successful flow request hands to the launch.
struct ReviewInfo {
    std::string token;
};

/// The platform's in-app review flow: request a flow, then launch it with the result. Answers
/// arrive on the main thread, on a later frame.
class IReviewFlow {
public:
    virtual ~IReviewFlow() = default;
    virtual void RequestReviewFlow(std::function<void(ReviewErrorCode, const ReviewInfo&)> done) = 0;
    virtual void LaunchReviewFlow(const ReviewInfo& info, std::function<void(ReviewErrorCode)> done) = 0;
};

/// Desktop stand-in: there is no store to rate in, so it logs each step and answers on the next
/// frame with the configured codes (no error by default).
class DesktopReviewFlow final : public IReviewFlow {
public:
    ReviewErrorCode requestError = ReviewErrorCode::NoError;
    ReviewErrorCode launchError = ReviewErrorCode::NoError;
    int requestCount = 0;
    int launchCount = 0;

    void RequestReviewFlow(std::function<void(ReviewErrorCode, const ReviewInfo&)> done) override;
    void LaunchReviewFlow(const ReviewInfo& info, std::function<void(ReviewErrorCode)> done) override;
};

}  // namespace Norvik::Sdk
