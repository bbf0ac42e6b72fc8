/*
 * Fills orders, cash_movements and refunds with rows computed from loop counters, so that each run
 * holds the same data and expected sums can be worked out by hand. busyShiftId ties the rows of
 * the three tables to their shift. All inserts share one transaction, which spares a disk sync per
 * row.
 */
#pragma once

// A busy till's database for the close-shift benchmarks: 100,000 orders over 50 shifts of 2,000 (each with its
// tender list; one in three split between cash and card, one in forty still in the kitchen), 40 cash movements
// and 20 refunds a shift. Rows go in through plain prepared statements: filling is not what is measured.
#include "core/db/sql.h"

#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdint>
#include <string>

namespace velbay::bench {

// Shifts count from 0, so this must stay above 37 for kBusyShift to have rows.
inline constexpr int shiftCount = 50;
inline constexpr int ordersPerShift = 2'000;  // 100,000 orders
inline constexpr int movementsPerShift = 40;
inline constexpr int refundsPerShift = 20;
// The shift the benchmarks close: tenant "t1", branch "b1", cashier "c1".
inline const QString kBusyShift = QStringLiteral("shift-37");

inline std::string busyShiftId(int shift)
{
    return "shift-" + std::to_string(shift);
}

// Ids come from the counters alone, so a second call on the same database would insert the same
// ids again.
inline void fillBusyShifts(Sql& sql)
{
    SQLite::Database& db = sql.database();
    SQLite::Transaction transaction(db);
    SQLite::Statement order(db, R"(INSERT INTO "orders" ("id", "tenant_id", "branch_id", "status", "total_piastres",
        "payment_method", "cashier_id", "shift_id", "sync_status", "payments_json", "created_at_utc_ms",
        "updated_at_utc_ms") VALUES (?, 't1', 'b1', ?, ?, ?, 'c1', ?, 'synced', ?, ?, ?))");
    SQLite::Statement movement(db, R"(INSERT INTO "cash_movements" ("id", "tenant_id", "branch_id", "shift_id",
        "cashier_id", "type", "amount_piastres", "created_at_utc_ms") VALUES (?, 't1', 'b1', ?, 'c1', ?, ?, ?))");
    SQLite::Statement refund(db, R"(INSERT INTO "refunds" ("id", "tenant_id", "branch_id", "order_id", "shift_id",
        "cashier_id", "amount_piastres", "method", "cash_like", "by_user_id", "created_at_utc_ms")
        VALUES (?, 't1', 'b1', ?, ?, 'c1', 500, ?, ?, 'c1', ?))");
    for (int shift = 0; shift < shiftCount; ++shift) {
        for (int n = 0; n < ordersPerShift; ++n) {
            const std::string id = "o-" + std::to_string(shift) + "-" + std::to_string(n);
            // Runs from 5,000 to 5,699, so the card part of a split, the total less 3,000, is at
            // least 2,000.
            const int total = 5'000 + n % 700;
            const bool split = n % 3 == 0;
            // Tenders less change equal the total. Order 3 (5,003) splits into 3,000 cash and
            // 2,003 card; order 1 (5,001) takes 5,501 cash and gives 500 back.
            const std::string payments =
                split ? R"([{"method":"cash","amount_piastres":3000,"change_piastres":0,"cashLike":true},)"
                        R"({"method":"card","amount_piastres":)" +
                            std::to_string(total - 3'000) + R"(,"change_piastres":0,"cashLike":false}])"
                      : R"([{"method":"cash","amount_piastres":)" + std::to_string(total + 500) +
                            R"(,"change_piastres":500,"cashLike":true}])";
            order.bind(1, id);
            order.bind(2, n % 40 == 0 ? "sent_to_kitchen" : "paid");
            order.bind(3, total);
            order.bind(4, split ? "split" : "cash");
            order.bind(5, busyShiftId(shift));
            order.bind(6, payments);
            // Shifts start a day apart with an order every 20 seconds; the last comes about 11
            // hours in, before the next shift starts. The LL matters: from shift 25 on, the
            // product no longer fits 32 bits.
            order.bind(7, static_cast<std::int64_t>(1'700'000'000'000 + shift * 86'400'000LL + n * 20'000));
            order.bind(8, static_cast<std::int64_t>(1'700'000'000'000 + shift * 86'400'000LL + n * 20'000));
            order.exec();
            // SQLite refuses new values on a stepped statement until it is reset.
            order.reset();
        }
        for (int m = 0; m < movementsPerShift; ++m) {
            movement.bind(1, "m-" + std::to_string(shift) + "-" + std::to_string(m));
            movement.bind(2, busyShiftId(shift));
            // Amounts are positive for both types, so the type carries the direction: a shift has
            // 20,380 paid in and 20,400 in expenses.
            movement.bind(3, m % 2 == 0 ? "paid_in" : "expense");
            movement.bind(4, 1'000 + m);
            // The shift is not in this time, so movements of different shifts share times and only
            // shift_id separates them.
            movement.bind(5, static_cast<std::int64_t>(1'700'000'000'000 + m));
            movement.exec();
            movement.reset();
        }
        for (int r = 0; r < refundsPerShift; ++r) {
            refund.bind(1, "r-" + std::to_string(shift) + "-" + std::to_string(r));
            // Refers to one of the shift's first 20 orders, which exist as long as refundsPerShift
            // does not exceed ordersPerShift.
            refund.bind(2, "o-" + std::to_string(shift) + "-" + std::to_string(r));
            refund.bind(3, busyShiftId(shift));
            refund.bind(4, r % 2 == 0 ? "cash" : "card");
            refund.bind(5, r % 2 == 0 ? 1 : 0);
            refund.bind(6, static_cast<std::int64_t>(1'700'000'000'000 + r));
            refund.exec();
            refund.reset();
        }
    }
    // Without this the transaction's destructor rolls every row back, as it does when an insert
    // throws.
    transaction.commit();
}

}  // namespace velbay::bench
