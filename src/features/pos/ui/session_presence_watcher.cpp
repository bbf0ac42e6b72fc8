/*
 * Turns two signals into a forced return to the splash screen: the session presence becoming
 * active, and a late sign-in refusal. Presence changes are compared with the last delivered value,
 * so one takeover ends the session once. Both paths meet in returnToSplash(), but only the
 * takeover passes it a sign-out to run.
 */
#include "features/pos/ui/session_presence_watcher.h"

#include "features/auth/session_blocked_texts.h"
#include "features/auth/sign_in_refusal_text.h"
#include "features/auth/till_sign_out.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/screen.h"
#include "shared/widgets/snack_bar.h"

namespace velbay {

SessionPresenceWatcher::SessionPresenceWatcher(Container& container, QWidget* child, ScreenFactory makeSplash,
                                               QWidget* parent)
    : ChildWrapper(QStringLiteral("SessionPresenceWatcher"), child, parent),
      m_container(container),
      m_presence(container.read(openShiftPresenceProvider)),
      m_makeSplash(std::move(makeSplash))
{
    connect(&m_presence, &StateHolderBase::changed, this, &SessionPresenceWatcher::presenceDelivered);
    connect(&container.read(lateSignInRefusalsProvider), &LateSignInRefusals::signedOut, this,
            &SessionPresenceWatcher::signedOutLate);
    // The signal reports only later changes, so the value already held is handled here; the last
    // delivered value is still empty and counts as inactive.
    presenceDelivered();
}

void SessionPresenceWatcher::presenceDelivered()
{
    const SessionPresence current = m_presence.value();
    const bool wasActive = m_lastDelivered && m_lastDelivered->active;
    // Stored before the session is ended, so that a delivery set off by the sign-out is compared
    // with this value. Inactive, active, active, inactive, active ends the session twice, at the
    // second and the fifth.
    m_lastDelivered = current;
    if (current.active && !wasActive) {
        selfTerminate();
    }
}

void SessionPresenceWatcher::selfTerminate()
{
    ++m_terminations;
    returnToSplash(m_container.read(localeProvider).localizations()(texts::sessionTakenOver),
                   [this] { m_container.read(tillSignOutProvider).signOut(); });
}

// No sign-out is passed on, as the session has already ended. A refusal without its reason, or any
// other kind of outcome, leaves the screen as it is.
void SessionPresenceWatcher::signedOutLate(const SignInOutcome& outcome)
{
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    if (outcome.kind == SignInOutcome::Kind::refused && outcome.refusal) {
        returnToSplash(signInRefusalText(text, *outcome.refusal));
    } else if (outcome.kind == SignInOutcome::Kind::blocked) {
        returnToSplash(sessionBlockedCopy(outcome.check, text.isArabic()).body);
    }
}

void SessionPresenceWatcher::returnToSplash(const QString& notice, const std::function<void()>& signOut)
{
    Navigator* root = m_container.read(rootNavigatorKey).navigator();
    if (root != nullptr && root->top() != nullptr) {
        showSnackBar(root->top(), notice, std::chrono::seconds(6), SnackBarTone::error);
    }
    // Runs even when there is no navigator or no screen for the notice, and before the splash is
    // made, so that the splash starts from the signed-out state.
    if (signOut) {
        signOut();
    }
    if (root != nullptr && m_makeSplash) {
        root->clearTo(m_makeSplash());
    }
}

}  // namespace velbay
