/*
 * Brings a container to the state of a demo cashier ready to sell, and can give that cashier an
 * open shift. The clients are overridden first, then the cloud sign-in is awaited, and only then
 * are language, cashier and branch set. The shift helper writes to the database with the same
 * tenant, branch and cashier ids as the session, so the two belong together.
 */
#include "support/demo_till.h"

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/functions_client.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/shifts_dao.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "shared/l10n/locale_notifier.h"
#include "support/cloud_clients.h"

namespace velbay::test {

void startDemoCashierTill(Container& container, const cloud::CloudSettings& settings, QNetworkAccessManager& network,
                          const QString& customToken, const QStringList& permissions, bool functionsDown)
{
    useCloudClients(container, settings, network);
    // Must come after useCloudClients, whose own functions override would otherwise replace this
    // one. Only the functions client gets the dead address; auth client and store keep `settings`.
    if (functionsDown) {
        const cloud::CloudSettings down = withBackendDown(settings);
        auto* net = &network;
        container.overrideProvider(functionsClientProvider, [down, net](Container& c) {
            return std::make_unique<cloud::FunctionsClient>(down, net, &c.read(authClientProvider));
        });
    }
    await(container.read(authClientProvider).signInWithCustomToken(customToken));
    container.read(localeProvider).setLocale(QStringLiteral("en"));
    PosSessionNotifier& session = container.read(posSessionProvider);
    session.setCashier({.branchIds = {},
                        .cashierId = QStringLiteral("u_cashier"),
                        .cashierName = QStringLiteral("Demo Cashier"),
                        .permissions = permissions,
                        .roleId = QStringLiteral("cashier"),
                        .tenantId = QStringLiteral("demo")});
    session.selectBranch(QStringLiteral("br_downtown"), QStringLiteral("Downtown"));
}

ShiftRow storeDemoShift(Container& container, const QString& id, std::int64_t openedAtMs)
{
    ShiftRow shift;
    shift.id = id;
    shift.tenantId = QStringLiteral("demo");
    shift.branchId = QStringLiteral("br_downtown");
    shift.cashierId = QStringLiteral("u_cashier");
    shift.openedAtUtcMs = openedAtMs;
    // Amounts are whole piastres, 100 to the pound, so 10'000 is 100.00.
    shift.openingCashPiastres = 10'000;
    shift.status = ShiftStatus::open;
    shift.updatedAtUtcMs = openedAtMs;
    // The job captures a copy of the row and is awaited, so the shift is stored before the caller
    // gets it back.
    await(container.read(appDatabaseProvider).run([shift](Sql& sql) { ShiftsDao(sql).upsert(shift); }));
    return shift;
}

}  // namespace velbay::test
