// The four finance functions of the local back end, called the way the till calls them, against the demo
// seed: who may call them, what they refuse, and what they leave in the documents.
#include "support/local_backend_fixture.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/functions_client.h"
#include "local-backend/caller_permissions.h"

#include <gtest/gtest.h>

namespace velbay::test {
namespace {

using Json = nlohmann::ordered_json;
using cloud::DocumentPath;
using cloud::DocumentSnapshot;

const QString kCashierPin = QStringLiteral("222222");      // holds the four finance permissions
const QString kStorekeeperPin = QStringLiteral("555555");  // holds none of them

// Gives a success and a refusal the same shape, so a test can compare httpStatus and status
// without catching anything. A refusal carries the error's own HTTP status, status text and
// message, and a null result.
struct Answer {
    int httpStatus = 200;
    QString status;  // "" for a success
    QString message;
    // Null for a refusal, and also for a success whose body has no "result". Json::value() throws
    // on anything that is not an object, so assert httpStatus before reading from it.
    Json result;
};

// Writes go through call(), as a signed-in user whose permissions count. Reads go through
// adminStore(), so a test can inspect documents whatever the caller may see. The exact entry
// counts in the tests rely on shift s1 having no ledger entries, expenses or stock movements when
// a test starts.
class FinanceFunctionsTest : public LocalBackendTest {
protected:
    // Calls `name` as the user of `pin`, with that user's ID token as the till sends it.
    Answer call(const QString& pin, const QString& name, const Json& data)
    {
        // Signs in on the first call for a PIN and reuses that user afterwards. Signing in for
        // each call would add entries to the back end's call log and break the count that the
        // refusal test expects. The reference points into m_users, not at a temporary.
        SignedInUser& user =
            m_users.contains(pin) ? m_users[pin] : (m_users[pin] = signIn(QStringLiteral("demo"), pin));
        // The client gets a raw pointer to the user's auth, which stays owned by the entry in
        // m_users and so outlives this call.
        cloud::FunctionsClient functions(settings(), &network(), user.auth.get());
        try {
            // A refusal arrives as a thrown FunctionsError and becomes an Answer below. Any other
            // exception type passes through and fails the test, so it can't be mistaken for a
            // refusal.
            const Json body = await(functions.call(name, data));
            return {200, {}, {}, body.value("result", Json())};
        } catch (const cloud::FunctionsError& error) {
            return {error.httpStatus(), error.status(), error.message(), nullptr};
        }
    }

    // Takes a path relative to the demo tenant, such as inventory/br_downtown_ii_milk. Check
    // exists on the snapshot where the document's presence is itself what is being tested.
    DocumentSnapshot document(const QString& path)
    {
        return await(adminStore().get(DocumentPath::parse(QStringLiteral("tenants/demo/") + path)));
    }

    // Finds the documents of a tenant collection by one text field. The tests don't rely on the
    // order of the result: they look at ids, sum the amounts or check what the entries have in
    // common.
    QList<DocumentSnapshot> query(const QString& collection, const QString& field, const QString& value)
    {
        const cloud::Query byField =
            cloud::Query{cloud::CollectionPath::parse(QStringLiteral("tenants/demo/") + collection), {}, std::nullopt}
                .where(field, value);
        return await(adminStore().query(byField));
    }

    // Top-ups and deliveries both land in finance_ledger, so this returns the two kinds together
    // and a test has to tell them apart by "kind".
    QList<DocumentSnapshot> ledgerOf(const QString& shiftId)
    {
        return query(QStringLiteral("finance_ledger"), QStringLiteral("shiftId"), shiftId);
    }

    // Returns a placeholder for a missing field and another for a field that isn't text, so a
    // failed comparison prints which of the two happened instead of dereferencing a null pointer.
    static QString text(const DocumentSnapshot& document, const char* key)
    {
        const cloud::Value* value = document.field(QString::fromLatin1(key));
        return value != nullptr ? value->stringValue().value_or(QStringLiteral("<not a text>"))
                                : QStringLiteral("<absent>");
    }

private:
    // Keyed by PIN. References to the elements of a std::map stay valid when others are inserted,
    // so a later sign-in doesn't disturb a user already in use.
    std::map<QString, SignedInUser> m_users;
};

// The amount is Json rather than an integer so that a case can send a value of the wrong type,
// such as 50.5, exactly as written.
Json topUp(const char* treasuryId, Json amount)
{
    return {{"branchId", "br_downtown"},
            {"shiftId", "s1"},
            {"treasuryId", treasuryId},
            {"amountPiastres", std::move(amount)},
            {"byName", "Demo Cashier"}};
}

// Quantity and cost are passed as Json to keep their number type: 1.0 goes out as a real and 4500
// as an integer. The branch is br_downtown unless the test overwrites it.
Json purchase(const char* itemId, Json qty, Json cost)
{
    return {{"branchId", "br_downtown"},       {"shiftId", "s1"},
            {"inventoryItemId", itemId},       {"qty", std::move(qty)},
            {"costPiastres", std::move(cost)}, {"sourceKind", "drawer"},
            {"byName", "Demo Cashier"}};
}

Json expenseItem(const char* categoryId, const char* name)
{
    return {{"categoryId", categoryId}, {"name", name}, {"byName", "Demo Cashier"}};
}

// The list is any Json, so a case can send a plain text where an array is expected.
Json deliveries(Json list)
{
    return {
        {"shiftId", "s1"}, {"branchId", "br_downtown"}, {"deliveries", std::move(list)}, {"byName", "Demo Cashier"}};
}

// Kind and target are independent, which lets a case pair "custody" with the id of a treasury.
Json delivery(const char* kind, const char* targetId, Json amount)
{
    return {{"kind", kind}, {"targetId", targetId}, {"amountPiastres", std::move(amount)}};
}

TEST(FinanceFunctionsPermissions, WildcardsGrantTheKeysBelowThem)
{
    struct Case {
        QStringList held;
        bool granted;
    };
    // A wildcard counts only as a whole last segment: "finance.*" covers
    // finance.deliveries.create, while "fin*" covers nothing here. Holding a parent key without
    // the star, or a longer key below the wanted one, doesn't grant it either.
    const Case cases[] = {
        {{QStringLiteral("*")}, true},
        {{QStringLiteral("finance.deliveries.create")}, true},
        {{QStringLiteral("finance.*")}, true},
        {{QStringLiteral("finance.deliveries.*")}, true},
        {{QStringLiteral("finance.deliveries")}, false},
        {{QStringLiteral("finance.deliveries.create.more")}, false},
        {{QStringLiteral("fin*")}, false},
        {{QStringLiteral("inventory.*"), QStringLiteral("pos.access")}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backend::holdsPermission(c.held, QStringLiteral("finance.deliveries.create")), c.granted)
            << c.held.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(FinanceFunctionsTest, EachFunctionRefusesTheUnpermittedTheUnknownTargetAndTheBadAmount)
{
    struct Case {
        const char* name;
        QString pin;
        QString function;
        Json data;
        int httpStatus;
        QString status;
    };
    const QString topUpFn = QStringLiteral("recordDrawerTopUp");
    const QString purchaseFn = QStringLiteral("recordPurchase");
    const QString itemFn = QStringLiteral("createExpenseItem");
    const QString deliveriesFn = QStringLiteral("recordShiftDeliveries");
    const QString denied = QStringLiteral("permission-denied");
    const QString notFound = QStringLiteral("not-found");
    const QString invalid = QStringLiteral("invalid-argument");
    // The unknown custody case puts a valid treasury delivery first and then names tr_main as a
    // custody. Together with the empty ledger checked below, it shows that one bad entry stops the
    // whole list, including the good entry before it. A deleted treasury answers like one that
    // doesn't exist.
    const Case cases[] = {
        {"top-up without the permission", kStorekeeperPin, topUpFn, topUp("tr_main", 5000), 403, denied},
        {"top-up from an unknown treasury", kCashierPin, topUpFn, topUp("tr_nowhere", 5000), 404, notFound},
        {"top-up from a deleted treasury", kCashierPin, topUpFn, topUp("tr_old", 5000), 404, notFound},
        {"top-up of nothing", kCashierPin, topUpFn, topUp("tr_main", 0), 400, invalid},
        {"top-up of a real amount", kCashierPin, topUpFn, topUp("tr_main", 50.5), 400, invalid},
        {"purchase without the permission", kStorekeeperPin, purchaseFn, purchase("ii_milk", 1.0, 4500), 403, denied},
        {"purchase of an unknown item", kCashierPin, purchaseFn, purchase("ii_nothing", 1.0, 4500), 404, notFound},
        {"purchase of no quantity", kCashierPin, purchaseFn, purchase("ii_milk", 0.0, 4500), 400, invalid},
        {"purchase at a negative cost", kCashierPin, purchaseFn, purchase("ii_milk", 1.0, -1), 400, invalid},
        {"purchase of 1e308", kCashierPin, purchaseFn, purchase("ii_milk", 1e308, 4500), 400, invalid},
        {"purchase of more than 1e9", kCashierPin, purchaseFn, purchase("ii_milk", 1.0e9 + 1, 4500), 400, invalid},
        {"item without the permission", kStorekeeperPin, itemFn, expenseItem("ec_supplies", "Ice"), 403, denied},
        {"item of an unknown category", kCashierPin, itemFn, expenseItem("ec_nothing", "Ice"), 404, notFound},
        {"item with a blank name", kCashierPin, itemFn, expenseItem("ec_supplies", "   "), 400, invalid},
        {"deliveries without the permission", kStorekeeperPin, deliveriesFn,
         deliveries({delivery("treasury", "tr_main", 1000)}), 403, denied},
        {"delivery to an unknown custody", kCashierPin, deliveriesFn,
         deliveries({delivery("treasury", "tr_main", 1000), delivery("custody", "tr_main", 1000)}), 404, notFound},
        {"delivery of a negative amount", kCashierPin, deliveriesFn, deliveries({delivery("custody", "cu_driver", -1)}),
         400, invalid},
        {"delivery to a target of no kind", kCashierPin, deliveriesFn, deliveries({delivery("safe", "tr_main", 1)}),
         400, invalid},
        {"deliveries that are no list", kCashierPin, deliveriesFn, deliveries("tr_main"), 400, invalid},
    };
    // The checks are EXPECTs so that a failing row doesn't stop the rest; the log count below
    // needs all rows to have been called.
    for (const Case& c : cases) {
        const Answer answer = call(c.pin, c.function, c.data);
        EXPECT_EQ(answer.httpStatus, c.httpStatus) << c.name << ": " << answer.message.toStdString();
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_FALSE(answer.message.isEmpty()) << c.name;
    }
    // Nothing refused left a trace.
    EXPECT_TRUE(ledgerOf(QStringLiteral("s1")).isEmpty());
    EXPECT_TRUE(query(QStringLiteral("expenses"), QStringLiteral("shiftId"), QStringLiteral("s1")).isEmpty());
    // 10.0 is the stock before any purchase, so a refused purchase that still added its quantity
    // would show here.
    EXPECT_EQ(document(QStringLiteral("inventory/br_downtown_ii_milk")).field(QStringLiteral("onHand"))->doubleValue(),
              10.0);

    // Every call is in the back end's log, refusals with their HTTP status.
    const Json calls = admin("GET", QStringLiteral("calls"))["calls"];
    // 19 rows and one sign-in for each of the two PINs make 21 entries.
    ASSERT_EQ(calls.size(), std::size(cases) + 2);  // and the two sign-ins
    // The last log entry belongs to the last row of the table, the deliveries that are no list. A
    // row added after it has to be matched here and in the status below.
    EXPECT_EQ(calls.back().value("name", ""), "recordShiftDeliveries");
    EXPECT_EQ(calls.back().value("httpStatus", 0), 400);
}

TEST_F(FinanceFunctionsTest, ADrawerTopUpIsOneLedgerEntry)
{
    Json data = topUp("tr_petty", 12'000);  // a treasury without "deletedAt" at all
    data["note"] = "For change";
    const Answer answer = call(kCashierPin, QStringLiteral("recordDrawerTopUp"), data);
    ASSERT_EQ(answer.httpStatus, 200) << answer.message.toStdString();
    EXPECT_EQ(answer.result.value("ok", false), true);

    const auto ledger = ledgerOf(QStringLiteral("s1"));
    ASSERT_EQ(ledger.size(), 1);
    // The id returned to the till is the id of the ledger document itself.
    EXPECT_EQ(ledger[0].id().toStdString(), answer.result.value("entryId", ""));
    EXPECT_EQ(text(ledger[0], "kind"), QStringLiteral("drawer_top_up"));
    EXPECT_EQ(text(ledger[0], "treasuryId"), QStringLiteral("tr_petty"));
    EXPECT_EQ(text(ledger[0], "branchId"), QStringLiteral("br_downtown"));
    EXPECT_EQ(text(ledger[0], "note"), QStringLiteral("For change"));
    EXPECT_EQ(text(ledger[0], "byName"), QStringLiteral("Demo Cashier"));
    // The request carries a byName but no uid, so this value has to come from the caller's
    // sign-in.
    EXPECT_EQ(text(ledger[0], "byUid"), QStringLiteral("u_cashier"));
    EXPECT_EQ(ledger[0].field(QStringLiteral("amountPiastres"))->intValue(), 12'000);
    EXPECT_GT(ledger[0].field(QStringLiteral("at"))->intValue().value_or(0), 0);

    // Without a note the entry holds a null one.
    ASSERT_EQ(call(kCashierPin, QStringLiteral("recordDrawerTopUp"), topUp("tr_main", 1)).httpStatus, 200);
    const auto both = ledgerOf(QStringLiteral("s1"));
    ASSERT_EQ(both.size(), 2);
    // The two entries may come back in either order, so the one without a note is picked by its
    // treasury.
    const auto& plain = text(both[0], "treasuryId") == QLatin1String("tr_main") ? both[0] : both[1];
    EXPECT_TRUE(plain.field(QStringLiteral("note"))->isNull());
}

TEST_F(FinanceFunctionsTest, APurchaseRaisesTheStockAndRecordsItsMovementAndDrawerExpense)
{
    // Coffee beans follow the last purchase's cost; milk keeps its own; the mall has no flour yet.
    ASSERT_EQ(call(kCashierPin, QStringLiteral("recordPurchase"), purchase("ii_coffee_beans", 2.5, 25'001)).httpStatus,
              200);
    ASSERT_EQ(call(kCashierPin, QStringLiteral("recordPurchase"), purchase("ii_milk", 2.0, 9'000)).httpStatus, 200);
    Json flour = purchase("ii_flour", 3.0, 7'500);
    // The purchase moves to another branch but keeps shift s1, so the queries by shift below still
    // find it.
    flour["branchId"] = "br_mall";
    flour["note"] = "Market";
    ASSERT_EQ(call(kCashierPin, QStringLiteral("recordPurchase"), flour).httpStatus, 200);

    const auto beans = document(QStringLiteral("inventory/br_downtown_ii_coffee_beans"));
    // 4.5 on hand before, plus the 2.5 bought. The unchanged minLevel below shows that the update
    // leaves the document's other fields in place.
    EXPECT_EQ(beans.field(QStringLiteral("onHand"))->doubleValue(), 7.0);
    EXPECT_EQ(beans.field(QStringLiteral("minLevel"))->doubleValue(), 2.0);
    EXPECT_EQ(document(QStringLiteral("inventory_items/ii_coffee_beans"))
                  .field(QStringLiteral("costPrice_piastres"))
                  ->intValue(),
              10'000);  // 25,001 / 2.5 = 10,000.4
    EXPECT_EQ(
        document(QStringLiteral("inventory_items/ii_milk")).field(QStringLiteral("costPrice_piastres"))->intValue(),
        4'500);
    // The document id joins branch and item. This one is created by the purchase, so it must also
    // carry the fields that identify it.
    const auto mallFlour = document(QStringLiteral("inventory/br_mall_ii_flour"));
    ASSERT_TRUE(mallFlour.exists);
    EXPECT_EQ(mallFlour.field(QStringLiteral("onHand"))->doubleValue(), 3.0);
    EXPECT_EQ(text(mallFlour, "tenantId"), QStringLiteral("demo"));
    EXPECT_EQ(text(mallFlour, "itemId"), QStringLiteral("ii_flour"));

    const auto movements = query(QStringLiteral("stock_movements"), QStringLiteral("refId"), QStringLiteral("s1"));
    ASSERT_EQ(movements.size(), 3);
    for (const auto& movement : movements) {
        EXPECT_EQ(text(movement, "reason"), QStringLiteral("purchase"));
        EXPECT_EQ(text(movement, "refType"), QStringLiteral("purchase"));
        EXPECT_EQ(text(movement, "userId"), QStringLiteral("u_cashier"));
        EXPECT_TRUE(movement.field(QStringLiteral("delta"))->doubleValue().has_value());  // a real, even when whole
        const bool market = text(movement, "itemId") == QLatin1String("ii_flour");
        // For beans and milk both sides are empty and this passes trivially; the next check is the
        // one that requires their notes to be null.
        EXPECT_EQ(market ? text(movement, "notes") : QString(), market ? QStringLiteral("Market") : QString());
        EXPECT_EQ(movement.field(QStringLiteral("notes"))->isNull(), !market);
    }

    const auto expenses = query(QStringLiteral("expenses"), QStringLiteral("shiftId"), QStringLiteral("s1"));
    ASSERT_EQ(expenses.size(), 3);
    std::int64_t total = 0;
    for (const auto& expense : expenses) {
        EXPECT_EQ(text(expense, "sourceKind"), QStringLiteral("drawer"));
        EXPECT_EQ(text(expense, "sourceId"), QStringLiteral("s1"));
        EXPECT_EQ(text(expense, "customName"), QStringLiteral("Purchase"));
        EXPECT_TRUE(expense.field(QStringLiteral("categoryId"))->isNull());
        // A missing or non-integer amount counts as 0 and so shows up as a wrong total, which
        // should be 41,501.
        total += expense.field(QStringLiteral("amountPiastres"))->intValue().value_or(0);
    }
    EXPECT_EQ(total, 25'001 + 9'000 + 7'500);
}

TEST_F(FinanceFunctionsTest, AnExpenseItemNameIsTakenWhateverItsCaseSpacesOrState)
{
    Json coded = expenseItem("ec_supplies", "Ice Bags");
    coded["code"] = "IC-1";
    const Answer created = call(kCashierPin, QStringLiteral("createExpenseItem"), coded);
    ASSERT_EQ(created.httpStatus, 200) << created.message.toStdString();
    const QString itemId = QString::fromStdString(created.result.value("itemId", ""));
    ASSERT_FALSE(itemId.isEmpty());
    // Items are nested under their category, which is why the same name can exist in two
    // categories.
    const auto item = document(QStringLiteral("config/expenseCategories/items/ec_supplies/expense_items/") + itemId);
    EXPECT_EQ(text(item, "name"), QStringLiteral("Ice Bags"));
    // The lower-case copy is stored beside the name, whose own case is kept as typed.
    EXPECT_EQ(text(item, "nameLower"), QStringLiteral("ice bags"));
    EXPECT_EQ(text(item, "code"), QStringLiteral("IC-1"));
    EXPECT_EQ(item.field(QStringLiteral("active"))->boolValue(), true);

    struct Case {
        const char* category;
        const char* name;
        int httpStatus;
    };
    // "  ice BAGS " matches once its outer spaces and case are ignored. The rows depend on "Ice
    // Bags" having been created above.
    const Case cases[] = {
        {"ec_supplies", "  ice BAGS ", 409},
        {"ec_supplies", "PAPER BAGS", 409},  // the seed's inactive item
        {"ec_utilities", "Ice bags", 200},   // another category
        {"ec_supplies", "Ice  bags", 200},   // inner spaces are part of the name
    };
    for (const Case& c : cases) {
        const Answer answer = call(kCashierPin, QStringLiteral("createExpenseItem"), expenseItem(c.category, c.name));
        EXPECT_EQ(answer.httpStatus, c.httpStatus) << c.name;
        if (c.httpStatus == 409) {
            EXPECT_EQ(answer.status, QStringLiteral("already-exists")) << c.name;
            EXPECT_EQ(answer.message, QStringLiteral("Item already exists.")) << c.name;
        }
    }

    // Without a code the item has none.
    const Answer plain = call(kCashierPin, QStringLiteral("createExpenseItem"), expenseItem("ec_utilities", "Water"));
    const auto water = document(QStringLiteral("config/expenseCategories/items/ec_utilities/expense_items/") +
                                QString::fromStdString(plain.result.value("itemId", "")));
    EXPECT_TRUE(water.exists);
    // A missing code leaves the field out altogether, unlike a top-up's missing note, which is
    // stored as null.
    EXPECT_EQ(water.field(QStringLiteral("code")), nullptr);
}

TEST_F(FinanceFunctionsTest, DeliveriesAreWrittenOnceForARepeatWithinTenMinutes)
{
    // The zero for cu_manager is deliberate: zero is accepted and gets its own entry, whereas a
    // negative amount is refused. Hence three entries, with a total of 150,000 + 20,000 + 0.
    const Json handOver = deliveries({delivery("treasury", "tr_main", 150'000),
                                      delivery("custody", "cu_driver", 20'000), delivery("custody", "cu_manager", 0)});
    ASSERT_EQ(call(kCashierPin, QStringLiteral("recordShiftDeliveries"), handOver).httpStatus, 200);
    auto ledger = ledgerOf(QStringLiteral("s1"));
    ASSERT_EQ(ledger.size(), 3);
    std::int64_t total = 0;
    for (const auto& entry : ledger) {
        EXPECT_EQ(text(entry, "kind"), QStringLiteral("shift_delivery"));
        EXPECT_EQ(text(entry, "targetKind"), text(entry, "targetId").startsWith(QLatin1String("tr_"))
                                                 ? QStringLiteral("treasury")
                                                 : QStringLiteral("custody"));
        EXPECT_EQ(text(entry, "byUid"), QStringLiteral("u_cashier"));
        total += entry.field(QStringLiteral("amountPiastres"))->intValue().value_or(0);
    }
    EXPECT_EQ(total, 170'000);

    struct Step {
        const char* name;
        std::int64_t clockOffsetMs;
        Json data;
        qsizetype entriesAfter;
    };
    // The steps build on one another, so their order matters: the repeat adds nothing (3), a
    // different list for the same shift adds one (4), and the first list, 1 ms past ten minutes,
    // is written again in full (7).
    const Step steps[] = {
        {"the same list again (its answer was lost)", 9 * 60 * 1000, handOver, 3},
        {"another list for the shift", 9 * 60 * 1000, deliveries({delivery("treasury", "tr_petty", 5'000)}), 4},
        {"the first list after ten minutes", 10 * 60 * 1000 + 1, handOver, 7},
    };
    for (const Step& step : steps) {
        setBackendClockOffsetMs(step.clockOffsetMs);
        // A suppressed repeat still answers 200, so a till that lost the first answer sees a
        // success; only the entry count tells the two apart.
        EXPECT_EQ(call(kCashierPin, QStringLiteral("recordShiftDeliveries"), step.data).httpStatus, 200) << step.name;
        EXPECT_EQ(ledgerOf(QStringLiteral("s1")).size(), step.entriesAfter) << step.name;
    }
}

}  // namespace
}  // namespace velbay::test
