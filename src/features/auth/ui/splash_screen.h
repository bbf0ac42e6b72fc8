#pragma once

#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>

namespace velbay {

// The first screen of every start: the brand on indigo while the device binding loads, then the setup
// screen (not bound, or the binding not read in time) or the PIN screen.
class SplashScreen : public Screen {
    Q_OBJECT
public:
    static constexpr std::int64_t kBindingTimeoutMs = 15'000;
    static constexpr std::int64_t kMinimumShowMs = 1'200;

    explicit SplashScreen(Container& container);

    void start() override;

private:
    QCoro::Task<> route();
};

}  // namespace velbay
