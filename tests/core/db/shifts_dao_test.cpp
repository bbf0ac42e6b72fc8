/*
 * Checks the storage of cashier shifts and of the cash movements that belong to them, each test on
 * its own temporary database. Rows are made by two small builders with fixed values, written
 * through the DAOs inside t.run, and compared whole or by id. The cases cover refused inserts, how
 * an upsert treats empty fields, which shift counts as active, and a watched query that has to
 * follow the writes.
 */
#include "core/db/daos/shifts_dao.h"
#include "core/db/daos/cash_movements_dao.h"
#include "db_test_rows.h"
#include "support/temp_database.h"

#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velbay {
namespace {

using test::Emissions;
using test::idsOf;
using test::TempDatabase;

// An open shift with the closing time and closing cash left empty. The parameters are the fields
// by which lookups tell shifts apart, so a test can change one of them at a time.
ShiftRow openShift(const QString& id, const QString& branch = "b1", const QString& cashier = "c1",
                   const QString& tenant = "t1")
{
    ShiftRow row;
    row.id = id;
    row.tenantId = tenant;
    row.branchId = branch;
    row.cashierId = cashier;
    row.openedAtUtcMs = 1000;
    row.openingCashPiastres = 50000;
    row.status = "open";
    row.updatedAtUtcMs = 1000;
    return row;
}

// An expense of tenant t1 without note or category. Only the id, the shift and the time vary, as
// these decide what a listing returns and in which order.
CashMovementRow movement(const QString& id, const QString& shift, std::int64_t createdAt)
{
    CashMovementRow row;
    row.id = id;
    row.tenantId = "t1";
    row.branchId = "b1";
    row.shiftId = shift;
    row.cashierId = "c1";
    row.type = "expense";
    row.amountPiastres = 2500;
    row.createdAtUtcMs = createdAt;
    return row;
}

// The insert has to be refused with one error that names all seven missing columns, not just the
// first one found.
TEST(ShiftsTable, RequiredColumnsAreRefusedWhenMissing)
{
    TempDatabase t;
    try {
        t.run([](Sql& sql) { sql.insert(Partial<ShiftRow>().set(&ShiftRow::id, "s1")); });
        FAIL() << "a shift without its required columns was accepted";
    } catch (const InvalidDataError& e) {
        const std::string message = e.what();
        for (const char* field : {"tenantId", "branchId", "cashierId", "openedAtUtcMs", "openingCashPiastres", "status",
                                  "updatedAtUtcMs"}) {
            EXPECT_NE(message.find(std::string("• ") + field + ": This value was required"), std::string::npos)
                << field;
        }
        // The closing time may be empty, so it must not be reported as missing.
        EXPECT_EQ(message.find("• closedAtUtcMs"), std::string::npos);
    }
}

TEST(ShiftsDao, OpenThenCloseLeavesOneClosedRow)
{
    TempDatabase t;
    ShiftRow closed = openShift("s1");
    closed.status = "closed";
    closed.closedAtUtcMs = 9000;
    closed.closingCashPiastres = 61000;
    closed.updatedAtUtcMs = 9000;
    // Has no closing time or closing cash, unlike the row already stored at that point.
    ShiftRow reopenedAsOpen = openShift("s1");
    reopenedAsOpen.openingCashPiastres = 1;  // every non-null column is written; the null ones are kept
    // The expected row is a mix: closing time 9000 and closing cash 61000 stay from the stored
    // row, while status, opening cash 1 and update time 1000 come from the last upsert.
    ShiftRow expected = closed;
    expected.status = "open";
    expected.openingCashPiastres = 1;
    expected.updatedAtUtcMs = 1000;
    const auto [afterClose, afterNullUpsert] = t.run([=](Sql& sql) {
        ShiftsDao dao(sql);
        dao.upsert(openShift("s1"));
        dao.upsert(closed);
        // Read between the two upserts, without a condition, so the comparison also shows that the
        // second write made no second row.
        auto first = sql.select<ShiftRow>("");
        dao.upsert(reopenedAsOpen);
        return std::pair{first, sql.select<ShiftRow>("")};
    });
    EXPECT_EQ(afterClose, std::vector<ShiftRow>{closed});
    EXPECT_EQ(afterNullUpsert, std::vector<ShiftRow>{expected});
}

TEST(ShiftsDao, ActiveShiftAndOpenShiftsOfACashier)
{
    TempDatabase t;
    ShiftRow closed = openShift("closed");
    closed.status = "closed";
    t.run([closed](Sql& sql) {
        ShiftsDao dao(sql);
        // Each of the other four rows differs from "here" in one respect: branch, cashier, tenant
        // or status. A lookup that forgot one of these conditions would return a wrong row.
        for (const auto& row :
             {openShift("here"), openShift("other-branch", "b2"), openShift("other-cashier", "b1", "c2"),
              openShift("other-tenant", "b1", "c1", "t2"), closed}) {
            dao.upsert(row);
        }
    });
    using Ids = std::vector<QString>;
    // Each case turns its result into ids so that they all share one type. In the case without a
    // shift, any row found becomes "?", which differs from the expected empty list.
    const std::vector<std::tuple<const char*, std::function<Ids(ShiftsDao&)>, Ids>> cases{
        {"active shift of tenant, cashier and branch",
         [](ShiftsDao& d) { return idsOf(std::vector<ShiftRow>{*d.findActive("t1", "c1", "b1")}); },
         {"here"}},
        {"no active shift in a branch without one",
         [](ShiftsDao& d) { return d.findActive("t1", "c2", "b2") ? Ids{"?"} : Ids{}; },
         {}},
        {"open shifts of the cashier in every branch",
         [](ShiftsDao& d) {
             // Sorted here because this case is about which shifts are found, not about their
             // order.
             auto ids = idsOf(d.listOpenForCashier("t1", "c1"));
             std::sort(ids.begin(), ids.end());
             return ids;
         },
         {"here", "other-branch"}},
    };
    for (const auto& [what, query, expected] : cases) {
        EXPECT_EQ(t.run([query = query](Sql& sql) {
            ShiftsDao dao(sql);
            return query(dao);
        }),
                  expected)
            << what;
    }
}

// The watch first reports that there is no shift, then the opened one, then none again. Each write
// waits for the emission before it, as otherwise two changes could arrive as one and the count
// would not be reached.
TEST(ShiftsDao, WatchActiveFollowsOpeningAndClosing)
{
    TempDatabase t;
    auto active = ShiftsDao::watchActive(t.db, "t1", "c1", "b1");
    Emissions<std::optional<ShiftRow>> emits(*active);
    ASSERT_TRUE(emits.waitFor(1));
    EXPECT_FALSE(emits.last());
    t.run([](Sql& sql) { ShiftsDao(sql).upsert(openShift("s1")); });
    ASSERT_TRUE(emits.waitFor(2));
    EXPECT_EQ(emits.last(), openShift("s1"));
    ShiftRow closed = openShift("s1");
    closed.status = "closed";
    t.run([closed](Sql& sql) { ShiftsDao(sql).upsert(closed); });
    ASSERT_TRUE(emits.waitFor(3));
    EXPECT_FALSE(emits.last());
}

TEST(CashMovementsDao, ListForShiftNewestFirstWhateverTheTenant)
{
    TempDatabase t;
    CashMovementRow paidIn = movement("m2", "s1", 3000);
    paidIn.type = "paid_in";
    paidIn.note = "float top-up";
    CashMovementRow foreign = movement("m3", "s1", 2000);
    foreign.tenantId = "t2";
    // The movements are stored in an order that differs from the expected one, which goes by time:
    // 3000, 2000, 1000. The row of tenant t2 is included because the shift alone decides; m4
    // belongs to another shift and stays out.
    const auto [rows, none] = t.run([=](Sql& sql) {
        CashMovementsDao dao(sql);
        dao.insertRow(movement("m1", "s1", 1000));
        dao.insertRow(paidIn);
        dao.insertRow(foreign);
        dao.insertRow(movement("m4", "s2", 4000));
        return std::pair{dao.listForShift("s1"), dao.listForShift("s9")};
    });
    EXPECT_EQ(idsOf(rows), (std::vector<QString>{"m2", "m3", "m1"}));
    EXPECT_EQ(rows.front(), paidIn);
    EXPECT_FALSE(rows.back().categoryId.has_value());  // an expense without a category stores NULL
    EXPECT_TRUE(none.empty());
    // insertRow does not replace: a second row with the id m1 breaks the primary key, and the
    // exception reaches the caller through t.run.
    EXPECT_THROW(t.run([](Sql& sql) { CashMovementsDao(sql).insertRow(movement("m1", "s1", 5)); }), SQLite::Exception);
}

}  // namespace
}  // namespace velbay
