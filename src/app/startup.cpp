#include "app/startup.h"

#include "app/velbay_app.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/platform/error_reporting.h"
#include "core/platform/platform_providers.h"
#include "shared/theme/app_theme.h"

#include <QApplication>
#include <QNetworkAccessManager>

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

// The sync engine starts once, after the first frame, and is neither awaited nor stopped here. It stands
// as this empty step until the engine exists.
void startSyncEngine(Container&) {}

}  // namespace

cloud::CloudSettings startCloud()
{
    return cloud::CloudSettings::forBuild();
}

void wireProductionServices(Container& container, const cloud::CloudSettings& cloud)
{
    container.overrideProvider(preferencesProvider, [](Container&) {
        return std::make_unique<Preferences>(Preferences::defaultFilePath());
    });
    container.overrideProvider(clockProvider, [](Container&) -> std::unique_ptr<Clock> {
        return std::make_unique<SystemClock>();
    });
    // The local database (core/db) is made by its own provider on first read; its file is chosen here.

    container.overrideProvider(locationProvider, [](Container&) -> std::unique_ptr<Location> {
        return std::make_unique<SystemLocation>();
    });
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
    // The one override of the running application: the sync engine's writer becomes the cloud operation
    // writer. It is placed here with the sync engine.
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

int runTill(QApplication& application, const cloud::CloudSettings& cloud)
{
    Container container;
    wireProductionServices(container, cloud);
    AppTheme::applyLight(application);
    VelbayApp window(container);
    QObject::connect(&window, &VelbayApp::firstFrameShown, &window, [&container] { startSyncEngine(container); });
    window.show();
    return QApplication::exec();
}

}  // namespace velbay
