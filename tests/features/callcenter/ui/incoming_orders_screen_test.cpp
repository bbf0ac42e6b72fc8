// The incoming orders screen offscreen against the emulator, with the branch's products in the local
// database and the shift read from it: how the cards read, and what each answer of an acceptance shows
// and leaves behind, in the screen, the cart and the cloud.
#include "features/callcenter/ui/incoming_orders_screen.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/products_dao.h"
#include "core/session/pos_session_notifier.h"
#include "features/callcenter/pending_incoming_orders.h"
#include "features/cart/cart_notifier.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/state_page.h"
#include "support/branch_session.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/fault_proxy.h"
#include "support/local_shift.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

// Both names get the same text, so the language does not change it. The line total is derived, so
// 2 at 6000 gives 12000.
Value screenItem(const char* productId, const char* nameEn, int quantity, int price)
{
    return Value(Map{{QStringLiteral("productId"), Value(productId)},
                     {QStringLiteral("name_en"), Value(nameEn)},
                     {QStringLiteral("name_ar"), Value(nameEn)},
                     {QStringLiteral("quantity"), Value(quantity)},
                     {QStringLiteral("unitPrice_piastres"), Value(price)},
                     {QStringLiteral("lineTotal_piastres"), Value(quantity * price)}});
}

// A pending order for the branch that signIn uses, with a fixed fee of 1500. The total is passed
// in and not worked out, so a caller with items has to include the fee: 12000 + 1000 + 1500 =
// 14500. An empty text stands for a missing name, area or reference.
Map screenOrder(const char* customer, const char* area, const char* reference, Array items, int total)
{
    return Map{{QStringLiteral("branchId"), Value("br1")},
               {QStringLiteral("status"), Value("pending")},
               {QStringLiteral("customerName"), Value(customer)},
               {QStringLiteral("customerPhone"), Value("01001234567")},
               {QStringLiteral("areaName"), Value(area)},
               {QStringLiteral("channelRef"), Value(reference)},
               {QStringLiteral("deliveryFee_piastres"), Value(1500)},
               {QStringLiteral("items"), Value(std::move(items))},
               {QStringLiteral("total_piastres"), Value(total)},
               // Already on paper: this test is about the screen.
               {QStringLiteral("printed"), Value(true)}};
}

// The screen's store talks to the emulator through a proxy that can count and fail requests. The
// tests put and read documents through m_cloud, whose own settings keep the emulator's origin.
class IncomingOrdersScreenTest : public test::EmulatorTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        test::EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_proxy = std::make_unique<test::FaultProxy>(m_cloud->settings().firestoreOrigin);
        // The settings are copied and only the Firestore origin is replaced, so everything else,
        // the poll intervals included, stays the same.
        m_throughProxy = m_cloud->settings();
        m_throughProxy.firestoreOrigin = m_proxy->origin();
        // The override is set before the window opens, so that the screens find this store and not
        // the usual one. The store takes pointers to members of the fixture, and the settings are
        // read only when it is built, so those members have to be ready by then.
        container().overrideProvider(firestoreProvider, [this](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
            return std::make_unique<cloud::FirestoreDocumentStore>(m_throughProxy, &m_network, &m_admin,
                                                                   &c.read(clockProvider));
        });
        test::useLocalActiveShift(container());
        // The texts expected below are English, so the language is fixed and not left to the
        // default.
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        m_navigator = m_window.open(container(), {.appFlow = true});
    }

    void TearDown() override
    {
        // GoogleTest calls this after a skipped set-up too, hence the check. The navigator and its
        // screens go here, while the container they were built with still exists.
        if (m_cloud) {
            delete m_navigator;
        }
    }

    Container& container() { return m_cloud->container(); }
    QString orderPath(const char* id) const
    {
        return QStringLiteral("tenants/t1/incoming_orders/") + QLatin1String(id);
    }

    // Kept out of SetUp because one test needs a session without a tenant.
    void signIn() { test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1")); }
    // Stores a single product. Its category "grill" appears in no order, so a cart line that
    // carries it must have found the product in the local database. The ids p_gone and p_tea are
    // deliberately not stored.
    void storeProducts()
    {
        ProductRow kofta;
        kofta.id = QStringLiteral("p_kofta");
        kofta.tenantId = QStringLiteral("t1");
        kofta.branchId = QStringLiteral("br1");
        kofta.nameEn = QStringLiteral("Kofta");
        kofta.nameAr = QStringLiteral("كفتة");
        kofta.categoryId = QStringLiteral("grill");
        test::await(
            container().read(appDatabaseProvider).run([kofta](Sql& sql) { ProductsDao(sql).upsertMirror(kofta); }));
    }

    IncomingOrdersScreen* open(int cards)
    {
        m_navigator->push(new test::StandInScreen(container(), QStringLiteral("Hub")));
        auto* screen = new IncomingOrdersScreen(container());
        m_navigator->push(screen);
        // The parameter hides the method of the same name, hence "this->". The check does not stop
        // the test, because GoogleTest's fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(test::waitUntil([this, cards] { return this->cards().size() == cards; }));
        return screen;
    }

    QList<QFrame*> cards() const
    {
        QList<QFrame*> visible;
        for (QFrame* card : m_navigator->top()->findChildren<QFrame*>(QStringLiteral("incomingCard"))) {
            // A hidden card is still a child of the screen and would be found by its name, so
            // hidden ones are left out of the count.
            if (!card->isHidden()) {
                visible.append(card);
            }
        }
        return visible;
    }
    // The label has to exist under the card, as the result of the lookup is used directly.
    static QString part(QWidget* card, const char* name)
    {
        return card->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    void acceptFirst()
    {
        const QList<QFrame*> shown = cards();
        // A failure here leaves only this helper; the test itself goes on to its next step.
        ASSERT_FALSE(shown.isEmpty()) << "no card to accept";
        shown.first()->findChild<QPushButton*>(QStringLiteral("acceptIncomingButton"))->click();
    }
    // Returns the text of the first visible bar, or an empty text when none is showing, so it can
    // be polled until the expected words appear.
    QString snackBar() const
    {
        for (const QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            if (bar->isVisible()) {
                return bar->text();
            }
        }
        return {};
    }
    // So that the next refusal's words cannot be mistaken for the last one's, still on screen.
    void dismissSnackBars()
    {
        // Hiding is enough, since snackBar() passes over bars that are not visible.
        for (QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            bar->hide();
        }
    }
    QString top() const { return m_navigator->top()->objectName(); }
    // The document must have a status field, because at() throws without one. A status that is no
    // text reads as empty.
    QString status(const char* id)
    {
        return m_cloud->get(orderPath(id)).data.at(QStringLiteral("status")).stringValue().value_or(QString());
    }
    // Counts since the proxy was created, not since the last click, so a test has to compare the
    // number before and after a step.
    int transactionsBegun() const
    {
        return static_cast<int>(
            std::count_if(m_proxy->requests().begin(), m_proxy->requests().end(),
                          [](const test::FaultProxy::Request& r) { return r.path.contains(":beginTransaction"); }));
    }

    std::unique_ptr<test::FaultProxy> m_proxy;
    cloud::CloudSettings m_throughProxy;
    QNetworkAccessManager m_network;
    // The Firestore emulator takes the bearer "owner" as an administrator, so security rules play
    // no part in these tests.
    cloud::FixedBearer m_admin{QStringLiteral("owner")};
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
};

// The item p_gone has no local product and still has to become a cart line; only the entry that is
// no map is dropped.
TEST_F(IncomingOrdersScreenTest, AnAcceptedOrderBecomesTheCartAndSellingLeadsBackToTheHub)
{
    storeProducts();
    // Three entries, one of which is no map: the card counts three, the cart gets two lines.
    m_cloud->put(orderPath("o1"), screenOrder("Mona", "Zamalek", "CC-7",
                                              Array{screenItem("p_kofta", "Kofta", 2, 6000), Value("a note"),
                                                    screenItem("p_gone", "Tea", 1, 1000)},
                                              14500));
    signIn();
    // Without an open shift Accept would stop at "Open a shift first" and the menu would never
    // appear.
    ASSERT_TRUE(test::openLocalShift(container(), m_cloud->clock().nowMs()));
    open(1);
    EXPECT_EQ(part(cards()[0], "incomingCustomer"), QStringLiteral("Mona"));
    EXPECT_EQ(part(cards()[0], "incomingDetails"), QStringLiteral("Zamalek · #CC-7 · 3 items"));

    acceptFirst();
    ASSERT_TRUE(test::waitUntil([this] { return top() == QStringLiteral("PosMenuScreen"); }));
    const CartState& cart = container().read(cartProvider).value();
    ASSERT_EQ(cart.lines.size(), 2);
    // The order's items carry no category, so this one can only come from the stored product.
    EXPECT_EQ(cart.lines[0].categoryId, QStringLiteral("grill"));
    EXPECT_EQ(cart.orderType, OrderType::delivery);
    EXPECT_EQ(cart.channelRef, QStringLiteral("CC-7"));
    EXPECT_EQ(status("o1"), QStringLiteral("accepted"));
    // The hub and the menu. Had the menu been pushed on top of the list there would be three, and
    // going back would show an order already taken.
    EXPECT_EQ(m_navigator->screens().size(), 2) << "selling replaced the list";
    m_navigator->top()->goBack();
    EXPECT_EQ(top(), QStringLiteral("Hub"));
}

TEST_F(IncomingOrdersScreenTest, EveryRefusalIsSaidAndLeavesTheOrderAndTheCartAsTheyWere)
{
    storeProducts();
    signIn();
    // The order of the cases matters: nothing in the loop closes a shift, so the case without one
    // has to come first. The last field tells how far an acceptance gets. A missing shift or a
    // cart that cannot be prepared ends it before any transaction begins, while a lost race and a
    // store out of reach are noticed only once one is asked for.
    const struct {
        const char* what;
        bool shift;
        Map order;
        std::function<void()> meanwhile;  // after the card shows, before Accept
        const char* snack;
        const char* statusAfter;
        bool transaction;
    } cases[] = {
        {"no open shift",
         false,
         screenOrder("Mona", "", "", Array{screenItem("p_kofta", "Kofta", 1, 6000)}, 0),
         {},
         "Open a shift first",
         "pending",
         false},
        {"a lost race", true, screenOrder("Mona", "", "", Array{screenItem("p_kofta", "Kofta", 1, 6000)}, 0),
         [this] {
             // Another till takes the order while the card here still offers it, so the refusal
             // has to come from the transaction and not from the list.
             m_cloud->merge(orderPath("o1"), Map{{QStringLiteral("status"), Value("accepted")}});
         },
         "Already accepted elsewhere", "accepted", true},
        {"a cart that cannot be prepared",
         true,
         screenOrder("Mona", "", "", Array{screenItem("p_kofta", "Kofta", 10'000, 6000)}, 0),
         {},
         "Something went wrong. Please try again.",
         "pending",
         false},
        {"the store out of reach", true, screenOrder("Mona", "", "", Array{screenItem("p_kofta", "Kofta", 1, 6000)}, 0),
         [this] {
             // Only a request that begins a transaction is failed, so the list's own polling
             // cannot use up the fault meant for the acceptance.
             m_proxy->failNext([](const test::FaultProxy::Request& r) { return r.path.contains(":beginTransaction"); });
         },
         "Something went wrong. Please try again.", "pending", true},
    };
    for (const auto& c : cases) {
        // Names the case in failures raised inside the helpers as well, where c.what is not
        // printed.
        SCOPED_TRACE(c.what);
        if (c.shift) {
            ASSERT_TRUE(test::openLocalShift(container(), m_cloud->clock().nowMs()));
        }
        // Starting from an empty cart, any line found at the end must have been left behind by the
        // refused acceptance.
        container().read(cartProvider).clearCart();
        // The same id is written again for each case, which also turns the order back to pending
        // after the lost race.
        m_cloud->put(orderPath("o1"), c.order);
        m_navigator->clearTo(new test::StandInScreen(container(), QStringLiteral("Hub")));
        // Polls until the list holds this case's order as stored: an answer to a poll of the case before
        // can still arrive after the put and show the order as it was (or gone).
        const auto listsThisOrder = [&] {
            // The whole document is compared, since the id alone is the same in each case. The
            // data may not be there yet, so it is checked first.
            const auto& pending = container().read(pendingIncomingOrdersProvider).value();
            return pending.data && pending.data->size() == 1 && pending.data->first().data() == c.order;
        };
        ASSERT_TRUE(
            test::pollUntil(m_cloud->clock(), m_cloud->settings().pollIntervals.relays.count(), listsThisOrder, 30));
        open(1);
        if (c.meanwhile) {
            c.meanwhile();
        }
        // Taken just before the click, as the proxy's count still includes the transactions of
        // earlier cases.
        const int begunBefore = transactionsBegun();
        // The last two cases expect the same sentence, so an old bar would satisfy the wait before
        // the new refusal had happened.
        dismissSnackBars();
        acceptFirst();
        ASSERT_TRUE(test::waitUntil([&] { return snackBar() == QString::fromUtf8(c.snack); }));
        EXPECT_EQ(top(), QStringLiteral("IncomingOrdersScreen"));
        EXPECT_EQ(status("o1"), QString::fromLatin1(c.statusAfter));
        // Asks whether any transaction began, not how many, so a repeated attempt does not break
        // the check.
        EXPECT_EQ(transactionsBegun() > begunBefore, c.transaction);
        EXPECT_TRUE(container().read(cartProvider).value().lines.isEmpty());
    }
}

TEST_F(IncomingOrdersScreenTest, WithoutATenantTheListStaysLoading)
{
    // Only a branch is chosen, so the session has no tenant. The order stored next shows that the
    // list stays loading although there is something to find.
    container().read(posSessionProvider).selectBranch(QStringLiteral("br1"), QStringLiteral("Downtown"));
    m_cloud->put(orderPath("o1"), screenOrder("Mona", "", "", {}, 0));
    // Pushed directly and not through open(), which would wait for cards.
    m_navigator->push(new IncomingOrdersScreen(container()));
    for (int poll = 0; poll < 3; ++poll) {
        m_cloud->clock().advance(m_cloud->settings().pollIntervals.relays.count());
        // A condition that never holds makes the wait last its full time, with events still
        // handled, so a wrong answer would have the chance to arrive. The result is of no
        // interest.
        test::waitUntil([] { return false; }, 200);
    }
    auto* page = m_navigator->top()->findChild<StatePage*>();
    // The page is used on the next line, so a missing one has to end the test here.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->state(), StatePage::State::loading);
    EXPECT_TRUE(container().read(pendingIncomingOrdersProvider).value().isLoading());
}

// Also writes the list of three orders in both languages to VELBAY_SCREENSHOT_DIR when a run asks for
// pictures: a plain run leaves the checkout as it found it.
TEST_F(IncomingOrdersScreenTest, ThreeCardsAndScreenshots)
{
    // The totals include the fee of 1500: 12000 + 2000 + 1500 = 15500 here and 6000 + 1500 = 7500
    // for the second. The second order has no name or reference and the third no area or items, so
    // the cards also show how gaps look. No products are stored, as the cards read the order
    // alone.
    m_cloud->put(
        orderPath("o1"),
        screenOrder("Mona Adel", "Zamalek", "CC-1042",
                    Array{screenItem("p_kofta", "Kofta", 2, 6000), screenItem("p_tea", "Tea", 2, 1000)}, 15500));
    m_cloud->put(orderPath("o2"),
                 screenOrder("", "Nasr City", "", Array{screenItem("p_kofta", "Kofta", 1, 6000)}, 7500));
    m_cloud->put(orderPath("o3"), screenOrder("كريم سامي", "", "CC-1044", Array{}, 0));
    signIn();
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        // The language is set before the list is built, and the window's direction follows it,
        // because Arabic runs from right to left.
        container().read(localeProvider).setLocale(language);
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        m_navigator->clearTo(new test::StandInScreen(container(), QStringLiteral("Hub")));
        open(3);
        ASSERT_EQ(cards().size(), 3);
        if (language == QLatin1String("en")) {
            EXPECT_EQ(part(cards()[1], "incomingCustomer"), QStringLiteral("Delivery customer"));
            EXPECT_EQ(part(cards()[1], "incomingDetails"), QStringLiteral("Nasr City · 1 items"));
        }
        // The cards are counted in both languages before this point, so a run without pictures
        // still checks them.
        if (folder.isEmpty()) {
            continue;
        }
        // Saving does not create a missing folder, so it is made first.
        QDir().mkpath(folder);
        // The grab takes the window as it is at that moment, so pending events and a short wait
        // come first.
        test::settle();
        QTest::qWait(150);
        EXPECT_TRUE(
            m_window.grab().save(QDir(folder).filePath(QStringLiteral("incoming_orders_%1.png").arg(language))));
    }
}

}  // namespace
}  // namespace velbay
