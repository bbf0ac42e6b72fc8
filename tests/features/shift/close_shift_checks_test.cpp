// The close-shift prompt's two counts without a window, on a real database file: which orders are still
// open and unpaid, which tables still hold guests, and only those of the session's branch.
#include "features/shift/close_shift_checks.h"

#include "core/db/tables/orders_table.h"
#include "core/db/tables/restaurant_tables_table.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velbay {
namespace {

// Each test writes rows straight into a temporary database and asks the checks for a count, with a
// session signed in to branch b1 of tenant t1. That session is what the counts are limited by, so
// rows of another branch or tenant are stored to show that they stay out.
class CloseShiftChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session.setTenant(QStringLiteral("t1"));
        m_session.setCashier({.branchIds = {QStringLiteral("b1")},
                              .cashierId = QStringLiteral("u1"),
                              .cashierName = QStringLiteral("Mona"),
                              .permissions = {},
                              .roleId = QStringLiteral("cashier"),
                              .tenantId = QStringLiteral("t1")});
        m_session.selectBranch(QStringLiteral("b1"), QStringLiteral("Downtown"));
    }

    // The cashier and the shift are deliberately not the session's own: a count that filtered by
    // either would miss these orders.
    void storeOrder(const char* id, const QString& status, const char* branch = "b1", const char* tenant = "t1")
    {
        OrderRow order;
        order.id = QString::fromLatin1(id);
        order.tenantId = QString::fromLatin1(tenant);
        order.branchId = QString::fromLatin1(branch);
        order.status = status;
        order.cashierId = QStringLiteral("someone");
        order.shiftId = QStringLiteral("another-shift");
        order.paymentsJson = QStringLiteral("[]");
        m_db.run([order](Sql& sql) { sql.upsert(order); });
    }
    // The tenant is fixed here, so only the status and the branch vary between tables.
    void storeTable(const char* id, const char* status, const char* branch = "b1")
    {
        TableRow table;
        table.id = QString::fromLatin1(id);
        table.tenantId = QStringLiteral("t1");
        table.branchId = QString::fromLatin1(branch);
        table.label = table.id;
        table.status = QString::fromLatin1(status);
        m_db.run([table](Sql& sql) { sql.upsert(table); });
    }

    test::TempDatabase m_db;
    test::FakeClock m_clock;
    TablesRepository m_tables{m_db.db, m_clock, nullptr};
    PosSessionNotifier m_session;
    // Constructed from the database, the tables and the session, so it has to stay declared after
    // them.
    CloseShiftChecks m_checks{m_db.db, m_tables, m_session};
    Lifetime m_owner;
};

TEST_F(CloseShiftChecksTest, OpenOrdersOfTheBranchWhateverTheirShiftOrCashier)
{
    EXPECT_EQ(test::await(m_checks.countOpenOrders()), 0) << "an empty till";
    // The orders pile up in one database and the count is checked after each, so a wrong case is
    // named by its id. The expected count climbs to 3 over the first three cases and must then
    // stay there.
    const struct {
        const char* id;
        const QString& status;
        const char* branch;
        const char* tenant;
        bool counted;
    } cases[] = {
        {"open", OrderStatus::open, "b1", "t1", true},
        {"fired", OrderStatus::sentToKitchen, "b1", "t1", true},
        {"ready", OrderStatus::ready, "b1", "t1", true},
        {"paid", OrderStatus::paid, "b1", "t1", false},
        {"on account", OrderStatus::onAccount, "b1", "t1", false},
        {"voided", OrderStatus::voided, "b1", "t1", false},
        {"pending", OrderStatus::pending, "b1", "t1", false},
        {"another branch", OrderStatus::open, "b2", "t1", false},
        {"another tenant", OrderStatus::open, "b1", "t2", false},
    };
    std::int64_t expected = 0;
    for (const auto& c : cases) {
        storeOrder(c.id, c.status, c.branch, c.tenant);
        expected += c.counted ? 1 : 0;
        EXPECT_EQ(test::await(m_checks.countOpenOrders()), expected) << c.id;
    }
}

TEST_F(CloseShiftChecksTest, TablesHoldingGuestsOfTheBranch)
{
    EXPECT_EQ(test::await(m_checks.countBusyTables(m_owner)), 0) << "no tables";
    // `busy` speaks of the status alone. The table elsewhere is busy but belongs to b2, so
    // holdsGuests() says yes while the count leaves it out, and the expected count ends at 2.
    const struct {
        const char* id;
        const char* status;
        const char* branch;
        bool busy;
    } cases[] = {
        {"occupied", "occupied", "b1", true},  {"bill", "bill_requested", "b1", true},
        {"free", "free", "b1", false},         {"reserved", "reserved", "b1", false},
        {"cleaning", "cleaning", "b1", false}, {"elsewhere", "occupied", "b2", true},
    };
    std::int64_t expected = 0;
    for (const auto& c : cases) {
        storeTable(c.id, c.status, c.branch);
        TableRow row;
        row.status = QString::fromLatin1(c.status);
        EXPECT_EQ(CloseShiftChecks::holdsGuests(row), c.busy) << c.id;
        // Both conditions are needed, as holdsGuests() is given a row without a branch and cannot
        // judge that part.
        expected += c.busy && QLatin1String(c.branch) == QLatin1String("b1") ? 1 : 0;
        EXPECT_EQ(test::await(m_checks.countBusyTables(m_owner)), expected) << c.id;
    }
}

TEST_F(CloseShiftChecksTest, AnOwnerThatEndedCountsNoTables)
{
    storeTable("t1", "occupied");
    // The stored table would count as 1 for a living owner, so the 0 below comes from the owner
    // having ended. The count still completes, so a caller waiting for it is not left hanging.
    m_owner.end();
    EXPECT_EQ(test::await(m_checks.countBusyTables(m_owner)), 0);
}

TEST_F(CloseShiftChecksTest, OpenOrdersThatCannotBeCountedFail)
{
    // With the table gone the query cannot run. The error has to reach the caller, because a 0
    // would read as "no open orders".
    m_db.run([](Sql& sql) { sql.execute("DROP TABLE \"orders\""); });
    EXPECT_THROW(test::await(m_checks.countOpenOrders()), std::exception);
}

}  // namespace
}  // namespace velbay
