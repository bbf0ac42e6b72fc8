/*
 * Brings a till on the emulator to the point where it can sell: settings stored, language set,
 * cashier signed in, shift open. The steps depend on their order, as the shift override must be in
 * place before the active shift is read and the shift row needs the session.
 */
#include "support/selling_till.h"

#include "core/cloud/cloud_providers.h"
#include "core/session/tenant_config_notifier.h"
#include "shared/l10n/locale_notifier.h"
#include "support/branch_session.h"
#include "support/local_shift.h"

namespace velbay::test {

bool startSellingTill(EmulatorContainer& cloud, const QStringList& permissions, const QString& shiftId)
{
    using cloud::Value;
    cloud.put(QStringLiteral("tenants/t1/config/receipt"),
              {{QStringLiteral("receiptLanguage"), Value(QStringLiteral("en"))},
               {QStringLiteral("pricesIncludeVat"), Value(true)}});
    Container& container = cloud.container();
    container.read(localeProvider).setLocale(QStringLiteral("en"));
    useLocalActiveShift(container);
    signInAtBranch(container, QStringLiteral("t1"), QStringLiteral("br1"), permissions, QStringLiteral("Downtown"));
    auto& config = container.read(tenantConfigProvider);
    // The VAT flag shows that the receipt document stored above has arrived.
    const bool settingsRead =
        pollUntil(cloud.clock(), container.read(cloudSettingsProvider).pollIntervals.configDocument.count(),
                  [&config] { return config.value().pricesIncludeVat && config.value().branchSettingsRead; });
    // If the settings were not read, no shift is stored and the answer is false.
    return settingsRead && openLocalShift(container, cloud.clock().nowMs(), shiftId);
}

}  // namespace velbay::test
