#pragma once

namespace Norvik::HyperCasual {

/// The analytics sink of browser builds, which report nothing.
class BrowserAnalyticsWrapper {
public:
    void OnLevelStart() {}
    void OnLevelEnd() {}
    void OnLevelLoop() {}
    void OnUpdateEngagament() {}
};

}  // namespace Norvik::HyperCasual
