// The payment sheet offscreen, over a real database file and the payment methods of this run's Firestore
// emulator: which tabs each set of payment keys offers, the cash, split and partial tabs' amounts and
// buttons, what a prepaid amount does to them, the customer chip, and the sheet's pictures.
#include "features/payment/ui/payment_sheet.h"

#include "core/cloud/cloud_await.h"
#include "core/db/daos/orders_dao.h"
#include "core/repositories/customers_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "features/cart/cart_notifier.h"
#include "features/payment/payment_commit.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/screen.h"
#include "support/branch_session.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/screen_window.h"
#include "support/selling_till.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

// Drives the payment sheet the way a cashier does, through its widgets. A test loads a cart into
// the container, opens the sheet over a bare host screen, waits for its reads, then finds widgets
// by object name, clicks them and compares what is shown or stored. The sheet runs as a coroutine
// beside the test and leaves its answer in the fixture when it closes. Waiting after each opening
// is essential, since amounts and confirm buttons are missing while the sheet loads. Changes of
// keys or cart reach a sheet that is already open.
class Till : public Screen {
public:
    using Screen::Screen;
};

// `sent` is how much of the quantity the kitchen already has; left at 0, the whole line is still
// unsent. The product id is derived from the line id, so different lines are different products.
CartLine sheetLine(const char* id, Piastres unit, std::int64_t quantity = 1, std::int64_t sent = 0)
{
    CartLine made;
    made.lineId = QString::fromLatin1(id);
    made.productId = QStringLiteral("p-") + made.lineId;
    made.nameEn = QString::fromLatin1(id);
    made.nameAr = QStringLiteral("صنف ") + made.lineId;
    made.quantity = quantity;
    made.sentQty = sent;
    made.unitPricePiastres = unit;
    return made;
}

// The keys are written out as text, so these tests also notice when a key's text changes.
const QStringList kEveryKey{QStringLiteral("pos.payment.cash"), QStringLiteral("pos.payment.card"),
                            QStringLiteral("pos.payment.on_account")};

class PaymentSheetTest : public test::EmulatorTest {
protected:
    // Runs once, before the first window of the suite exists.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        EmulatorTest::SetUp();
        // A skip in the base class ends only its own SetUp, so this one has to stop by itself
        // before it uses the cloud.
        if (IsSkipped()) {
            return;
        }
        // The methods are in place before the till starts. Only talabat_pay is tied to a channel:
        // a cart without channel sees it on the partial tab and nowhere else.
        putMethod("cash", "Cash", "نقدي", true);
        putMethod("visa", "Visa", "فيزا", false);
        putMethod("talabat_pay", "Talabat Pay", "طلبات باي", false, QStringLiteral("ch-talabat"));
        // A failure here is fatal, and the test body is then not run with a half-started till.
        ASSERT_TRUE(test::startSellingTill(*m_cloud, kEveryKey));
        m_navigator = m_window.open(container());
        m_till = new Till(container());
        // The sheet needs a screen to open on; this one has no content of its own.
        m_navigator->push(m_till);
    }

    void TearDown() override
    {
        // A sheet left open is answered first, so that the waiting coroutine ends while the
        // fixture it writes to still exists.
        if (Modal* modal = m_window.findChild<Modal*>()) {
            modal->answer(std::nullopt);
        }
        // Lets that coroutine run to its end before the members go.
        test::settle();
    }

    void putMethod(const char* id, const char* name, const char* nameAr, bool cashLike, QString channel = {})
    {
        cloud::Map data{{QStringLiteral("name"), Value(name)},
                        {QStringLiteral("name_ar"), Value(QString::fromUtf8(nameAr))},
                        {QStringLiteral("cashLike"), Value(cashLike)}};
        // The field is left out altogether for a method that serves every channel.
        if (!channel.isEmpty()) {
            data.emplace(QStringLiteral("channelIds"), Value(cloud::Array{Value(channel)}));
        }
        m_cloud->put(QStringLiteral("tenants/t1/config/paymentMethods/items/") + QString::fromLatin1(id), data);
    }

    // Signs in again on the same tenant and branch with other keys. It may be called while a sheet
    // is open, which then has to follow.
    void signIn(const QStringList& permissions)
    {
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"), permissions,
                             QStringLiteral("Downtown"));
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }

    void load(CartState state)
    {
        // Prices already contain the tax, so a line of 12'345 shows as 123.45 due and the expected
        // amounts stay easy to work out.
        state.vatIncluded = true;
        test::loadCart(container(), state);
    }
    // A cart sent to the kitchen as order "fired", with `prepaid` taken by partial payments.
    void loadFired(Piastres total, Piastres prepaid, const QString& orderId = QStringLiteral("fired"))
    {
        CartState state;
        state.orderType = OrderType::dineIn;
        // Needed here as well as in load(), because the kitchen order is created from this state
        // before load() changes its own copy.
        state.vatIncluded = true;
        // The line is sent in full, one of one, so no unsent item stands in the way of closing the
        // order.
        state.lines = {sheetLine("Soup", total, 1, 1)};
        // The line id contains the order id, so two orders in one database do not share a line,
        // and a test can name the same line in a cloud document.
        state.lines[0].lineId = QStringLiteral("soup-") + orderId;
        state.fireOrderId = orderId;
        const PosSession session = container().read(posSessionProvider).value();
        // The order is stored before a partial payment refers to it.
        test::await(container()
                        .read(ordersRepositoryProvider)
                        .createKitchenOrder(state, false, orderId, {}, session, QStringLiteral("s1"), std::nullopt));
        // An amount of 0 stores no payment at all, rather than an empty one.
        if (prepaid > 0) {
            test::await(container()
                            .read(ordersRepositoryProvider)
                            .createPartialPayment(prepaid, orderId,
                                                  {PaymentInput{.method = QStringLiteral("cash"),
                                                                .amountPiastres = prepaid,
                                                                .providerRef = std::nullopt}},
                                                  session, QStringLiteral("s1"), std::nullopt));
        }
        // The cart comes last, when the order and its payment are already there for the sheet to
        // read.
        load(state);
    }

    // Opens the sheet; `picked` is what the customer picker answers.
    void open(std::optional<QString> picked = std::nullopt)
    {
        // Cleared for tests that open the sheet twice; otherwise the first answer would pass for
        // the second.
        m_answer.reset();
        m_picks = 0;
        // The hooks stand in for the selling screen: notices are collected instead of shown, and
        // the picker answers at once without a window of its own.
        PaymentSheetHooks hooks{
            .messenger = [this](const AfterSaleNotice& notice) { m_screenTold.append(notice); },
            .pickCustomer = [this, picked](QWidget*) -> QCoro::Task<std::optional<QString>> {
                // Counted, so that a test can tell a tap that opened the picker from a long press
                // that must not.
                ++m_picks;
                co_return picked;
            },
        };
        // The task is not awaited. It goes on by itself while the sheet shows, so open() returns
        // at once and the test can click.
        run(std::move(hooks));
    }
    QCoro::Task<void> run(PaymentSheetHooks hooks)
    {
        auto showing = showPaymentSheet(m_till, container(), std::move(hooks));
        // Set only once the sheet has closed, which is what the tests wait for.
        m_answer = co_await std::move(showing);
    }
    // Lets the sheet's reads land.
    void drain()
    {
        // An empty database job, awaited to give the reads asked for earlier time to come back.
        test::await(db().run([](Sql&) {}));
        test::settle();
        // Held by reference, so the condition below sees the state change.
        auto& methods = container().read(paymentMethodsProvider);
        // A failed read ends the waiting too; only loading holds it up.
        ASSERT_TRUE(test::waitUntil([&methods] { return !methods.value().isLoading(); }));
        // The methods alone are not enough: a fired order's payments and lines are read as well,
        // and the amounts appear only after that.
        ASSERT_TRUE(test::waitUntil([this] { return find(QStringLiteral("paymentLoading")) == nullptr; }));
        // A second round for the reads that start when the loaded sheet appears.
        test::await(db().run([](Sql&) {}));
        test::settle();
    }

    // Returns the first match that is shown, or null. Pages of tabs not in front are hidden, so
    // their widgets are passed over; a test has to choose a tab before it looks for that tab's
    // buttons this way.
    template <class T = QWidget>
    T* find(const QString& name, QWidget* within = nullptr)
    {
        for (T* found : (within ? within : static_cast<QWidget*>(&m_window))->findChildren<T*>(name)) {
            if (found->isVisibleTo(&m_window)) {
                return found;
            }
        }
        return nullptr;
    }
    // Null when no sheet is open or the sheet has no tabs.
    QTabWidget* tabs() { return m_window.findChild<QTabWidget*>(QStringLiteral("paymentTabs")); }
    QStringList offeredTabs()
    {
        QStringList offered;
        QTabWidget* bar = tabs();
        for (int i = 0; bar && i < bar->count(); ++i) {
            // Tabs that are not offered stay in the bar but are hidden, so counting them all would
            // be wrong.
            if (bar->isTabVisible(i)) {
                offered.append(bar->tabText(i));
            }
        }
        return offered;
    }
    // Matches the visible text, so it works only in the language the caller writes. A text that no
    // tab has leaves the current one in front.
    void choose(const QString& tabText)
    {
        QTabWidget* bar = tabs();
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) == tabText) {
                bar->setCurrentIndex(i);
            }
        }
        test::settle();
    }
    // Unlike find(), this also returns a page that is not in front.
    QWidget* page(const char* name) { return m_window.findChild<QWidget*>(QString::fromLatin1(name)); }
    // Clicks the keypad one digit at a time, in piastres: "20000" is 200.00. An empty text clicks
    // nothing, which the tables use for an untouched keypad.
    void type(const char* name, const QString& digits)
    {
        for (const QChar digit : digits) {
            auto* key = page(name)->findChild<QPushButton*>(QStringLiteral("key") + digit);
            // Stops only this helper, not the test that called it.
            ASSERT_NE(key, nullptr);
            key->click();
        }
    }
    // The amount shown on a tab's card ("due", "tendered", "change", "cashPortion", ...).
    QString card(const char* tab, const char* which)
    {
        // The cards share one object name and are told apart by their `card` property.
        for (QFrame* frame : page(tab)->findChildren<QFrame*>(QStringLiteral("amountCard"))) {
            if (frame->property("card").toString() == QLatin1String(which)) {
                return frame->findChild<QLabel*>(QStringLiteral("amountCardValue"))->text();
            }
        }
        // A text no amount can equal, so a missing card fails the comparison with a readable
        // message.
        return QStringLiteral("<no card>");
    }
    // Goes by the method id kept on each chip, since the chip's text depends on the language.
    // Hidden chips are left out.
    QStringList chips(const char* tab)
    {
        QStringList ids;
        for (QPushButton* chip : page(tab)->findChildren<QPushButton*>(QStringLiteral("methodChip"))) {
            if (chip->isVisibleTo(&m_window)) {
                ids.append(chip->property("methodId").toString());
            }
        }
        return ids;
    }
    QPushButton* button(const char* name) { return find<QPushButton>(QString::fromLatin1(name)); }

    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    Till* m_till = nullptr;
    // Two levels: the outer one is empty while the sheet is open; the inner one is empty when it
    // closed without settling an order, and otherwise holds the order's id.
    std::optional<std::optional<QString>> m_answer;
    QList<AfterSaleNotice> m_screenTold;
    int m_picks = 0;
};

// One sheet stays open while the actor's keys change beneath it, so this also checks that the
// sheet follows the session.
TEST_F(PaymentSheetTest, EachPaymentKeyOpensItsOwnTabs)
{
    const CustomerRow customer =
        test::await(container()
                        .read(customersRepositoryProvider)
                        .upsert(QStringLiteral("Huda"), QStringLiteral("010"), QStringLiteral("t1")));
    CartState state;
    state.orderType = OrderType::takeaway;
    state.lines = {sheetLine("Tea", 5'000)};
    // With a customer attached, the on-account button depends on the key alone.
    state.customerId = customer.id;
    load(state);
    open();
    drain();
    const auto* sheet = m_window.findChild<BottomSheet*>(QStringLiteral("bottomSheet"));
    ASSERT_NE(sheet, nullptr) << "framed as every bottom sheet";
    EXPECT_TRUE(sheet->heightRule().handle);
    // The full sheet's height, measured under every key, for comparison with the refusal.
    const int tall = sheet->height();

    const struct {
        const char* what;
        QStringList held;
        QStringList tabs;
        bool methodButtons;
        bool onAccountButton;
    } cases[] = {
        {"every key", kEveryKey, {"Cash", "Card / Other", "Split"}, true, true},
        {"cash only", {QStringLiteral("pos.payment.cash")}, {"Cash"}, false, false},
        {"card only", {QStringLiteral("pos.payment.card")}, {"Card / Other"}, true, false},
        {"on account only", {QStringLiteral("pos.payment.on_account")}, {"Card / Other"}, false, true},
        {"cash and card",
         {QStringLiteral("pos.payment.cash"), QStringLiteral("pos.payment.card")},
         {"Cash", "Card / Other", "Split"},
         true,
         false},
        {"none", {QStringLiteral("pos.order.void")}, {}, false, false},
    };
    // The case without payment keys must stay last, because the click on cancelButton after the
    // loop expects the refusal to be showing.
    for (const auto& c : cases) {
        signIn(c.held);
        drain();
        const bool blocked = c.tabs.isEmpty();
        EXPECT_EQ(find<QLabel>(QStringLiteral("blockedMessage")) != nullptr, blocked) << c.what;
        if (blocked) {
            EXPECT_LT(sheet->height(), tall) << "the refusal is a short sheet";
            // The bottom of a Qt rectangle is its last row, one less than top plus height: in a
            // parent 600 high it is 599.
            EXPECT_EQ(sheet->geometry().bottom(), sheet->parentWidget()->height() - 1) << "on the window's bottom";
            EXPECT_EQ(
                find<QLabel>(QStringLiteral("blockedMessage"))->text(),
                QStringLiteral("You don't have permission to take payment. Only a cashier can settle the order."));
            // The refusal has no tabs to look at.
            continue;
        }
        EXPECT_EQ(offeredTabs(), c.tabs) << c.what;
        if (c.tabs.contains(QStringLiteral("Card / Other"))) {
            choose(QStringLiteral("Card / Other"));
            EXPECT_EQ(button("methodButton") != nullptr, c.methodButtons) << c.what;
            EXPECT_EQ(button("onAccountButton") != nullptr, c.onAccountButton) << c.what;
        }
    }
    // The refusal closes with nothing.
    button("cancelButton")->click();
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
    // The sheet did close, and it closed without an order.
    EXPECT_EQ(*m_answer, std::nullopt);
}

TEST_F(PaymentSheetTest, CashTab)
{
    CartState state;
    state.orderType = OrderType::takeaway;
    state.lines = {sheetLine("Grill", 12'345)};
    load(state);
    open();
    drain();
    EXPECT_EQ(card("cashTab", "due"), QStringLiteral("123.45 EGP"));
    EXPECT_EQ(card("cashTab", "change"), QStringLiteral("—"));
    // Nothing typed yet does not cover the due.
    EXPECT_FALSE(button("confirmCashButton")->isEnabled());
    EXPECT_TRUE(chips("cashTab").isEmpty()) << "one cash-like method: no chips";
    QStringList quick;
    for (QPushButton* b : page("cashTab")->findChildren<QPushButton*>(QStringLiteral("quickCashButton"))) {
        if (b->isVisibleTo(&m_window)) {
            quick.append(b->text());
        }
    }
    // The next multiples of 5, 10, 50 and 100 pounds above 123.45.
    EXPECT_EQ(quick, (QStringList{QStringLiteral("125.00 EGP"), QStringLiteral("130.00 EGP"),
                                  QStringLiteral("150.00 EGP"), QStringLiteral("200.00 EGP")}));

    type("cashTab", QStringLiteral("20000"));
    EXPECT_EQ(card("cashTab", "tendered"), QStringLiteral("200.00 EGP"));
    // 200.00 tendered less 123.45 due leaves 76.55, which is stored below as 7655 piastres.
    EXPECT_EQ(card("cashTab", "change"), QStringLiteral("76.55 EGP"));
    EXPECT_TRUE(button("confirmCashButton")->isEnabled());

    button("confirmCashButton")->click();
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
    ASSERT_TRUE(*m_answer);
    // Two stars, for the two levels of the answer: the sheet has closed, and an order came of it.
    const std::optional<OrderRow> order = test::await(db().run(&OrdersDao::findById, **m_answer));
    ASSERT_TRUE(order);
    EXPECT_TRUE(order->paymentsJson.contains(QStringLiteral("\"change_piastres\":7655")))
        << order->paymentsJson.toStdString();
    // A completed sale empties the cart.
    EXPECT_TRUE(cart().value().isEmpty());
}

TEST_F(PaymentSheetTest, SplitTab)
{
    CartState state;
    state.orderType = OrderType::takeaway;
    state.lines = {sheetLine("Grill", 10'000)};
    load(state);
    open();
    drain();
    choose(QStringLiteral("Split"));
    // The defaults when nothing was picked: the first cash-like method on one side and the first
    // other method on the other.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("cashMethodDropdown"))->currentData().toString(), QStringLiteral("cash"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("cardMethodDropdown"))->currentData().toString(), QStringLiteral("visa"));
    // The last case stays typed when the loop ends and is what the click below charges: 40.00 in
    // cash and 60.00 by card.
    const struct {
        const char* typed;
        bool enabled;
        const char* remainder;
    } cases[] = {
        {"", false, "100.00 EGP"},
        {"10000", false, "—"},  // all of it in cash: that is the cash tab
        {"1", true, "99.99 EGP"},
        {"4000", true, "60.00 EGP"},
    };
    for (const auto& c : cases) {
        // The keypad keeps what the previous case typed; without this, "1" after "10000" would
        // read 100001.
        page("splitTab")->findChild<QPushButton*>(QStringLiteral("clearKey"))->click();
        type("splitTab", QString::fromLatin1(c.typed));
        EXPECT_EQ(button("confirmSplitButton")->isEnabled(), c.enabled) << c.typed;
        EXPECT_EQ(card("splitTab", "cardRemainder"), QString::fromUtf8(c.remainder)) << c.typed;
    }
    button("confirmSplitButton")->click();
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
    ASSERT_TRUE(*m_answer);
    // Sorted by insertion, so that the cash capture can be expected first and the card capture
    // second.
    const auto captures = test::await(db().run(
        [](Sql& sql) { return sql.select<SyncQueueRow>(R"(WHERE "operation" = 'payment.capture' ORDER BY rowid)"); }));
    ASSERT_EQ(captures.size(), 2U);
    EXPECT_TRUE(captures[0].payload.contains(QStringLiteral("\"cash\"")));
    EXPECT_TRUE(captures[1].payload.contains(QStringLiteral("\"visa\"")));
}

TEST_F(PaymentSheetTest, PrepaidPartOfAFiredOrder)
{
    // Added after the till has started, so it reaches the methods through a running read and not
    // the first one.
    putMethod("app_cash", "App cash", "نقدي التطبيق", true, QStringLiteral("ch-talabat"));
    loadFired(10'000, 3'000);
    open();
    // Checked before the wait: a button here could charge the full 100.00 before the 30.00 already
    // paid is known.
    EXPECT_EQ(button("confirmCashButton"), nullptr) << "nothing to confirm while the order is read";
    drain();
    EXPECT_EQ(find<QLabel>(QStringLiteral("prepaidBanner"))->text(),
              QStringLiteral("Prepaid 30.00 EGP — only 70.00 EGP still due."));
    EXPECT_EQ(offeredTabs(), (QStringList{QStringLiteral("Cash"), QStringLiteral("Card / Other"),
                                          QStringLiteral("Split"), QStringLiteral("Partial")}));
    EXPECT_EQ(card("cashTab", "due"), QStringLiteral("70.00 EGP"));

    choose(QStringLiteral("Partial"));
    // drain() is content with any loaded list, so the late method needs its own wait.
    ASSERT_TRUE(test::waitUntil([this] { return chips("partialTab").contains(QStringLiteral("app_cash")); }));
    EXPECT_EQ(chips("partialTab"), (QStringList{QStringLiteral("app_cash"), QStringLiteral("cash"),
                                                QStringLiteral("talabat_pay"), QStringLiteral("visa")}))
        << "every method, also one of another channel";
    // app_cash is listed first but belongs to another channel, so it must not be the one that is
    // preselected.
    QStringList checked;
    for (QPushButton* chip : page("partialTab")->findChildren<QPushButton*>(QStringLiteral("methodChip"))) {
        if (chip->isVisibleTo(&m_window) && chip->isChecked()) {
            checked << chip->property("methodId").toString();
        }
    }
    EXPECT_EQ(checked, QStringList{QStringLiteral("cash")}) << "preselected: a method of the table's own channel";
    // 70.00 is due. Typing all of it leaves 0.00 and is refused, as that would close the order;
    // 25.00 leaves 45.00 and is allowed. This last case is the one charged below.
    const struct {
        const char* typed;
        bool enabled;
        const char* balance;
    } cases[] = {{"", false, "—"}, {"7000", false, "0.00 EGP"}, {"2500", true, "45.00 EGP"}};
    for (const auto& c : cases) {
        page("partialTab")->findChild<QPushButton*>(QStringLiteral("clearKey"))->click();
        type("partialTab", QString::fromLatin1(c.typed));
        EXPECT_EQ(button("chargePartialButton")->isEnabled(), c.enabled) << c.typed;
        EXPECT_EQ(card("partialTab", "balance"), QString::fromUtf8(c.balance)) << c.typed;
    }
    button("chargePartialButton")->click();
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
    EXPECT_EQ(*m_answer, std::nullopt) << "a partial payment leaves the order open";
    // The 3'000 taken before the sheet opened and the 2'500 taken now.
    EXPECT_EQ(test::await(container().read(ordersRepositoryProvider).sumPartialPaymentsFor(QStringLiteral("fired"))),
              5'500);
    // The cart still belongs to the open order, so the rest can be paid later.
    EXPECT_EQ(cart().value().fireOrderId, QStringLiteral("fired"));
}

// Another till sent a line of this cart's order: the sheet opens at once, loading, and shows its amounts once
// the cart has taken that line in, so that the payment settles every line the kitchen was sent.
TEST_F(PaymentSheetTest, AFiredCartTakesInWhatOtherTillsSentBeforeItsAmountsShow)
{
    // The local order knows only the soup; what the other till added exists only in the cloud
    // document below.
    loadFired(10'000, 0);
    const auto item = [](const char* id, std::int64_t quantity, Piastres unit) {
        return Value(cloud::Map{{QStringLiteral("id"), Value(QString::fromLatin1(id))},
                                {QStringLiteral("productId"), Value(QStringLiteral("p-") + QString::fromLatin1(id))},
                                {QStringLiteral("name"), Value(QString::fromLatin1(id))},
                                {QStringLiteral("quantity"), Value(quantity)},
                                {QStringLiteral("unitPrice_piastres"), Value(unit)}});
    };
    // The soup has the same id as the local line and must be recognised, not added again. Two
    // kebabs at 25.00 are new, so the due rises from 100.00 to 150.00.
    m_cloud->put(
        QStringLiteral("tenants/t1/orders/fired"),
        {{QStringLiteral("status"), Value(QStringLiteral("sent_to_kitchen"))},
         {QStringLiteral("items"), Value(cloud::Array{item("soup-fired", 1, 10'000), item("kebab", 2, 2'500)})}});
    open();
    EXPECT_NE(find(QStringLiteral("paymentLoading")), nullptr) << "open at once, loading";
    // Paying now would settle the order without the kebabs.
    EXPECT_EQ(button("confirmCashButton"), nullptr);
    drain();
    EXPECT_EQ(card("cashTab", "due"), QStringLiteral("150.00 EGP"));
    type("cashTab", QStringLiteral("15000"));
    button("confirmCashButton")->click();
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
    ASSERT_TRUE(*m_answer);
    QStringList paid;
    for (const OrderItemRow& row : test::await(container().read(ordersRepositoryProvider).itemsFor(**m_answer))) {
        paid << row.id;
    }
    // Sorted because only the set of lines matters here, not the order in which they are stored.
    paid.sort();
    EXPECT_EQ(paid, (QStringList{QStringLiteral("kebab"), QStringLiteral("soup-fired")}));
}

TEST_F(PaymentSheetTest, FullyPrepaidLeavesNothingDue)
{
    // The partial payment covers the whole total, so the order is still open with 0 due.
    loadFired(10'000, 10'000);
    open();
    drain();
    // Partial is gone although the order is fired, since there is no balance left to take a part
    // of.
    EXPECT_EQ(offeredTabs(),
              (QStringList{QStringLiteral("Cash"), QStringLiteral("Card / Other"), QStringLiteral("Split")}));
    EXPECT_EQ(card("cashTab", "due"), QStringLiteral("0.00 EGP"));
    EXPECT_TRUE(button("confirmCashButton")->isEnabled()) << "nothing to tender";
    // A tab without a fired order never offers Partial either.
    if (Modal* modal = m_window.findChild<Modal*>()) {
        modal->answer(std::nullopt);
    }
    // Lets the first sheet's answer arrive before open() clears it; a late one would look like the
    // answer of the second sheet.
    test::settle();
    CartState state;
    state.orderType = OrderType::takeaway;
    state.lines = {sheetLine("Tea", 1'000)};
    load(state);
    open();
    drain();
    EXPECT_FALSE(offeredTabs().contains(QStringLiteral("Partial")));
}

TEST_F(PaymentSheetTest, CustomerChip)
{
    const CustomerRow customer =
        test::await(container()
                        .read(customersRepositoryProvider)
                        .upsert(QStringLiteral("Huda"), QStringLiteral("010"), QStringLiteral("t1")));
    CartState state;
    state.orderType = OrderType::takeaway;
    state.lines = {sheetLine("Tea", 1'000)};
    load(state);
    // The picker will answer with this customer when the chip is tapped.
    open(customer.id);
    drain();
    // The same chip is used to the end of the test: the sheet changes its text in place.
    auto* chip = button("customerChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->text().endsWith(QStringLiteral("Add customer")));

    // A long press without a customer does nothing.
    QTest::mousePress(chip, Qt::LeftButton);
    // Released only once the chip has noticed the long press; an earlier release would count as a
    // tap and open the picker.
    ASSERT_TRUE(test::waitUntil([chip] { return chip->property("longPressed").toBool(); }));
    QTest::mouseRelease(chip, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(m_picks, 0);
    EXPECT_EQ(cart().value().customerId, std::nullopt);

    chip->click();
    drain();
    EXPECT_EQ(m_picks, 1);
    EXPECT_EQ(cart().value().customerId, customer.id);
    // The chip gets only an id from the cart, so the name may follow a little later.
    ASSERT_TRUE(test::waitUntil([chip] { return chip->text().endsWith(QStringLiteral("Huda")); }));
    choose(QStringLiteral("Card / Other"));
    // The actor held the on-account key from the start; the new customer is what brings the button
    // up.
    EXPECT_NE(button("onAccountButton"), nullptr) << "the sheet follows the cart";

    QTest::mousePress(chip, Qt::LeftButton);
    // The long press acts while the button is still held, so the customer is gone before the
    // release.
    ASSERT_TRUE(test::waitUntil([this] { return !cart().value().customerId.has_value(); }));
    QTest::mouseRelease(chip, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(m_picks, 1) << "the long press is no tap";
    EXPECT_TRUE(chip->text().endsWith(QStringLiteral("Add customer")));
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the cash, split, partial and refusal sheets in both
// languages at 1024x600.
TEST_F(PaymentSheetTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    // Without the folder the test is skipped, so an ordinary run writes no files.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    const auto save = [&](const QString& name) {
        test::settle();
        // Gives the window a moment to finish painting before it is grabbed.
        QTest::qWait(100);
        m_window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    };
    // The open sheet must be gone before the next is opened, or both would be in the window and
    // lookups by name could find the old one.
    const auto close = [&] {
        if (Modal* modal = m_window.findChild<Modal*>()) {
            modal->answer(std::nullopt);
        }
        test::settle();
    };
    for (const char* language : {"en", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        container().read(localeProvider).setLocale(lang);
        // The test sets the window's direction itself, so that Arabic runs from right to left.
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        signIn(kEveryKey);
        CartState state;
        state.orderType = OrderType::takeaway;
        state.lines = {sheetLine("Grill", 12'345)};
        load(state);
        open();
        drain();
        type("cashTab", QStringLiteral("20000"));
        save(QStringLiteral("payment_cash_") + lang);
        // The tab is found by the page inside it, because its text changes with the language.
        for (int i = 0; i < tabs()->count(); ++i) {
            if (tabs()->widget(i)->findChild<QWidget*>(QStringLiteral("splitTab"))) {
                tabs()->setCurrentIndex(i);
            }
        }
        type("splitTab", QStringLiteral("4000"));
        save(QStringLiteral("payment_split_") + lang);
        close();
    }
    for (const char* language : {"en", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        container().read(localeProvider).setLocale(lang);
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        // Needed in the second round, as the first one ends with an actor who has no payment key.
        signIn(kEveryKey);
        // An order id for each language, since both rounds create their order in the same
        // database.
        loadFired(10'000, 3'000, QStringLiteral("fired-") + lang);
        open();
        drain();
        for (int i = 0; i < tabs()->count(); ++i) {
            if (tabs()->widget(i)->findChild<QWidget*>(QStringLiteral("partialTab"))) {
                tabs()->setCurrentIndex(i);
            }
        }
        type("partialTab", QStringLiteral("2500"));
        save(QStringLiteral("payment_partial_") + lang);
        close();
        // Signed in after the partial sheet is closed, so the next one opens straight into the
        // refusal.
        signIn({QStringLiteral("pos.order.void")});
        open();
        drain();
        save(QStringLiteral("payment_blocked_") + lang);
        close();
    }
}

}  // namespace
}  // namespace velbay
