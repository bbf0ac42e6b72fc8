#pragma once

#include "core/state/container.h"
#include "features/auth/sign_in_service.h"
#include "features/pos/session_presence.h"
#include "shared/widgets/child_wrapper.h"

#include <functional>
#include <optional>

namespace velbay {

class Screen;

// Shows its child unchanged and ends this till's session when the signed-in account shows up on
// another live device: the English notice on the current screen, a sign-out (of the cloud and of the
// session), and the splash screen as the only route, which then routes on as at start. The root window
// places it around the navigator; `makeSplash` makes the splash screen it returns to.
// A cashier signed in offline whom the cloud's late answer refuses, or finds open on another live till,
// has been signed out by the sign-in service: the same way back, with the refusal's words.
class SessionPresenceWatcher : public ChildWrapper {
    Q_OBJECT
public:
    using ScreenFactory = std::function<Screen*()>;

    SessionPresenceWatcher(Container& container, QWidget* child, ScreenFactory makeSplash, QWidget* parent = nullptr);

    int terminations() const { return m_terminations; }

private:
    void presenceDelivered();
    void selfTerminate();
    void signedOutLate(const SignInOutcome& outcome);
    // The notice on the current screen, `signOut` (when given), then the splash as the only route.
    void returnToSplash(const QString& notice, const std::function<void()>& signOut = {});

    Container& m_container;
    OpenShiftPresenceNotifier& m_presence;
    ScreenFactory m_makeSplash;
    std::optional<SessionPresence> m_lastDelivered;
    int m_terminations = 0;
};

}  // namespace velbay
