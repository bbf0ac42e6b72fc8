// Discarding a parked cart on a real database file.
#include "features/cart/held_cart_discard.h"

#include "core/db/daos/held_carts_dao.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// The id doubles as the label, and every row shares one tenant, branch and cashier, so carts built
// here differ in nothing but those two fields.
HeldCartRow parkedCart(const char* id)
{
    return HeldCartRow{.id = QString::fromLatin1(id),
                       .tenantId = QStringLiteral("t1"),
                       .branchId = QStringLiteral("br1"),
                       .cashierId = QStringLiteral("u_cashier"),
                       .label = QString::fromLatin1(id),
                       .cartJson = QStringLiteral("{}"),
                       .status = HeldCartStatus::held,
                       .createdAtUtcMs = 1};
}

// Each row parks two carts, discards one id and then reads both carts back, so the reported
// outcome is checked against what the table really holds.
TEST(HeldCartDiscardTest, TheCartGoesOrStaysWhenTheDatabaseRefuses)
{
    using Kind = HeldCartDiscardOutcome::Kind;
    const struct {
        const char* what;
        // "gone" matches neither inserted cart, yet the expected outcome is still discarded: an
        // absent cart counts as success.
        const char* id;
        bool refused;  // the database refuses every delete of a held cart
        Kind kind;
        bool windowStays;
    } cases[] = {
        {"a parked cart", "window", false, Kind::discarded, false},
        {"an id nobody holds", "gone", false, Kind::discarded, true},
        {"a database that refuses", "window", true, Kind::failed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Created inside the loop so that a deletion or the trigger from one row can't affect the
        // next.
        test::TempDatabase db;
        db.run(&HeldCartsDao::insert, parkedCart("window"));
        db.run(&HeldCartsDao::insert, parkedCart("tbl_t4"));
        // SQLite fires this trigger per deleted row, so the refusal only shows with an id that
        // exists, here "window"; ABORT undoes the statement and the cart stays.
        if (c.refused) {
            db.run([](Sql& sql) {
                sql.execute(
                    "CREATE TRIGGER held_discard_refusal BEFORE DELETE ON held_carts "
                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
            });
        }
        HeldCartDiscardService discards(db.db);

        EXPECT_EQ(test::await(discards.discard(QString::fromLatin1(c.id))).kind, c.kind);
        EXPECT_EQ(db.run(&HeldCartsDao::findById, QStringLiteral("window")).has_value(), c.windowStays);
        EXPECT_TRUE(db.run(&HeldCartsDao::findById, QStringLiteral("tbl_t4"))) << "other carts stay";
    }
}

}  // namespace
}  // namespace velbay
