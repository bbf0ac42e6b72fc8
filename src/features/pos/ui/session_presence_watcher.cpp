#include "features/pos/ui/session_presence_watcher.h"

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
    presenceDelivered();
}

void SessionPresenceWatcher::presenceDelivered()
{
    const SessionPresence current = m_presence.value();
    const bool wasActive = m_lastDelivered && m_lastDelivered->active;
    m_lastDelivered = current;
    if (current.active && !wasActive) {
        selfTerminate();
    }
}

void SessionPresenceWatcher::selfTerminate()
{
    ++m_terminations;
    Navigator* root = m_container.read(rootNavigatorKey).navigator();
    if (root != nullptr && root->top() != nullptr) {
        showSnackBar(root->top(), m_container.read(localeProvider).localizations()(texts::sessionTakenOver),
                     std::chrono::seconds(6), SnackBarTone::error);
    }
    m_container.read(tillSignOutProvider).signOut();
    if (root != nullptr && m_makeSplash) {
        root->clearTo(m_makeSplash());
    }
}

}  // namespace velbay
