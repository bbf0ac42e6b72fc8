#include "app/startup.h"

#include "app/system_clipboard.h"
#include "app/velbay_app.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/shift_remote.h"
#include "core/platform/error_reporting.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/sync/sync_providers.h"
#include "features/auth/ui/send_waiting_orders_prompt.h"
#include "features/printer/printer_discovery.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/touch_scrolling.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QScreen>

namespace velbay {
namespace {

#ifdef VELBAY_ERROR_REPORTING
constexpr bool kErrorReportingSwitch = true;
#else
constexpr bool kErrorReportingSwitch = false;
#endif
// A setting of the build; empty in the production configuration.
constexpr const char* kErrorReportingDsn = "";

// The one HTTP client of the cloud clients; made before them, so it goes after them.
const Provider<QNetworkAccessManager> cloudNetworkProvider{
    "cloudNetworkProvider", [](Container&) { return std::make_unique<QNetworkAccessManager>(); }};

QCoro::Task<void> runSyncEngine(SyncEngine& engine)
{
    try {
        co_await engine.start();
    } catch (const std::exception&) {
        // The queue could not be read: its rows stay queued for the next start of the program, and the
        // chip keeps its last report.
    }
}

}  // namespace

void startSyncEngine(Container& container)
{
    runSyncEngine(container.read(syncEngineProvider));
}

cloud::CloudSettings startCloud()
{
    return cloud::CloudSettings::forBuild();
}

void wireProductionServices(Container& container, const cloud::CloudSettings& cloud)
{
    container.overrideProvider(
        preferencesProvider, [](Container&) { return std::make_unique<Preferences>(Preferences::defaultFilePath()); });
    container.overrideProvider(clockProvider,
                               [](Container&) -> std::unique_ptr<Clock> { return std::make_unique<SystemClock>(); });
    // The local database (core/db) is made by its own provider on first read; its file is chosen here.

    container.overrideProvider(
        locationProvider, [](Container&) -> std::unique_ptr<Location> { return std::make_unique<SystemLocation>(); });
    container.overrideProvider(cloudSettingsProvider,
                               [cloud](Container&) { return std::make_unique<cloud::CloudSettings>(cloud); });
    container.overrideProvider(authClientProvider, [cloud](Container& c) {
        return std::make_unique<cloud::AuthClient>(cloud, &c.read(cloudNetworkProvider), &c.read(clockProvider));
    });
    container.overrideProvider(firestoreProvider, [cloud](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
        return std::make_unique<cloud::FirestoreDocumentStore>(cloud, &c.read(cloudNetworkProvider),
                                                               &c.read(authClientProvider), &c.read(clockProvider));
    });
    container.overrideProvider(functionsClientProvider, [cloud](Container& c) {
        return std::make_unique<cloud::FunctionsClient>(cloud, &c.read(cloudNetworkProvider),
                                                        &c.read(authClientProvider));
    });
    container.overrideProvider(connectivityProvider, [](Container&) -> std::unique_ptr<Connectivity> {
        return std::make_unique<SystemConnectivity>();
    });
    container.overrideProvider(clipboardProvider, [](Container&) -> std::unique_ptr<Clipboard> {
        return std::make_unique<SystemClipboard>();
    });
    // Printer setup scans the machine's own networks only in the production build.
    container.overrideProvider(printerDiscoveryProvider, [](Container& c) {
        return std::make_unique<PrinterDiscovery>(c.read(printerNetworkProvider),
                                                  PrinterDiscovery::Targets::forBuild());
    });

    // Every queued row is written by the cloud operation writer; a replayed shift opening must belong to
    // the restaurant this till works for now, and one of another cashier is not registered open once the
    // till has closed it.
    container.overrideProvider(syncOpWriterProvider, [](Container& c) -> std::unique_ptr<SyncOpWriter> {
        PosSessionNotifier& session = c.read(posSessionProvider);
        AppDatabase& db = c.read(appDatabaseProvider);
        auto writer = std::make_unique<FirestoreOpWriter>(
            c.read(firestoreProvider), ShiftRemote(c.read(authClientProvider), c.read(functionsClientProvider)),
            [&session] { return session.value().tenantId; },
            [&db](QString shiftId) { return ShiftsRepository::closedOnTill(db, std::move(shiftId)); });
        // A settlement that met another till's is shown on this till and in its shift's report.
        OrdersRepository& orders = c.read(ordersRepositoryProvider);
        writer->setSettlementConflicts(
            [&orders](QString orderId) { return orders.recordSettlementConflict(std::move(orderId)); });
        return writer;
    });
}

int runWithErrorReporting(const std::function<int()>& runApplication)
{
    if (!kErrorReportingSwitch) {
        return runApplication();
    }
    ErrorReportingOptions options;
    options.dsn = QString::fromUtf8(kErrorReportingDsn);
    NoErrorReporter reporter;
    return reporter.run(options, runApplication);
}

WindowMode windowModeFrom(const QStringList& arguments)
{
    return arguments.mid(1).contains(QStringLiteral("--windowed")) ? WindowMode::windowed : WindowMode::fullScreen;
}

int runTill(QApplication& application, const cloud::CloudSettings& cloud, WindowMode mode)
{
    Container container;
    wireProductionServices(container, cloud);
    AppTheme::applyLight(application);
    installTouchScrolling(application);
    VelbayApp window(container);
    QObject::connect(
        &window, &VelbayApp::firstFrameShown, &window,
        [&container, &window] {
            startSyncEngine(container);
            // Over every screen, never modal: the PIN that sends what a cashier signed in offline has sold.
            new SendWaitingOrdersPrompt(container, &window);
        },
        Qt::SingleShotConnection);
    // A till owns its display; a window is for development.
    if (mode == WindowMode::windowed) {
        window.show();
    } else {
        // Where no window manager honours the full-screen request (a kiosk session on X), the window
        // would keep its development size: it takes the whole screen itself.
        window.setGeometry(window.screen()->geometry());
        window.showFullScreen();
    }
    return QApplication::exec();
}

}  // namespace velbay
