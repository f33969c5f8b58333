#pragma once

#include <memory>

#include "services/Analytics.h"
#include "services/sdk/AnalyticsBackend.h"

namespace Norvik::HyperCasual {

class IFirebaseWrapper {
public:
    virtual ~IFirebaseWrapper() = default;
    /// The back end's dependency check is still running; events wait.
    virtual bool Initializing() const = 0;
    /// The back end takes events.
    virtual bool Ready() const = 0;
    virtual void SendEvent(const Analytics::Event& data) = 0;
    /// Throws std::invalid_argument for a key of 25 characters or more or a value of 37 or more.
    virtual void SendUserProperty(const Analytics::UserProperty& data) = 0;
};

/// The analytics back end (Firebase Analytics) behind `Analytics`. A dummy wrapper never becomes
/// ready, so its events go to the product-test kit or nowhere.
class FirebaseWrapper final : public IFirebaseWrapper {
public:
    static constexpr std::size_t maxUserPropertyKeyLength = 24;
    static constexpr std::size_t maxUserPropertyValueLength = 36;

    /// A real wrapper starts the back end's dependency check; its answer arrives on a later frame.
    FirebaseWrapper(bool isDummy, std::shared_ptr<Sdk::IAnalyticsBackend> backend);

    bool Initializing() const override { return state->initializing; }
    bool Ready() const override { return state->ready; }
    void SendEvent(const Analytics::Event& data) override;
    void SendUserProperty(const Analytics::UserProperty& data) override;

private:
    struct State {
        bool initializing = false;
        bool ready = false;
    };
    std::shared_ptr<Sdk::IAnalyticsBackend> backend;
    std::shared_ptr<State> state = std::make_shared<State>();  ///< outlives a late check answer safely
};

}  // namespace Norvik::HyperCasual
