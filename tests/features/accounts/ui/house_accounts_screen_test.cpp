// The house accounts screen offscreen on a real database: its tiles, settling an account into the open
// shift with what that writes and queues, the refusals, a settlement failing half way, and the selling
// screen leading to it (the demo tenant on the local back end and the emulator).
#include "features/accounts/ui/house_accounts_screen.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/customers_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/repositories/categories_repository.h"
#include "core/repositories/products_repository.h"
#include "features/accounts/house_accounts.h"
#include "features/pos/ui/pos_menu_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/state_page.h"
#include "support/branch_session.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/local_shift.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Drives HouseAccountsScreen through its real widgets over a container made anew for each till. A
// typical test starts the till, writes customers and orders through the DAOs, opens the screen,
// then presses Settle and answers the dialog. The result is read back from the visible tiles, the
// snack bar, the orders table and the sync queue. The container must exist before a helper touches
// the database. Lists and messages can change after a call has returned, so tests wait for them
// with test::waitUntil before comparing.
const QString kAccountsTenant = QStringLiteral("demo");
const QString kAccountsBranch = QStringLiteral("br_downtown");

// The texts one tile shows, with its group key and whether Settle can be pressed, so that a whole
// list of tiles compares in one check.
struct ShownTile {
    QString key;
    QString name;
    QString orders;
    QString balance;
    bool settleEnabled = false;

    friend bool operator==(const ShownTile&, const ShownTile&) = default;
    // GoogleTest prints tiles with this operator when a comparison fails; a disabled Settle button
    // appears as [busy].
    friend std::ostream& operator<<(std::ostream& out, const ShownTile& tile)
    {
        return out << tile.key.toStdString() << " " << tile.name.toStdString() << " | " << tile.orders.toStdString()
                   << " | " << tile.balance.toStdString() << (tile.settleEnabled ? " [Settle]" : " [busy]");
    }
};

// Holds the till, the window and the screen opened last. The helpers that write go straight to the
// database, while those that read tiles and messages go by what is visible.
class HouseAccountsScreenTest : public test::LocalBackendTest {
protected:
    // Runs once before the suite's first test, because the theme is set on the one QApplication
    // that all of them share.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // The cashier at Downtown on an empty database, without the cloud, the screen in `language`.
    void startTill(const QString& branchId = kAccountsBranch, const QString& language = QStringLiteral("en"))
    {
        // The container comes first because the language, the sign-in and the shift are all set in
        // it. The window opens last, so that it starts with these in place.
        m_till = std::make_unique<test::TestContainer>();
        container().read(localeProvider).setLocale(language);
        test::signInAtBranch(container(), kAccountsTenant, branchId, {}, QStringLiteral("Downtown"));
        test::useLocalActiveShift(container());
        m_navigator = m_window.open(
            container(), {.size = {1024, 700}, .languageDirection = true, .below = QStringLiteral("SellingStandIn")});
    }

    void TearDown() override
    {
        // The navigator goes before the container its screens work with, and requests still
        // running are aborted before that container is destroyed. The pointer is null when a test
        // was skipped or has cleaned up itself, and deleting null does nothing.
        delete m_navigator;
        m_navigator = nullptr;
        test::abortInFlight(network());
        m_till.reset();
    }

    // Needs m_till, which startTill sets; the selling screen test sets it itself.
    Container& container() { return m_till->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }

    // Writes an order without items under the shift "s_old", so that a settlement visibly moves it
    // to another shift. The time given decides the order's place in the newest-first list.
    void storeOnAccount(const char* id, std::optional<QString> customerId, Piastres total, std::int64_t createdAtMs)
    {
        const auto insert =
            newOrderInsert(QString::fromLatin1(id), kAccountsTenant, kAccountsBranch, QStringLiteral("on_account"),
                           QStringLiteral("u_cashier"), QStringLiteral("s_old"), createdAtMs, createdAtMs)
                .set(&OrderRow::totalPiastres, total)
                .set(&OrderRow::customerId, customerId)
                .set(&OrderRow::paymentMethod, std::optional<QString>(QStringLiteral("on_account")));
        // The insert is captured by copy, so the work passed to the database holds its own data
        // and doesn't depend on this function's locals.
        test::await(db().run([insert](Sql& sql) { OrdersDao(sql).insertOrderWithItems(insert, {}); }));
    }
    void storeCustomer(const char* id, const char* name)
    {
        CustomerRow customer;
        customer.id = QString::fromLatin1(id);
        customer.tenantId = kAccountsTenant;
        // Read as UTF-8 because the screenshots also store an Arabic name; as Latin-1 it would
        // turn into wrong letters.
        customer.name = QString::fromUtf8(name);
        customer.phone = QStringLiteral("01000000000");
        test::await(db().run([customer](Sql& sql) { CustomersDao(sql).upsert(customer); }));
    }
    // Customer "c_amal" (Amal) with three orders, an unknown "c_gone" with the newest, and one without a customer.
    void storeThreeAccounts()
    {
        // Amal's three orders add up to 1000 + 2000 + 3050 = 6050. "c_gone" gets no customer row,
        // so its tile has only the id to show as a name.
        storeCustomer("c_amal", "Amal");
        storeOnAccount("o1", QStringLiteral("c_amal"), 1000, 1000);
        storeOnAccount("o2", std::nullopt, 750, 2000);
        storeOnAccount("o3", QStringLiteral("c_amal"), 2000, 3000);
        storeOnAccount("o4", QStringLiteral("c_amal"), 3050, 4000);
        storeOnAccount("o5", QStringLiteral("c_gone"), 500, 5000);
    }

    // The tiles may not be there yet on return, so a test that needs them waits for their number
    // first.
    HouseAccountsScreen* openAccounts()
    {
        m_screen = new HouseAccountsScreen(container(), watchOnAccountOrders(container()));
        m_navigator->push(m_screen);
        test::settle();
        return m_screen;
    }
    StatePage* page() const { return m_screen->findChild<StatePage*>(); }

    // Hidden tiles are skipped, so the count and the positions are those of the tiles the cashier
    // can see.
    std::vector<ShownTile> tiles() const
    {
        std::vector<ShownTile> shown;
        for (auto* tile : m_screen->findChildren<QFrame*>(QStringLiteral("accountTile"))) {
            if (!tile->isVisible()) {
                continue;
            }
            shown.push_back({tile->property("groupKey").toString(),
                             tile->findChild<QLabel*>(QStringLiteral("accountName"))->text(),
                             tile->findChild<QLabel*>(QStringLiteral("accountOrders"))->text(),
                             tile->findChild<QLabel*>(QStringLiteral("accountBalance"))->text(),
                             tile->findChild<QPushButton*>(QStringLiteral("settleButton"))->isEnabled()});
        }
        return shown;
    }
    // Gives null when no visible tile has this key; settle() checks for that before it clicks.
    QPushButton* settleButtonOf(const QString& key) const
    {
        for (auto* tile : m_screen->findChildren<QFrame*>(QStringLiteral("accountTile"))) {
            if (tile->isVisible() && tile->property("groupKey").toString() == key) {
                return tile->findChild<QPushButton*>(QStringLiteral("settleButton"));
            }
        }
        return nullptr;
    }
    // Presses Settle of `key` and answers the confirmation with `button` ("confirmButton" or "refuseButton").
    void settle(const QString& key, const char* button)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after the call still run.
        ASSERT_NE(settleButtonOf(key), nullptr) << key.toStdString();
        settleButtonOf(key)->click();
        test::settle();
        auto* dialog = m_window.findChild<QFrame*>(QStringLiteral("dialog"));
        ASSERT_NE(dialog, nullptr);
        // The question is kept before the button is clicked, since the answer may close the dialog
        // and take its label along.
        m_question = dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text();
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
    // Gives an empty text both without a bar and with a hidden one, so waiting for a text that
    // isn't empty means waiting for a visible message.
    QString snackBar() const
    {
        const auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    std::vector<OrderRow> orders()
    {
        // Sorting by id gives o1 to o5 in a fixed sequence, whatever order they were written or
        // updated in.
        return test::await(db().run([](Sql& sql) { return sql.select<OrderRow>("ORDER BY id"); }));
    }
    std::vector<nlohmann::ordered_json> queued(const QString& operation)
    {
        const auto read = [operation](Sql& sql) {
            // Sorting by rowid gives the payloads in the order they were queued, which the
            // settlement test compares with the order of the payments.
            return sql.select<SyncQueueRow>(R"(WHERE "operation" = ? ORDER BY rowid)", operation);
        };
        std::vector<nlohmann::ordered_json> payloads;
        for (const SyncQueueRow& row : test::await(db().run(read))) {
            payloads.push_back(nlohmann::ordered_json::parse(row.payload.toStdString()));
        }
        return payloads;
    }
    // Counts the entries of every operation, so 0 means that nothing at all was queued.
    int queueSize()
    {
        return static_cast<int>(
            test::await(db().run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); })).size());
    }

    std::unique_ptr<test::TestContainer> m_till;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    HouseAccountsScreen* m_screen = nullptr;
    // The text of the last confirmation that settle() answered.
    QString m_question;
};

TEST_F(HouseAccountsScreenTest, OneTilePerCustomerNewestFirstWithNameCountAndBalance)
{
    startTill();
    storeThreeAccounts();
    openAccounts();
    // Three tiles alone are not enough to wait for: the customer's name may arrive after the
    // orders, and the tile shows another text until then.
    ASSERT_TRUE(test::waitUntil([this] { return tiles().size() == 3 && tiles()[1].name == QStringLiteral("Amal"); }));
    // The newest order of each account sets the sequence: o5 at 5000, o4 at 4000, o2 at 2000. That
    // Amal's o1 is the oldest of all doesn't matter.
    const std::vector<ShownTile> expected{
        {"c_gone", "c_gone", "1 open order(s)", formatMoney(500, "en"), true},  // not a local customer
        {"c_amal", "Amal", "3 open order(s)", formatMoney(6050, "en"), true},
        {"—", "—", "1 open order(s)", formatMoney(750, "en"), true},
    };
    EXPECT_EQ(tiles(), expected);
}

TEST_F(HouseAccountsScreenTest, WithoutABranchNothingIsAskedAndNoAccountIsOpen)
{
    // The till has an empty branch id while the orders are stored under Downtown, so the empty
    // list can't come from an empty table. They must be stored before the table is renamed, since
    // the inserts need its old name.
    startTill(QString());
    storeThreeAccounts();
    // A query of the orders would now fail and show the error text.
    test::await(db().run([](Sql& sql) { sql.execute("ALTER TABLE orders RENAME TO orders_elsewhere"); }));
    openAccounts();
    EXPECT_EQ(page()->state(), StatePage::State::empty);
    EXPECT_EQ(page()->emptyMessage()->text(), QStringLiteral("No open accounts."));
}

TEST_F(HouseAccountsScreenTest, SettlingPaysEveryOrderInCashIntoTheOpenShift)
{
    startTill();
    storeThreeAccounts();
    // The shift opened here gets the id "s1", which the checks below tell apart from the "s_old"
    // the orders were stored with.
    ASSERT_TRUE(test::openLocalShift(container(), 6000));
    openAccounts();
    ASSERT_TRUE(test::waitUntil([this] { return tiles().size() == 3; }));
    // Cancel is tried first, on an account that the rest of the test leaves alone, while the queue
    // is still empty and a single stray entry would show.
    settle(QStringLiteral("—"), "refuseButton");
    test::settle();
    EXPECT_EQ(queueSize(), 0) << "Cancel changes nothing";

    settle(QStringLiteral("c_amal"), "confirmButton");
    EXPECT_EQ(m_question, QStringLiteral("Collect %1 cash and settle this account?").arg(formatMoney(6050, "en")));
    // The account leaves the list once none of its orders is on account any more. The message is
    // waited for separately, so the test doesn't depend on which of the two comes first.
    ASSERT_TRUE(test::waitUntil([this] { return tiles().size() == 2; }));
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Account settled."));
    EXPECT_FALSE(m_screen->isSettling(QStringLiteral("c_amal")));
    EXPECT_EQ(tiles()[0].key, QStringLiteral("c_gone"));
    EXPECT_EQ(tiles()[1].key, QStringLiteral("—"));

    // Goes through all five orders, so that o2 and o5, which belong to other accounts, are also
    // checked to be still on account.
    for (const OrderRow& order : orders()) {
        const bool amals = order.customerId == std::optional<QString>(QStringLiteral("c_amal"));
        EXPECT_EQ(order.status, amals ? QStringLiteral("paid") : QStringLiteral("on_account"))
            << order.id.toStdString();
        if (amals) {
            // The order moves from "s_old" to the open shift, so the cash counts where it was
            // collected and not where the order was made.
            EXPECT_EQ(order.shiftId, QStringLiteral("s1"));
            const auto tenders = nlohmann::json::parse(order.paymentsJson.toStdString());
            ASSERT_EQ(tenders.size(), 1U);
            EXPECT_EQ(tenders[0]["method"], "cash");
            EXPECT_EQ(tenders[0]["amount_piastres"], order.totalPiastres);
            EXPECT_EQ(tenders[0]["change_piastres"], 0);
            EXPECT_EQ(tenders[0]["cashLike"], true);
        }
    }
    // Newest first, one payment each.
    const std::vector<nlohmann::ordered_json> updates = queued(QStringLiteral("order.update"));
    ASSERT_EQ(updates.size(), 3U);
    const std::vector<nlohmann::ordered_json> payments = queued(QStringLiteral("payment.capture"));
    ASSERT_EQ(payments.size(), 3U);
    // The totals of o4, o3 and o1: the account is settled from its newest order to its oldest, and
    // the queue keeps that sequence.
    const Piastres totals[] = {3050, 2000, 1000};
    for (std::size_t i = 0; i < payments.size(); ++i) {
        EXPECT_EQ(updates[i]["patch"]["status"], "paid");
        EXPECT_EQ(updates[i]["patch"]["shiftId"], "s1");
        EXPECT_EQ(payments[i]["payment"]["method"], "cash");
        EXPECT_EQ(payments[i]["payment"]["amount_piastres"], totals[i]);
        EXPECT_EQ(payments[i]["payment"]["cashLike"], true);
        EXPECT_EQ(payments[i]["payment"]["shiftId"], "s1");
    }
}

TEST_F(HouseAccountsScreenTest, WithoutAnOpenShiftNothingIsWritten)
{
    startTill();
    storeThreeAccounts();
    openAccounts();
    ASSERT_TRUE(test::waitUntil([this] { return tiles().size() == 3; }));
    // No shift was opened in this test. The question is still asked, and the refusal comes only
    // after it has been confirmed.
    settle(QStringLiteral("—"), "confirmButton");
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Open a shift before settling an account."));
    EXPECT_EQ(queueSize(), 0);
    ASSERT_TRUE(test::waitUntil([this] { return tiles().size() == 3; })) << "every account stays listed";
    // Tile 2 is the "—" account just refused; its button must work again so that the cashier can
    // retry after opening a shift.
    EXPECT_TRUE(tiles()[2].settleEnabled);
}

TEST_F(HouseAccountsScreenTest, AFailingSettlementKeepsThoseBeforeItPaidAndTheRestOnAccount)
{
    startTill();
    storeThreeAccounts();
    ASSERT_TRUE(test::openLocalShift(container(), 6000));
    // The trigger makes SQLite abort any update of o3. Amal's orders are settled as o4, o3, o1, so
    // the first succeeds, the second fails and the third is not reached.
    test::await(db().run([](Sql& sql) {
        sql.execute(
            "CREATE TRIGGER broken_settlement BEFORE UPDATE ON orders WHEN OLD.id = 'o3' "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }));
    openAccounts();
    ASSERT_TRUE(test::waitUntil([this] { return tiles().size() == 3; }));
    // The list is read again after the settled order: its tiles stay shown meanwhile, never the spinner.
    auto* page = m_screen->findChild<StatePage*>();
    ASSERT_NE(page, nullptr);
    // Watching starts only after the first load has finished, so the flag is set only if the page
    // goes back to loading during or after the settlement.
    bool spinnerShown = false;
    QObject::connect(page, &QStackedWidget::currentChanged, page,
                     [page, &spinnerShown] { spinnerShown |= page->state() == StatePage::State::loading; });
    settle(QStringLiteral("c_amal"), "confirmButton");
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));
    QStringList statuses;
    for (const OrderRow& order : orders()) {
        statuses << order.id + QStringLiteral(":") + order.status;
    }
    // Only o4 is paid. It stays paid although o3 failed after it, so each order is settled on its
    // own and not the account as a whole.
    EXPECT_EQ(statuses, (QStringList{"o1:on_account", "o2:on_account", "o3:on_account", "o4:paid", "o5:on_account"}));
    // The one payment is o4's; the failed o3 must leave none in the queue, or cash would be
    // reported for an order still on account.
    EXPECT_EQ(queued(QStringLiteral("payment.capture")).size(), 1U);
    EXPECT_FALSE(m_screen->isSettling(QStringLiteral("c_amal")));
    // The tile must come down from three orders to two, o3 and o1, and offer Settle again for what
    // is left.
    ASSERT_TRUE(test::waitUntil([this] { return tiles().size() == 3 && tiles()[1].orders.startsWith("2 "); }));
    EXPECT_TRUE(tiles()[1].settleEnabled);
    EXPECT_FALSE(spinnerShown);
}

// A screen left and opened again while its settlement runs offers the same orders: settling them again
// collects nothing, queues no second payment and says so.
TEST_F(HouseAccountsScreenTest, SettlingOneAccountTwiceAtOnceCollectsOnce)
{
    startTill();
    storeThreeAccounts();
    ASSERT_TRUE(test::openLocalShift(container(), 6000));
    const std::vector<OrderRow> rows = orders();
    // The rows come sorted by id, which here also means oldest first, so they are passed in
    // reverse to give the newest-first input the grouping expects. They stay in a named vector
    // because the iterators point into it.
    const QList<AccountGroup> groups = groupOnAccountOrders({rows.rbegin(), rows.rend()});
    const auto amal = std::find_if(groups.begin(), groups.end(),
                                   [](const AccountGroup& group) { return group.key == QLatin1String("c_amal"); });
    ASSERT_NE(amal, groups.end());
    // Two separate objects stand for the two screens and share only the container, so a guard kept
    // inside one object would not stop the other.
    AccountSettlement first(AccountSettlement::Parts::of(container()));
    AccountSettlement second(AccountSettlement::Parts::of(container()));
    // Both settlements start before either is awaited, and both are given the same group, in which
    // all three orders still read as on account. The second can't tell from its own copy that they
    // are being paid.
    auto settlingFirst = first.settle(*amal);
    auto settlingSecond = second.settle(*amal);
    const SettlementOutcome a = test::await(std::move(settlingFirst));
    const SettlementOutcome b = test::await(std::move(settlingSecond));
    EXPECT_EQ(a.kind, SettlementOutcome::Kind::settled);
    EXPECT_EQ(a.settledCount, 3);
    EXPECT_EQ(b.kind, SettlementOutcome::Kind::alreadySettled);
    // Nothing is counted for the second run, so the cashier isn't told that cash was collected
    // twice.
    EXPECT_EQ(b.settledCount, 0);
    EXPECT_EQ(queued(QStringLiteral("payment.capture")).size(), 3U) << "one payment per order";
    EXPECT_EQ(queued(QStringLiteral("order.update")).size(), 3U);
}

TEST_F(HouseAccountsScreenTest, TheSellingScreensHouseAccountsOpensTheAccounts)
{
    // Doesn't use startTill: this till signs in with a real token from the local back end, since
    // the selling screen is filled from data synced from the cloud.
    m_till = std::make_unique<test::TestContainer>();
    const QString token =
        QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
    test::startDemoCashierTill(container(), settings(), network(), token, {QStringLiteral("pos.payment.on_account")},
                               false);
    test::useLocalActiveShift(container());
    // Products and categories are synced before the selling screen is pushed, so it opens on a
    // filled menu.
    test::await(container().read(productsRepositoryProvider).syncFromFirestore(kAccountsTenant, kAccountsBranch));
    test::await(container().read(categoriesRepositoryProvider).syncFromFirestore(kAccountsTenant, kAccountsBranch));
    m_navigator =
        m_window.open(container(), {.size = {1280, 800}, .appFlow = true, .below = QStringLiteral("HubStandIn")});
    m_navigator->push(new PosMenuScreen(container()));
    test::settle();
    QPushButton* entry = nullptr;
    // The entry is looked up anew on each try, because the button may be created or shown only
    // some time after the screen opens.
    ASSERT_TRUE(test::waitUntil([&] {
        entry = m_window.findChild<QPushButton*>(QStringLiteral("houseAccountsTile"));
        return entry != nullptr && entry->isVisible();
    }));
    entry->click();
    test::settle();
    // The cast gives null for a screen of another type, so this checks which screen is on top and
    // not just that one was pushed.
    EXPECT_NE(qobject_cast<HouseAccountsScreen*>(m_navigator->top()), nullptr);
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the screen with two customers and the "—" group in
// both languages there.
TEST_F(HouseAccountsScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    // Each language gets a new till with an empty database, so the same order and customer ids can
    // be stored again.
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        startTill(kAccountsBranch, lang);
        storeCustomer("c_amal", "Amal Hassan");
        storeCustomer("c_omar", "عمر سعيد");
        storeOnAccount("o1", QStringLiteral("c_amal"), 12500, 1000);
        storeOnAccount("o2", std::nullopt, 4000, 2000);
        storeOnAccount("o3", QStringLiteral("c_omar"), 38075, 3000);
        storeOnAccount("o4", QStringLiteral("c_amal"), 9900, 4000);
        openAccounts();
        // Amal has the newest order, o4, so her tile comes first. The wait ends once its name is
        // no longer the bare id "c_amal".
        ASSERT_TRUE(test::waitUntil([this] { return tiles().size() == 3 && tiles()[0].name != "c_amal"; }));
        test::settle();
        // Gives the window a little more time to finish drawing before it is grabbed.
        QTest::qWait(100);
        m_window.grab().save(QDir(folder).filePath(QStringLiteral("house_accounts_") + lang + QStringLiteral(".png")));
        // Clears up between the languages in the order TearDown uses, navigator before container.
        // The pointer is set to null so that TearDown doesn't delete the last navigator a second
        // time.
        delete m_navigator;
        m_navigator = nullptr;
        m_till.reset();
    }
}

}  // namespace
}  // namespace velbay
