// A till started again while its cloud hangs (connections taken, never answered), and the cloud coming
// back: the cashier signs in from the device's copy of the staff and sells at the prices the other tills
// charge, and once the cloud answers again every live list the till holds follows it by itself, without a
// new sign-in.
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/categories_repository.h"
#include "core/repositories/products_repository.h"
#include "core/repositories/users_repository.h"
#include "core/session/pos_session_notifier.h"
#include "features/auth/cloud_session_renewal.h"
#include "features/auth/sign_in_service.h"
#include "features/auth/staff_cache_keeper.h"
#include "features/callcenter/pending_incoming_orders.h"
#include "features/cart/cart_notifier.h"
#include "features/promotions/promotions_feed.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/fake_connectivity.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/test_container.h"
#include "support/unpluggable_link.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velbay {
namespace {

const QString kRestaurant = QStringLiteral("demo");
const QString kDowntown = QStringLiteral("br_downtown");
const QString kKunafa = QStringLiteral("p_kunafa");  // 70.00, 15 % off all day in the demo

class OfflineAndBack : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        test::LocalBackendTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_firestore = std::make_unique<test::UnpluggableLink>(
            QStringLiteral("%1:%2").arg(cloud().firestoreHost).arg(cloud().firestorePort));
        m_backend = std::make_unique<test::UnpluggableLink>(
            QStringLiteral("%1:%2").arg(cloud().backendHost).arg(cloud().backendPort));
        m_till = std::make_unique<test::TestContainer>();
        startProgram();
    }

    void TearDown() override
    {
        if (m_till) {
            m_firestore->unplug();
            m_backend->unplug();
            test::abortInFlight(network());
            m_till.reset();
        }
    }

    // What the program sets up at start: its cloud clients through the links, the device's network, the
    // restaurant it is bound to, and the parts that run for the whole run whoever is signed in.
    void startProgram()
    {
        Container& c = container();
        test::useCloudClients(
            c, cloud::CloudSettings::local(m_firestore->hostPort(), m_backend->hostPort(), m_projectId), network());
        c.overrideProvider(connectivityProvider, [](Container&) -> std::unique_ptr<Connectivity> {
            return std::make_unique<test::FakeConnectivity>();
        });
        c.read(staffCacheKeeperProvider);
        c.read(cloudSessionRenewalProvider);
        session().setTenant(kRestaurant);
    }

    // The program stops and starts again on the same files.
    void restart()
    {
        test::abortInFlight(network());
        m_till->restart();
        startProgram();
    }

    SignInOutcome signIn(const QString& pin)
    {
        auto signingIn = container().read(signInServiceProvider).signIn(pin, Guard(&m_caller));
        // A cloud that does not answer is given the service's moment, no more.
        m_till->clock().advance(SignInService::kOfflineAfterMs);
        return test::await(std::move(signingIn));
    }

    ProductRow product(const QString& id)
    {
        for (const ProductRow& row :
             test::await(container().read(productsRepositoryProvider).getAll(kRestaurant, kDowntown))) {
            if (row.id == id) {
                return row;
            }
        }
        ADD_FAILURE() << "no product " << id.toStdString();
        return {};
    }

    // The till's clock moves on a step at a time until `condition` holds (polls, the cloud session's
    // retries).
    bool followsTheCloud(const std::function<bool()>& condition)
    {
        return test::pollUntil(m_till->clock(), 5'000, condition, 40);
    }

    Container& container() { return m_till->container(); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }

    std::unique_ptr<test::UnpluggableLink> m_firestore;
    std::unique_ptr<test::UnpluggableLink> m_backend;
    std::unique_ptr<test::TestContainer> m_till;
    Lifetime m_caller;
};

TEST_F(OfflineAndBack, ATillRestartedWhileTheCloudHangsPricesAsOnlineAndItsLiveListsComeBack)
{
    // Online first: the cashier's day begins at Downtown, and the kunafa sells at 15 % off.
    ASSERT_EQ(signIn(QStringLiteral("222222")).kind, SignInOutcome::Kind::signedIn);
    ASSERT_FALSE(session().value().cashierId.isEmpty());
    session().selectBranch(kDowntown, QStringLiteral("Downtown"));
    Preferences& preferences = m_till->preferences();
    ASSERT_TRUE(test::waitUntil([&] { return preferences.contains(UsersRepository::tenantShadowKey(kRestaurant)); }));
    test::await(container().read(productsRepositoryProvider).syncFromFirestore(kRestaurant, kDowntown));
    test::await(container().read(categoriesRepositoryProvider).syncFromFirestore(kRestaurant, kDowntown));
    auto& promotions = container().read(activePromotionsProvider);
    ASSERT_TRUE(test::waitUntil([&] { return !promotions.value().isEmpty(); }));
    cart().addProduct(product(kKunafa));
    const Piastres onlineTotal = cart().value().totalPiastres();
    EXPECT_EQ(cart().value().promoDiscountPiastres(), 1'050);
    cart().clearCart();

    // The network hangs, and the program starts again. The cashier signs in from the device's copy of the
    // staff and sells the kunafa at the price the tills that reach the cloud charge.
    m_firestore->freeze();
    m_backend->freeze();
    restart();
    const SignInOutcome offline = signIn(QStringLiteral("222222"));
    ASSERT_EQ(offline.kind, SignInOutcome::Kind::signedIn);
    ASSERT_TRUE(offline.offline);
    session().selectBranch(kDowntown, QStringLiteral("Downtown"));
    cart().addProduct(product(kKunafa));
    m_till->clock().advance(DeviceCopy<PromotionList>::kCloudWaitMs);
    EXPECT_EQ(cart().value().promoDiscountPiastres(), 1'050);
    EXPECT_EQ(cart().value().totalPiastres(), onlineTotal);
    auto& incoming = container().read(pendingIncomingOrdersProvider);
    EXPECT_FALSE(incoming.value().isReady()) << "nothing comes from a cloud that hangs";
    EXPECT_GT(m_firestore->held() + m_backend->held(), 0);

    // Meanwhile the restaurant changes the kunafa's promotion and the call centre drops a new order. Then
    // the cloud answers again: the till gets its cloud session back by itself, and every list follows.
    test::await(adminStore().merge(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/promotions/promo_kunafa")),
                                   {{QStringLiteral("percentOff"), cloud::Value(30)}}));
    const nlohmann::ordered_json dropped =
        admin("POST", QStringLiteral("tenants/demo/incoming_orders"), test::callCentreDelivery("CC-BACK"));
    const QString droppedId = QString::fromStdString(dropped.value("id", ""));
    ASSERT_FALSE(droppedId.isEmpty());
    m_firestore->unplug();
    m_backend->unplug();
    m_firestore->plugIn();
    m_backend->plugIn();
    const auto listed = [&] {
        if (!incoming.value().isReady()) {
            return false;
        }
        const auto& orders = *incoming.value().data;
        return std::any_of(orders.begin(), orders.end(),
                           [&droppedId](const IncomingOrder& order) { return order.id() == droppedId; });
    };
    EXPECT_TRUE(followsTheCloud([&] { return cart().value().promoDiscountPiastres() == 2'100 && listed(); }))
        << "the cart's promotion " << cart().value().promoDiscountPiastres() << ", the new order listed " << listed();
    EXPECT_TRUE(container().read(authClientProvider).currentUid().has_value()) << "no new sign-in was needed";
    EXPECT_EQ(session().value().cashierId, QStringLiteral("u_cashier"));
}

}  // namespace
}  // namespace velbay
