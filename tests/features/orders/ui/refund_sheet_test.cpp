// The refund sheet offscreen on a real database, with the real manager approval (PIN 111111 of the demo
// tenant on the local back end and the emulator): what a refund stores and queues, the refusals that leave
// the sheet open, failures while loading and recording, and a dismissal while the refund is recorded.
#include "features/orders/ui/refund_sheet.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/refunds_table.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/db/watched_query.h"
#include "core/repositories/products_repository.h"
#include "core/repositories/shifts_repository.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/local_shift.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"
#include "support/test_container.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

namespace velbay {
namespace {

// Lacks the permission to choose the refund method, so by default the method field is locked.
const QStringList kRefundCashier{QStringLiteral("pos.access")};
// Stored at most once per database; the helpers and checks find the order by this id.
const QString kRefundOrderId = QStringLiteral("o_paid");

// One line of the stored order. The status is "ready" unless a test says otherwise; a line marked
// "voided" gets no plus button on the sheet.
struct RefundItem {
    const char* id;
    const char* productId;
    std::int64_t qty;
    Piastres unitPrice;
    const char* status = "ready";
};

// Fixture for the refund sheet. startTill signs the demo cashier in, storePaidOrder writes the
// sale, and open runs the sheet as a coroutine whose result lands in m_answer. Tests press the
// real buttons and approve in the real dialog, then compare the stored refunds and the sync queue.
class RefundSheetTest : public test::LocalBackendTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // Each call makes a new container, and tests that loop over cases call it again after
    // TearDown.
    void startTill(const QStringList& permissions = kRefundCashier, const QString& language = QStringLiteral("en"))
    {
        m_till = std::make_unique<test::TestContainer>();
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
        test::startDemoCashierTill(container(), settings(), network(), token, permissions, false);
        test::useLocalActiveShift(container());
        // m_shiftUnreadable has to be set before startTill. The override is placed before the
        // window is opened, so the sheet meets the failing provider from the start.
        if (m_shiftUnreadable) {
            container().overrideProvider(activeShiftProvider, [](Container& c) {
                AppDatabase& database = c.read(appDatabaseProvider);
                return std::make_unique<ActiveShiftNotifier>(
                    c.read(posSessionProvider),
                    [&database](const PosSession&) {
                        // A watched query whose read throws. The shift is then neither present nor
                        // absent but failed, which the sheet must report differently from "no
                        // shift open".
                        return watch<std::optional<ShiftRow>>(database, {&ShiftRow::table()},
                                                              [](Sql&) -> std::optional<ShiftRow> {
                                                                  throw std::runtime_error("the shifts cannot be read");
                                                              });
                    },
                    std::nullopt);
            });
        }
        container().read(localeProvider).setLocale(language);
        m_navigator = m_window.open(container(), {.size = {800, 1000}, .languageDirection = true});
        // A plain screen for the sheet to open over, in place of the orders list.
        m_screen = new test::StandInScreen(container(), QStringLiteral("OrdersStandIn"));
        m_navigator->push(m_screen);
        test::settle();
    }

    void TearDown() override
    {
        // Also called by tests between their cases, so it has to leave the fixture ready for
        // another startTill. Setting the pointer to null keeps a second call from deleting the
        // navigator twice.
        delete m_navigator;
        m_navigator = nullptr;
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }

    // A paid order of tea (one piece, then two) and a cola, 50.00 in all, paid in cash.
    OrderRow storePaidOrder(Piastres total = 5000,
                            QString paymentsJson = QStringLiteral(R"([{"method":"cash","amount_piastres":5000}])"),
                            const std::vector<RefundItem>& items = {
                                {"i1", "p_tea", 1, 1000}, {"i2", "p_cola", 2, 1000}, {"i3", "p_tea", 2, 1000}})
    {
        // Total, payments and items have to agree, so a caller that changes one passes all three.
        // The defaults give 1000 + 2000 + 2000 = 5000. The sale belongs to shift "s_sale", not to
        // the shift opened by the test, so a refund booked on "s1" is seen to follow the open
        // shift.
        const auto insert =
            newOrderInsert(kRefundOrderId, QStringLiteral("demo"), QStringLiteral("br_downtown"),
                           QStringLiteral("paid"), QStringLiteral("u_cashier"), QStringLiteral("s_sale"), 1000, 1000)
                .set(&OrderRow::totalPiastres, total)
                .set(&OrderRow::paymentsJson, paymentsJson)
                .set(&OrderRow::paymentMethod, std::optional<QString>(QStringLiteral("cash")));
        std::vector<Partial<OrderItemRow>> rows;
        for (const RefundItem& item : items) {
            rows.push_back(newOrderItemInsert(QString::fromLatin1(item.id), kRefundOrderId,
                                              QString::fromLatin1(item.productId), item.qty, item.unitPrice)
                               .set(&OrderItemRow::itemStatus, QString::fromLatin1(item.status)));
        }
        // Order and items are written in one job, with both captured by value.
        test::await(db().run([insert, rows](Sql& sql) { OrdersDao(sql).insertOrderWithItems(insert, rows); }));
        // Read back instead of assembled here, so the sheet gets the row as the database holds it.
        return *test::await(db().run(&OrdersDao::findById, kRefundOrderId));
    }
    void execute(const char* statement)
    {
        test::await(db().run([statement](Sql& sql) { sql.execute(statement); }));
    }

    void open(const OrderRow& order)
    {
        // Clears the answer of an earlier sheet, so that has_value() speaks of the one opened now.
        m_answer.reset();
        // The lambda captures nothing and takes what it needs as parameters. Parameters are kept
        // in the coroutine's own frame, while captures would be gone with the temporary lambda at
        // its first suspension. The task is not awaited: it starts at once and runs on by itself
        // until the sheet closes.
        [](RefundSheetTest* self, OrderRow order) -> QCoro::Task<void> {
            Container& c = self->container();
            const bool refunded = co_await showRefundSheet(self->m_screen, c, std::move(order));
            // Set when the sheet has finished. Until then m_answer is empty, which tests read as
            // "still open".
            self->m_answer = refunded;
        }(this, order);
        test::settle();
        ASSERT_NE(sheet(), nullptr);
    }
    bool openAndLoad(const OrderRow& order)
    {
        open(order);
        // A failed ASSERT in open ends only that helper, so the sheet is checked again before it
        // is used.
        return sheet() != nullptr && test::waitUntil([this] { return sheet()->model().isLoaded(); });
    }

    RefundSheet* sheet() const { return m_window.findChild<RefundSheet*>(); }
    // Finds a part of the open sheet by object name. The sheet must exist, and a wrong name or
    // type gives null.
    template <class W = QWidget>
    W* part(const char* name) const
    {
        return sheet()->findChild<W*>(QString::fromLatin1(name));
    }
    QPushButton* refundButton() const { return part<QPushButton>("refundButton"); }
    // Presses + on the sheet's line at `index` `times` times.
    void choose(int index, int times)
    {
        // Lines count from 0 in the order of their plus buttons; voided items have none and do not
        // count.
        QPushButton* plus = sheet()->findChildren<QPushButton*>(QStringLiteral("refundPlus")).at(index);
        for (int i = 0; i < times; ++i) {
            plus->click();
        }
    }
    ManagerOverrideModal* approval() const { return m_window.findChild<ManagerOverrideModal*>(); }
    // Types the manager's reason and the first `digits` of the PIN.
    void approveTyping(int digits = 6)
    {
        ASSERT_TRUE(test::waitUntil([this] { return approval() != nullptr; }));
        approval()
            ->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))
            ->setPlainText(QStringLiteral("wrong item"));
        for (const QChar digit : QStringLiteral("111111").left(digits)) {
            approval()->findChild<QPushButton*>(QStringLiteral("key") + digit)->click();
        }
    }
    QString snackBar() const
    {
        // Bars that are hidden do not count, since a test may hide those of its earlier cases
        // instead of deleting them.
        for (const QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            if (bar->isVisible()) {
                return bar->text();
            }
        }
        return QString();
    }
    std::vector<RefundRow> refunds()
    {
        // Row order is the order of insertion, so index 1 is the second refund.
        return test::await(db().run([](Sql& sql) { return sql.select<RefundRow>("ORDER BY rowid"); }));
    }
    // The queue rows of the refund and of its order.
    std::vector<SyncQueueRow> queue()
    {
        // Other operations in the queue are filtered out, so the checks can count on exact sizes
        // and on the refund standing before its order update.
        return test::await(db().run([](Sql& sql) {
            return sql.select<SyncQueueRow>(R"(WHERE "operation" IN ('refund.create', 'order.update') ORDER BY rowid)");
        }));
    }

    std::unique_ptr<test::TestContainer> m_till;
    bool m_shiftUnreadable = false;  // the cashier's shift fails its first read
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    test::StandInScreen* m_screen = nullptr;
    // Empty while the sheet is open, then what showRefundSheet returned: true for a refund, false
    // for a dismissal.
    std::optional<bool> m_answer;
};

TEST_F(RefundSheetTest, AnApprovedRefundIsStoredWithOneLinePerProductAndQueued)
{
    startTill();
    ASSERT_TRUE(test::openLocalShift(container(), 500));
    ASSERT_TRUE(openAndLoad(storePaidOrder()));
    EXPECT_EQ(part<QLabel>("refundRemaining")->text(), formatMoney(5000, "en"));
    EXPECT_FALSE(refundButton()->isEnabled());
    EXPECT_FALSE(part<QComboBox>("refundMethodField")->isEnabled()) << "without pos.order.refund.method";
    EXPECT_TRUE(part<QLabel>("refundMethodNote")->isVisible());
    EXPECT_EQ(part<QComboBox>("refundMethodField")->currentText(), QStringLiteral("Cash"));
    // One tea from the first line and two from the third: 1000 + 2000 = 3000 of the 5000 paid.
    choose(0, 1);
    choose(2, 3);  // two pieces: the third press does nothing
    EXPECT_EQ(sheet()->model().lines()[2].refundQty, 2);
    EXPECT_EQ(refundButton()->text(), QStringLiteral("Refund ") + formatMoney(3000, "en"));
    // One click turns the switch off, which the queued refund must carry as "restock": false.
    part<QCheckBox>("restockSwitch")->click();

    refundButton()->click();
    ASSERT_TRUE(test::waitUntil([this] { return approval() != nullptr; }));
    // The first round is cancelled. The sheet must stay open, free for another try and with its
    // chosen lines kept, as the second round refunds them without choosing again.
    approval()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    ASSERT_TRUE(test::waitUntil([this] { return approval() == nullptr; }));
    test::settle();
    EXPECT_TRUE(refunds().empty()) << "a cancelled approval records nothing";
    EXPECT_FALSE(sheet()->model().isBusy());
    EXPECT_FALSE(m_answer.has_value());

    refundButton()->click();
    approveTyping();
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
    EXPECT_EQ(m_answer, true);
    const std::vector<RefundRow> stored = refunds();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].amountPiastres, 3000);
    EXPECT_EQ(stored[0].method, QStringLiteral("cash"));
    EXPECT_TRUE(stored[0].cashLike);
    EXPECT_EQ(stored[0].shiftId, QStringLiteral("s1"));
    EXPECT_EQ(stored[0].approverUserId, std::optional<QString>(QStringLiteral("u_manager")));
    EXPECT_EQ(stored[0].reason, std::optional<QString>(QStringLiteral("wrong item")));
    // 3000 of 5000 went back, so the sale counts as partly refunded.
    EXPECT_EQ(test::await(db().run(&OrdersDao::findById, kRefundOrderId))->status,
              QStringLiteral("partially_refunded"));
    const std::vector<SyncQueueRow> rows = queue();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].operation, QStringLiteral("refund.create"));
    EXPECT_EQ(rows[1].operation, QStringLiteral("order.update"));
    const auto refund = nlohmann::json::parse(rows[0].payload.toStdString())["refund"];
    // The two tea lines are merged by product: 1 + 2 = 3 pieces in one entry.
    EXPECT_EQ(refund["lines"], nlohmann::json::parse(R"([{"productId":"p_tea","qty":3}])"));
    EXPECT_EQ(refund["restock"], false);
    EXPECT_EQ(refund["originalMethods"], nlohmann::json::parse(R"(["cash"])"));
}

TEST_F(RefundSheetTest, ASecondRefundSeesWhatIsLeftAndTheSalesOwnMethod)
{
    // This permission unlocks the method field.
    startTill({QStringLiteral("pos.order.refund.method")});
    ASSERT_TRUE(test::openLocalShift(container(), 500));
    // Three colas at 1000, paid by voucher in the payments, while the order's paymentMethod column
    // still says cash. The sheet must go by the payments.
    const OrderRow order = storePaidOrder(3000, QStringLiteral(R"([{"method":"voucher","amount_piastres":3000}])"),
                                          {{"i1", "p_cola", 3, 1000}});
    ASSERT_TRUE(openAndLoad(order));
    choose(0, 1);
    refundButton()->click();
    approveTyping();
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));

    // The same row as before the first refund, so what is left has to come from the stored
    // refunds: 3000 - 1000 = 2000.
    ASSERT_TRUE(openAndLoad(order));
    EXPECT_EQ(sheet()->model().remaining(), 2000);
    auto* field = part<QComboBox>("refundMethodField");
    EXPECT_TRUE(field->isEnabled());
    EXPECT_FALSE(part<QLabel>("refundMethodNote")->isVisible());
    // The tenant has no voucher method: the sale's own method is offered last, under its id, and chosen.
    EXPECT_EQ(field->itemData(field->count() - 1).toString(), QStringLiteral("voucher"));
    EXPECT_EQ(field->currentIndex(), field->count() - 1);
    EXPECT_EQ(field->currentText(), QStringLiteral("voucher"));
    // The line still accepts three pieces, 3000, but only 2000 is left, so the button locks. One
    // press on minus brings the choice to 2000 and unlocks it.
    choose(0, 3);
    EXPECT_FALSE(refundButton()->isEnabled()) << "three pieces are more than is left";
    sheet()->findChildren<QPushButton*>(QStringLiteral("refundMinus")).at(0)->click();
    EXPECT_TRUE(refundButton()->isEnabled());
    refundButton()->click();
    approveTyping();
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
    const std::vector<RefundRow> stored = refunds();
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(stored[1].amountPiastres, 2000);
    EXPECT_EQ(stored[1].method, QStringLiteral("voucher"));
    EXPECT_FALSE(stored[1].cashLike);
    // 1000 and 2000 make up the whole 3000, which moves the order on to fully refunded.
    EXPECT_EQ(test::await(db().run(&OrdersDao::findById, kRefundOrderId))->status, QStringLiteral("refunded"));
}

// Downtown adds 14 % VAT on top: an espresso of 35.00 and a croissant of 25.00 were paid 68.40, and a cola
// voided before payment was never charged. Refunding both lines gives back the whole payment.
TEST_F(RefundSheetTest, RefundingEveryLineOfATaxedOrderGivesBackWhatWasPaid)
{
    startTill();
    ASSERT_TRUE(test::openLocalShift(container(), 500));
    const OrderRow order = storePaidOrder(
        6840, QStringLiteral(R"([{"method":"cash","amount_piastres":6840}])"),
        {{"i1", "p_espresso", 1, 3500}, {"i2", "p_croissant", 1, 2500}, {"i3", "p_cola", 1, 1000, "voided"}});
    ASSERT_TRUE(openAndLoad(order));
    // Three items are stored but the voided cola offers nothing to refund.
    ASSERT_EQ(sheet()->findChildren<QPushButton*>(QStringLiteral("refundPlus")).size(), 2);
    choose(0, 1);
    // 3500 plus 14 % is 3990. The croissant adds 2500 plus 14 %, 2850, for 6840 together. Prices
    // without the tax would stop at 6000.
    EXPECT_EQ(refundButton()->text(), QStringLiteral("Refund ") + formatMoney(3990, "en"));
    choose(1, 1);
    EXPECT_EQ(refundButton()->text(), QStringLiteral("Refund ") + formatMoney(6840, "en"));
    ASSERT_TRUE(refundButton()->isEnabled());
    refundButton()->click();
    approveTyping();
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
    EXPECT_EQ(m_answer, true);
    ASSERT_EQ(refunds().size(), 1U);
    EXPECT_EQ(refunds()[0].amountPiastres, 6840);
    EXPECT_EQ(test::await(db().run(&OrdersDao::findById, kRefundOrderId))->status, QStringLiteral("refunded"));
}

// The refund button is red only while it can be pressed.
TEST_F(RefundSheetTest, TheRefundButtonLooksDisabledUntilSomethingIsChosen)
{
    startTill();
    // No shift is opened, since choosing lines does not need one; its absence is reported only
    // after the approval.
    ASSERT_TRUE(openAndLoad(storePaidOrder()));
    // The button's fill beside its text.
    const auto fill = [this] {
        // A point 8 pixels from the left edge at mid-height, to stay clear of the text in the
        // middle.
        const QImage image = refundButton()->grab().toImage();
        return image.pixelColor(8, image.height() / 2);
    };
    ASSERT_FALSE(refundButton()->isEnabled());
    const QColor disabled = fill();
    choose(0, 1);
    ASSERT_TRUE(refundButton()->isEnabled());
    const QColor enabled = fill();
    // The disabled fill must be lighter by more than 60 on a scale of 0 to 255, a difference that
    // a slight tint would not reach.
    EXPECT_GT(disabled.lightness(), enabled.lightness() + 60)
        << disabled.name().toStdString() << " against " << enabled.name().toStdString();
}

TEST_F(RefundSheetTest, RefusalsAndFailuresLeaveTheSheetOpenAndReady)
{
    struct Case {
        const char* what;
        bool shiftOpen;
        // Null, the marker "unreadable shift", or a statement to run against the database.
        const char* breakage;
        const char* message;
    };
    const Case cases[] = {
        {"no open shift", false, nullptr, "Open a shift first"},
        {"the shift cannot be read", false, "unreadable shift", "Something went wrong. Please try again."},
        {"the store fails", true,
         "CREATE TRIGGER broken_refund BEFORE INSERT ON refunds BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "Something went wrong. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wrapped in a string_view to compare the text, as two char pointers would compare
        // addresses; the null check comes first because a string_view must not be made from null.
        // Set before startTill, which reads it.
        m_shiftUnreadable = c.breakage && std::string_view(c.breakage) == "unreadable shift";
        startTill();
        if (c.shiftOpen) {
            ASSERT_TRUE(test::openLocalShift(container(), 500));
        }
        ASSERT_TRUE(openAndLoad(storePaidOrder()));
        // The trigger is planted after the order is stored, and the marker text is kept out of the
        // database.
        if (c.breakage && !m_shiftUnreadable) {
            execute(c.breakage);
        }
        choose(1, 1);
        refundButton()->click();
        // The manager is asked before any of these refusals, so every case goes through the full
        // approval.
        approveTyping();
        ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
        EXPECT_EQ(snackBar(), QString::fromUtf8(c.message));
        // After a refusal the sheet must be usable again with the choice intact, with no answer
        // given and nothing stored or queued.
        EXPECT_FALSE(sheet()->model().isBusy());
        EXPECT_TRUE(refundButton()->isEnabled());
        EXPECT_FALSE(m_answer.has_value());
        EXPECT_TRUE(refunds().empty());
        EXPECT_TRUE(queue().empty());
        QTest::keyClick(Modal::of(sheet()), Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
        EXPECT_EQ(m_answer, false);
        // The next case reads its own snack bar only.
        for (QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            // m_window outlives the till of one case, so an old bar could otherwise be taken for
            // the next one.
            bar->hide();
        }
        // Clears the till by hand between cases. GoogleTest calls TearDown once more at the end,
        // when there is nothing left to delete.
        TearDown();
    }
}

TEST_F(RefundSheetTest, AFailedLoadShowsTheGenericTextInsteadOfTheSpinner)
{
    startTill();
    // The order is read before the table is renamed; only the loading of the sheet is meant to
    // fail.
    const OrderRow order = storePaidOrder();
    // With the table gone under its name, the query for earlier refunds fails.
    execute("ALTER TABLE refunds RENAME TO refunds_elsewhere");
    // open and not openAndLoad, which would wait for a loaded model that does not come.
    open(order);
    ASSERT_TRUE(test::waitUntil([this] { return sheet()->loadFailed(); }));
    auto* pages = sheet()->findChild<QStackedWidget*>();
    // The error page must be the one showing, not merely present beside the spinner.
    EXPECT_EQ(pages->currentWidget(), part<QLabel>("refundLoadError"));
    EXPECT_EQ(part<QLabel>("refundLoadError")->text(), QStringLiteral("Something went wrong. Please try again."));
    QTest::keyClick(Modal::of(sheet()), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
    EXPECT_EQ(m_answer, false);
}

TEST_F(RefundSheetTest, DismissedWhileRecordingTheRefundIsStillRecordedAndTheAnswerIsFalse)
{
    startTill();
    ASSERT_TRUE(test::openLocalShift(container(), 500));
    ASSERT_TRUE(openAndLoad(storePaidOrder()));
    // Two colas, 2000, the amount expected in the store at the end.
    choose(1, 2);
    refundButton()->click();
    // Stops one digit short, so the lock can be taken before the approval goes through.
    approveTyping(5);
    // Another program holds the file's write lock: the refund waits for it.
    SQLite::Database other(db().filePath().toStdString(), SQLite::OPEN_READWRITE);
    // A second connection holds the database exclusively. The recording cannot finish, which gives
    // the test time to see the busy state and press Escape.
    other.exec("BEGIN EXCLUSIVE");
    approval()->findChild<QPushButton*>(QStringLiteral("key1"))->click();
    ASSERT_TRUE(test::waitUntil([this] { return sheet()->model().isBusy(); }));
    EXPECT_EQ(refundButton()->text(), QStringLiteral("…"));
    QTest::keyClick(Modal::of(sheet()), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([this] { return m_answer.has_value(); }));
    // The answer is given at the dismissal, before the refund is stored, so here false does not
    // mean that no refund was made.
    EXPECT_EQ(m_answer, false);
    // Frees the lock. The recording must carry on without the sheet that started it.
    other.exec("COMMIT");
    ASSERT_TRUE(test::waitUntil([this] { return refunds().size() == 1; }));
    EXPECT_EQ(refunds()[0].amountPiastres, 2000);
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the sheet with two lines chosen in both languages there.
TEST_F(RefundSheetTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        startTill(kRefundCashier, lang);
        test::await(container().read(productsRepositoryProvider).syncFromFirestore("demo", "br_downtown"));
        // Two teas at 2500, a cola at 1500 and a latte at 2500 make the 9000 paid. No shift is
        // opened, as nothing is refunded.
        ASSERT_TRUE(openAndLoad(
            storePaidOrder(9000, QStringLiteral(R"([{"method":"cash","amount_piastres":9000}])"),
                           {{"i1", "p_tea", 2, 2500}, {"i2", "p_cola", 1, 1500}, {"i3", "p_latte", 1, 2500}})));
        choose(0, 1);
        choose(1, 1);
        test::settle();
        QTest::qWait(100);
        // Gives refund_sheet_ar.png and refund_sheet_en.png.
        m_window.grab().save(QDir(folder).filePath(QStringLiteral("refund_sheet_") + lang + QStringLiteral(".png")));
        // Each language gets its own till and database, so the same order id can be stored again.
        TearDown();
    }
}

}  // namespace
}  // namespace velbay
