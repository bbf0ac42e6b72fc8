// What the cashier is told when recording cash fails on the till, and a new expense item asked for by a
// cashier whose permission went while the dialog was open: offscreen on the demo tenant of the local back
// end and the emulator.
#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/tables/cash_movements_table.h"
#include "core/session/pos_session_notifier.h"
#include "features/finance/ui/add_expense_item_dialog.h"
#include "features/finance/ui/cash_movement_sheet.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/demo_till.h"
#include "support/event_loop.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"
#include "support/test_container.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velbay {
namespace {

class FinanceFailuresTest : public test::LocalBackendTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // The demo cashier at Downtown with every permission, on a selling stand-in.
    void startTill()
    {
        m_till = std::make_unique<test::TestContainer>();
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
        test::startDemoCashierTill(container(), settings(), network(), token, {QStringLiteral("*")}, false);
        m_navigator = m_window.open(container());
        m_screen = new test::StandInScreen(container(), QStringLiteral("SellingStandIn"));
        m_navigator->push(m_screen);
        test::settle();
    }

    void TearDown() override
    {
        delete m_navigator;
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    template <class W = QWidget>
    W* part(const char* name) const
    {
        return m_window.findChild<W*>(QString::fromLatin1(name));
    }
    QString snackBar() const
    {
        const auto* bar = part<QLabel>("snackBar");
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    std::vector<CashMovementRow> movements()
    {
        return test::await(container().read(appDatabaseProvider).run([](Sql& sql) {
            return sql.select<CashMovementRow>("ORDER BY rowid");
        }));
    }

    // The answers land in the fixture, which outlives the sheet or dialog a test leaves open.
    QCoro::Task<void> openPaidIn()
    {
        auto sheet = showCashMovementSheet(m_screen, container(), CashMovementKind::paidIn, QStringLiteral("shift-1"));
        [[maybe_unused]] const bool recorded = co_await std::move(sheet);
        m_answered = true;
    }
    QCoro::Task<void> openNewSuppliesItem()
    {
        auto dialog = showAddExpenseItemDialog(m_screen, container(), QStringLiteral("ec_supplies"));
        [[maybe_unused]] const std::optional<ExpenseItem> created = co_await std::move(dialog);
        m_answered = true;
    }

    std::unique_ptr<test::TestContainer> m_till;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    test::StandInScreen* m_screen = nullptr;
    bool m_answered = false;
};

// A movement the till cannot store says so, and the sheet stays for another try.
TEST_F(FinanceFailuresTest, ACashMovementTheTillCannotStoreSaysSomethingWentWrong)
{
    startTill();
    test::await(container().read(appDatabaseProvider).run([](Sql& sql) {
        sql.execute(
            "CREATE TRIGGER unwritable_movements BEFORE INSERT ON cash_movements BEGIN SELECT RAISE(ABORT, "
            "'disk full'); END");
    }));
    openPaidIn();
    test::settle();
    ASSERT_NE(m_window.findChild<CashMovementSheet*>(), nullptr);
    for (const QChar key : QStringLiteral("300")) {
        m_window.findChild<CashMovementSheet*>()->findChild<QPushButton*>(QStringLiteral("key") + key)->click();
    }
    part<QPushButton>("recordButton")->click();
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QString::fromUtf8(texts::somethingWentWrong.en));
    EXPECT_FALSE(m_answered) << "the sheet stays";
    EXPECT_NE(m_window.findChild<CashMovementSheet*>(), nullptr);
    EXPECT_TRUE(part<QPushButton>("recordButton")->isEnabled());
    EXPECT_TRUE(movements().empty());
}

// The permission is asked again at save: a cashier who lost it since the name was checked creates nothing.
TEST_F(FinanceFailuresTest, ANewExpenseItemIsRefusedAtSaveOnceThePermissionWent)
{
    startTill();
    openNewSuppliesItem();
    test::settle();
    auto* dialog = m_window.findChild<AddExpenseItemDialog*>();
    ASSERT_NE(dialog, nullptr);
    part<QLineEdit>("itemNameField")->setText(QStringLiteral("Mops"));
    auto* save = part<QPushButton>("saveButton");
    ASSERT_TRUE(test::waitUntil([save] { return save->isEnabled(); }));

    PosSessionNotifier& session = container().read(posSessionProvider);
    const PosSession now = session.value();
    session.setCashier({.branchIds = now.branchIds,
                        .cashierId = now.cashierId,
                        .cashierName = now.cashierName,
                        .permissions = {QStringLiteral("pos.cash.expense")},
                        .roleId = now.roleId,
                        .tenantId = now.tenantId});
    test::settle();
    // The tap that was already on its way when the permission went.
    emit save->clicked();
    test::settle();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(part<QLabel>("statusText")->text(), QString::fromUtf8(texts::noPermissionContactManager.en));
    EXPECT_FALSE(m_answered) << "the dialog stays, with nothing created";
    const cloud::Query items{cloud::CollectionPath::parse(QStringLiteral(
                                 "tenants/demo/config/expenseCategories/items/ec_supplies/expense_items")),
                             {},
                             std::nullopt};
    for (const cloud::DocumentSnapshot& item : test::await(adminStore().query(items))) {
        EXPECT_NE(item.data.at(QStringLiteral("name")).stringValue(), QStringLiteral("Mops"));
    }
}

}  // namespace
}  // namespace velbay
