/*
 * Holds the brand on screen while the device binding is read, then replaces itself with the screen
 * that fits the result. The constructor only lays out the labels and the spinner; start() sets
 * route() going, and route() does all the navigating. A provisioned device has its tenant put into
 * the session before the PIN screen is made; in the other cases, errors included, the device setup
 * screen follows. The guard and the lifetime tie the waits to this screen, so nothing navigates
 * after it has gone.
 */
#include "features/auth/ui/splash_screen.h"

#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/owned_wait.h"
#include "features/auth/device_provisioning.h"
#include "features/auth/ui/device_setup_screen.h"
#include "features/auth/ui/pin_login_screen.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/spinner_widget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velbay {

SplashScreen::SplashScreen(Container& container) : Screen(container)
{
    setObjectName(QStringLiteral("SplashScreen"));

    auto* tile = new QLabel(QStringLiteral("O"), this);
    tile->setObjectName(QStringLiteral("splashTile"));
    tile->setFixedSize(96, 96);
    tile->setAlignment(Qt::AlignCenter);

    auto* brand = new QLabel(QStringLiteral("Orvane"), this);
    brand->setObjectName(QStringLiteral("splashBrand"));

    auto* tagline = new QLabel(QString::fromUtf8(texts::splashTagline.en), this);
    tagline->setObjectName(QStringLiteral("splashTagline"));

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    layout->addWidget(brand, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(tagline, 0, Qt::AlignHCenter);
    layout->addSpacing(32);
    layout->addWidget(new SpinnerWidget(32, AppTheme::gold, this), 0, Qt::AlignHCenter);
    layout->addStretch();
}

// The task is not awaited here, so no caller would see an exception from it: route() catches
// everything itself.
void SplashScreen::start()
{
    route();
}

QCoro::Task<> SplashScreen::route()
{
    const Guard alive = guard();
    try {
        Clock& clock = container().read(clockProvider);
        DeviceProvisioning binding;
        try {
            binding =
                co_await whenReady(container().read(deviceProvisioningProvider), clock, kBindingTimeoutMs, lifetime());
        } catch (const std::exception&) {
            // Not read in time or not readable: the owner can bind the device again.
            if (alive) {
                navigator()->replace(new DeviceSetupScreen(container()));
            }
            co_return;
        }
        // Starts once the binding is in hand, so it adds to the reading time: a read of 300 ms
        // makes the screen last about 1,500 ms.
        co_await sleepFor(clock, kMinimumShowMs, lifetime());
        if (!alive) {
            co_return;
        }
        if (!binding.isProvisioned()) {
            navigator()->replace(new DeviceSetupScreen(container()));
            co_return;
        }
        container().read(posSessionProvider).setTenant(binding.tenantId);
        navigator()->replace(new PinLoginScreen(container()));
    } catch (...) {
        if (alive) {
            navigator()->replace(new DeviceSetupScreen(container()));
        }
    }
}

}  // namespace velbay
