#include "app/velbay_app.h"

#include "app/app_flow.h"
#include "app/healing_notice.h"
#include "core/db/app_database_provider.h"
#include "core/device/device_heartbeat.h"
#include "core/repositories/branches_repository.h"
#include "core/session/branch_users_notifier.h"
#include "features/auth/auth_token_keep_alive.h"
#include "features/auth/staff_cache_keeper.h"
#include "features/auth/ui/splash_screen.h"
#include "features/kitchen/kitchen_leftover_prints.h"
#include "features/kitchen/ui/bill_relay.h"
#include "features/kitchen/ui/kitchen_relay.h"
#include "features/orders/orders_sync_listener.h"
#include "features/pos/ui/session_presence_watcher.h"
#include "features/tables/tables_sync_listener.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/snack_bar.h"

#include <QTimer>
#include <QWindow>

namespace velbay {

VelbayApp::VelbayApp(Container& container, QWidget* parent)
    : QMainWindow(parent), m_container(container), m_navigator(new Navigator)
{
    setObjectName(QStringLiteral("VelbayApp"));
    setWindowTitle(QStringLiteral("Orvane"));
    resize(1280, 800);

    // Made now so that they follow the session from its first change: the device registration on branch
    // choice, the heartbeat that keeps this till live for the others, and the ID-token keep-alive. The
    // container keeps them for the rest of the run.
    m_container.read(deviceRegistrationProvider);
    m_container.read(deviceHeartbeatProvider);
    m_container.read(authTokenKeepAliveProvider);
    // The device's copy of the staff, which an offline sign-in reads: refreshed after an online sign-in
    // and on every choice of branch, whether or not a screen asks for the branch's users.
    m_container.read(staffCacheKeeperProvider);
    m_container.read(branchUsersProvider);
    // The chosen branch's settings, looked up on the choice of branch: the first receipt of a run reads
    // them, and must not be the one that waits for a slow cloud.
    m_container.read(activeBranchProvider);
    // Kitchen tickets a stopped run recorded and never printed go out once the branch's printers are known,
    // also with the cloud out of reach.
    m_container.read(kitchenLeftoverPrintsProvider);
    // Show nothing: they bring the server's order numbers and the other tills' table changes into the
    // local database for as long as the window lives.
    new OrdersSyncListener(m_container, this);
    new TablesSyncListener(m_container, this);

    // Inside the presence watcher, outermost first; each shows its child unchanged.
    Container& c = m_container;
    auto* bills = new BillRelay(PrintingRelay::Parts::of(c), m_navigator);
    QWidget* content = new KitchenRelay(
        PrintingRelay::Parts::of(c), [&c]() -> KitchenFireService& { return c.read(kitchenFireServiceProvider); },
        bills);
    setCentralWidget(
        new SessionPresenceWatcher(m_container, content, [this] { return new SplashScreen(m_container); }));
    m_container.read(rootNavigatorKey).attach(m_navigator);
    new AppFlow(m_container, *m_navigator);

    LocaleNotifier& locale = m_container.read(localeProvider);
    connect(&locale, &StateHolderBase::changed, this, &VelbayApp::applyLanguage);
    connect(&locale, &LocaleNotifier::storeFailed, this,
            [this, &locale] { showSnackBar(this, locale.localizations()(texts::languageNotSaved)); });
    applyLanguage();
    // A damaged database is replaced while the till runs: the cashier learns what could not be saved.
    new HealingNotices(
        m_container.read(appDatabaseProvider), locale,
        [this](const QString& text) { showSnackBar(this, text, std::chrono::seconds(20), SnackBarTone::error); }, this);

    m_navigator->push(new SplashScreen(m_container));
}

void VelbayApp::applyLanguage()
{
    // Screens retranslate themselves; the direction is set once here and inherited by every widget.
    setLayoutDirection(m_container.read(localeProvider).localizations().direction());
}

void VelbayApp::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_firstFrameSeen && windowHandle()) {
        windowHandle()->installEventFilter(this);
    }
}

bool VelbayApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && !m_firstFrameSeen &&
        windowHandle()->isExposed()) {
        m_firstFrameSeen = true;
        windowHandle()->removeEventFilter(this);
        // The expose paints the window; the signal follows once that is done.
        QTimer::singleShot(0, this, &VelbayApp::firstFrameShown);
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace velbay
