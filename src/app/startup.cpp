#include "app/startup.h"

#include "app/velbay_app.h"
#include "core/platform/error_reporting.h"
#include "core/platform/platform_providers.h"
#include "shared/theme/app_theme.h"

#include <QApplication>

namespace velbay {
namespace {

#ifdef VELBAY_ERROR_REPORTING
constexpr bool kErrorReportingSwitch = true;
#else
constexpr bool kErrorReportingSwitch = false;
#endif
// A setting of the build; empty in the production configuration.
constexpr const char* kErrorReportingDsn = "";

// The sync engine starts once, after the first frame, and is neither awaited nor stopped here. It stands
// as this empty step until the engine exists.
void startSyncEngine(Container&) {}

}  // namespace

void wireProductionServices(Container& container)
{
    container.overrideProvider(preferencesProvider, [](Container&) {
        return std::make_unique<Preferences>(Preferences::defaultFilePath());
    });
    container.overrideProvider(clockProvider, [](Container&) -> std::unique_ptr<Clock> {
        return std::make_unique<SystemClock>();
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

int runTill(QApplication& application)
{
    Container container;
    wireProductionServices(container);
    AppTheme::applyLight(application);
    VelbayApp window(container);
    QObject::connect(&window, &VelbayApp::firstFrameShown, &window, [&container] { startSyncEngine(container); });
    window.show();
    return QApplication::exec();
}

}  // namespace velbay
