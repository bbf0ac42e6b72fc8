// The tip service against the emulator: each tip the cashier adds is a tip of its own, however alike.
#include "features/pos/tip_service.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/functions_client.h"
#include "support/fake_clock.h"
#include "support/local_backend_fixture.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using namespace std::chrono_literals;
using test::await;

class TipServiceTest : public test::LocalBackendTest {};

TEST_F(TipServiceTest, TwoAlikeTipsAreTwoTips)
{
    test::SignedInUser cashier = signIn(QStringLiteral("demo"), QStringLiteral("222222"));
    test::FakeClock clock;
    cloud::FunctionsClient functions(settings(), &network(), cashier.auth.get());
    FinanceRepository finance(*cashier.auth, functions, *cashier.store, clock, 50ms);
    PosSessionNotifier session;
    session.setCashier({.branchIds = {QStringLiteral("br_downtown")},
                        .cashierId = QStringLiteral("u_cashier"),
                        .cashierName = QStringLiteral("Demo Cashier"),
                        .permissions = {},
                        .roleId = QStringLiteral("cashier"),
                        .tenantId = QStringLiteral("demo")});
    TipService tips(finance, session);

    // The same amount typed twice on the same shift: the second is no copy of the first.
    for (int tip = 0; tip < 2; ++tip) {
        EXPECT_EQ(await(tips.addTip(QStringLiteral("s_alike"), 300)).kind, TipOutcome::Kind::added);
    }

    const auto shift =
        await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/shifts/s_alike"))));
    EXPECT_EQ(shift.field(QStringLiteral("totalTips_piastres"))->intValue(), 600);
    const auto tipDocuments = await(adminStore().query(
        {cloud::CollectionPath::parse(QStringLiteral("tenants/demo/shifts/s_alike/tips")), {}, std::nullopt}));
    EXPECT_EQ(tipDocuments.size(), 2);
}

}  // namespace
}  // namespace velbay
