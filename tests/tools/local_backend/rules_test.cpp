// The security rules (cloud/firestore.rules) as the Firestore emulator enforces them on a till user.
#include "support/local_backend_fixture.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/utils/datetime.h"

#include <gtest/gtest.h>

namespace velbay::test {
namespace {

using cloud::DocumentPath;
using cloud::Map;
using cloud::Null;
using cloud::Value;

// Takes text known only at run time, such as the statuses in a case table, which QStringLiteral
// cannot do.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Adds the two helpers the case tables rely on: one turns a write into a comparable error code,
// the other builds paths inside the demo tenant.
class RulesTest : public LocalBackendTest {
protected:
    // "" when the write goes through, else the error code.
    template <class T>
    static QString outcome(QCoro::Task<T>&& write)
    {
        // An error inside the task is thrown again when the task is awaited, so the await has to
        // be inside the try. Exceptions other than CloudError pass through and fail the test.
        try {
            await(std::move(write));
            // An empty string compares equal to the QString() that the loops expect for an allowed
            // write.
            return {};
        } catch (const cloud::CloudError& error) {
            // The code is returned instead of a bare yes or no, so a write that fails for some
            // other reason than the rules is not counted as a refusal.
            return error.code();
        }
    }

    // Takes a path relative to the tenant: "orders/o_new" becomes "tenants/demo/orders/o_new".
    // Documents outside the tenant need DocumentPath::parse directly.
    static DocumentPath demo(const char* path)
    {
        return DocumentPath::parse(QStringLiteral("tenants/demo/") + s(path));
    }
};

// One write by the signed-in user and whether the rules let it through. The loops expect an empty
// code for an allowed row and exactly "permission-denied" for a refused one.
struct WriteCase {
    const char* name;
    const char* path;  // under tenants/demo
    // The difference matters to the rules: a set drops stored fields that data leaves out, while a
    // merge keeps them. Leaving out orderNumber thus removes the number with a set and leaves it
    // alone with a merge.
    bool replace;      // set instead of merge
    Map data;
    bool allowed;
};

// Runs a table of writes as one cashier, most of them in pairs where a small change in the data or
// in the stored document turns an allowed write into a refused one.
TEST_F(RulesTest, ATillWritesOnlyTheShapesItProduces)
{
    // Documents a till finds already there: a numbered order, a closed shift.
    admin("PUT", QStringLiteral("docs/tenants/demo/orders/o_numbered"),
          {{"branchId", "br_downtown"}, {"orderNumber", 12}});
    // Stored as closed from the start, so the rows can write "closed" again, which passes, and
    // "open", which must not.
    admin("PUT", QStringLiteral("docs/tenants/demo/shifts/s_closed"),
          {{"status", "closed"}, {"cashierId", "u_cashier"}});
    // Signed in on the till "d1".
    const auto cashier = signIn(s("demo"), s("222222"), s("d1"));
    // Read once, so all rows of the table carry the same time.
    const std::int64_t now = nowMs();

    // What is stored decides many rows. With 12 in o_numbered, sending 12 again passes, while 13
    // and null are refused; for an order that does not exist yet, null passes and 7 is refused.
    // Allowed rows really change the documents, so a later row on the same path sees their result.
    const WriteCase cases[] = {
        {"device heartbeat",
         "devices/d1",
         false,
         {{s("name"), s("POS 1")}, {s("branchId"), s("br_downtown")}, {s("lastSeenAt"), now}},
         true},
        {"device with a foreign field", "devices/d1", false, {{s("name"), s("POS 1")}, {s("owner"), s("me")}}, false},
        {"menu price", "products/p_shawarma", false, {{s("price_piastres"), 1}}, false},
        {"own role", "users/u_cashier", false, {{s("roleId"), s("manager")}}, false},
        {"new order", "orders/o_new", true, {{s("branchId"), s("br_downtown")}, {s("orderNumber"), Null{}}}, true},
        {"new order choosing its number",
         "orders/o_chosen",
         true,
         {{s("branchId"), s("br_downtown")}, {s("orderNumber"), 7}},
         false},
        {"echo of the server's number",
         "orders/o_numbered",
         false,
         {{s("orderNumber"), 12}, {s("updatedAt"), now}},
         true},
        {"another number", "orders/o_numbered", false, {{s("orderNumber"), 13}}, false},
        {"partial form nulls the number", "orders/o_numbered", false, {{s("orderNumber"), Null{}}}, false},
        {"accept a pending call-centre order",
         "incoming_orders/io_seed_1",
         false,
         {{s("status"), s("accepted")}, {s("acceptedAt"), now}},
         true},
        {"accept an accepted one",
         "incoming_orders/io_seed_2",
         false,
         {{s("status"), s("accepted")}, {s("acceptedAt"), now}},
         false},
        {"mark printed", "incoming_orders/io_seed_3", false, {{s("printed"), true}, {s("printedAt"), now}}, true},
        {"change its total", "incoming_orders/io_seed_3", false, {{s("total_piastres"), 1}}, false},
        {"invent a call-centre order", "incoming_orders/io_new", true, {{s("status"), s("pending")}}, false},
        {"captain call", "captain_calls/c1", true, {{s("status"), s("open")}, {s("tableId"), s("t1")}}, true},
        {"captain call not open", "captain_calls/c2", true, {{s("status"), s("done")}}, false},
        {"stock level", "inventory/br_downtown_ii_milk", false, {{s("onHand"), 3.5}, {s("updatedAt"), now}}, true},
        {"minimum level", "inventory/br_downtown_ii_milk", false, {{s("minLevel"), 1.0}}, false},
        {"kitchen stations without the permission",
         "config/kitchen_stations/branches/br_downtown",
         true,
         {{s("stations"), cloud::Array{}}},
         false},
        {"printers without the permission",
         "config/printers/branches/br_downtown",
         true,
         {{s("printers"), cloud::Array{}}},
         false},
        {"receipt settings", "config/receipt", false, {{s("footer"), s("x")}}, false},
        {"expense item",
         "config/expenseCategories/items/ec_supplies/expense_items/ei_new",
         true,
         {{s("name"), s("Ice")}, {s("nameLower"), s("ice")}, {s("active"), true}},
         false},
        {"finance ledger entry",
         "finance_ledger/f1",
         true,
         {{s("kind"), s("drawer_top_up")}, {s("amountPiastres"), 100}},
         false},
        {"close a shift", "shifts/s_closed", false, {{s("status"), s("closed")}, {s("updatedAt"), now}}, true},
        {"reopen a shift", "shifts/s_closed", false, {{s("status"), s("open")}}, false},
        {"availability",
         "availability_overrides/br_downtown__p_cola",
         false,
         {{s("branchId"), s("br_downtown")}, {s("productId"), s("p_cola")}, {s("available"), false}},
         true},
        {"availability with a price",
         "availability_overrides/br_downtown__p_cola",
         false,
         {{s("price_piastres"), 1}},
         false},
        {"production order completed without the factory's right",
         "production_orders/prod_seed_2",
         false,
         {{s("status"), s("completed")}},
         false},
        {"production order back to confirmed",
         "production_orders/prod_seed_2",
         false,
         {{s("status"), s("confirmed")}},
         false},
    };
    for (const auto& c : cases) {
        const auto path = demo(c.path);
        // Goes through the cashier's own store, so the rules judge the write as that user; the
        // documents above were put there by admin requests instead.
        const QString code = outcome(c.replace ? cashier.store->set(path, c.data) : cashier.store->merge(path, c.data));
        // A plain EXPECT, so one wrong row does not hide the results of the rows after it.
        EXPECT_EQ(code, c.allowed ? QString() : s("permission-denied")) << c.name;
    }
}

// Covers a shift from both sides: the fields fixed at its opening, the writes a till sends while
// it is open or when it closes, and the figures that may not change afterwards. Records that
// arrive before the opening is registered are part of it.
TEST_F(RulesTest, OnlyTheServerOpensAShiftAndATillOnlyClosesIt)
{
    // What "openShift" leaves behind for the cashier, and a shift whose opening is not registered yet.
    admin("PUT", QStringLiteral("docs/tenants/demo/shifts/s_open"),
          {{"id", "s_open"},
           {"tenantId", "demo"},
           {"cashierId", "u_cashier"},
           {"branchId", "br_downtown"},
           {"status", "open"},
           {"deviceId", "d1"},
           {"platform", "windows"},
           {"kind", "pos"},
           {"openedAt", 1000},
           {"openingFloat_piastres", 5000},
           {"closedAt", nullptr},
           {"closingFloat_piastres", nullptr},
           {"updatedAt", 1000}});
    // Holds only a tip total and a time, with no status and no cashier. One row below tries to
    // make it open and is refused; a later one completes it with a closed record and passes.
    admin("PUT", QStringLiteral("docs/tenants/demo/shifts/s_tipped"),
          {{"totalTips_piastres", 500}, {"updatedAt", 1000}});
    // Closed with known figures, so the last rows can send the same values (7000 and 2000) or
    // different ones.
    admin("PUT", QStringLiteral("docs/tenants/demo/shifts/s_done"),
          {{"cashierId", "u_cashier"},
           {"branchId", "br_downtown"},
           {"status", "closed"},
           {"openedAt", 1000},
           {"closedAt", 2000},
           {"openingFloat_piastres", 5000},
           {"closingFloat_piastres", 7000},
           {"totalTips_piastres", 300}});
    const auto cashier = signIn(s("demo"), s("222222"));  // u_cashier
    // The closing time in both the "close" row and the queued record; the two must be the same
    // value, see the table below.
    const std::int64_t now = nowMs();
    // The queued shift record ("shift.upsert") as the till sends it for s_open.
    const Map record{{s("id"), s("s_open")},
                     {s("tenantId"), s("demo")},
                     {s("branchId"), s("br_downtown")},
                     {s("cashierId"), s("u_cashier")},
                     {s("openedAt"), 1000},
                     {s("closedAt"), now},
                     {s("openingFloat_piastres"), 5000},
                     {s("closingFloat_piastres"), 7000},
                     {s("status"), s("closed")},
                     {s("updatedAt"), now}};
    // Copies the closed record and changes only its id and cashier. The rows use it for u_lead
    // while u_cashier is signed in, because a till may deliver a record queued by a colleague.
    auto recordOf = [&](const char* id, const char* cashierId) {
        Map fields = record;
        fields[s("id")] = s(id);
        fields[s("cashierId")] = s(cashierId);
        return fields;
    };

    // The order of the rows matters for s_open. The refused rows come first and leave it open,
    // then "close" stores 7000 and now. The queued record after it repeats exactly these values
    // and so changes nothing in a closed shift; with another float or closing time it would be the
    // kind of change that the s_done rows show as refused.
    const WriteCase cases[] = {
        // Forged: an open shift for a colleague locks them out of opening one.
        {"open shift for another cashier",
         "shifts/s_forged",
         false,
         {{s("cashierId"), s("u_lead")}, {s("branchId"), s("br_downtown")}, {s("status"), s("open")}},
         false},
        {"open shift naming no cashier",
         "shifts/s_nobody",
         false,
         {{s("branchId"), s("br_downtown")}, {s("status"), s("open")}},
         false},
        // Only "openShift" opens a shift, after its checks: written here, a cashier could open any number.
        {"own open shift",
         "shifts/s_own",
         false,
         {{s("cashierId"), s("u_cashier")},
          {s("branchId"), s("br_downtown")},
          {s("status"), s("open")},
          {s("openedAt"), now}},
         false},
        {"own shift without a status made open", "shifts/s_tipped", false, {{s("status"), s("open")}}, false},
        {"own open shift with a foreign field",
         "shifts/s_own_extra",
         false,
         {{s("cashierId"), s("u_cashier")}, {s("status"), s("open")}, {s("kind"), s("captain")}},
         false},
        {"hand the open shift to a colleague", "shifts/s_open", false, {{s("cashierId"), s("u_lead")}}, false},
        {"move the open shift to another branch", "shifts/s_open", false, {{s("branchId"), s("br_mall")}}, false},
        {"change the opening float", "shifts/s_open", false, {{s("openingFloat_piastres"), 1}}, false},
        {"mark the shift a captain's", "shifts/s_open", false, {{s("kind"), s("captain")}}, false},
        // The till's own flows.
        {"card settlement reference",
         "shifts/s_open",
         false,
         {{s("visaSettlementRef"), s("V-17")}, {s("updatedAt"), now}},
         true},
        {"close",
         "shifts/s_open",
         false,
         {{s("status"), s("closed")}, {s("closedAt"), now}, {s("closingFloat_piastres"), 7000}, {s("updatedAt"), now}},
         true},
        {"queued shift record echoes the opening", "shifts/s_open", false, record, true},
        {"close lands before the opening is registered",
         "shifts/s_offline",
         false,
         {{s("status"), s("closed")}, {s("closedAt"), now}, {s("closingFloat_piastres"), 7000}, {s("updatedAt"), now}},
         true},
        {"queued record of a colleague's offline shift", "shifts/s_colleague", false, recordOf("s_colleague", "u_lead"),
         true},
        {"queued record completes a tipped shift", "shifts/s_tipped", false, recordOf("s_tipped", "u_lead"), true},
        // What a closed shift counted stays; echoing it is no change.
        {"closed shift echoed",
         "shifts/s_done",
         false,
         {{s("closingFloat_piastres"), 7000}, {s("closedAt"), 2000}},
         true},
        {"closed shift's drawer recounted", "shifts/s_done", false, {{s("closingFloat_piastres"), 1}}, false},
        {"closed shift's closing time moved", "shifts/s_done", false, {{s("closedAt"), now}}, false},
        {"closed shift's tips changed", "shifts/s_done", false, {{s("totalTips_piastres"), 0}}, false},
    };
    for (const auto& c : cases) {
        const auto path = demo(c.path);
        // All rows of this table are merges. A merge creates a missing document, which is how
        // s_offline and s_colleague come into being as closed shifts.
        const QString code = outcome(c.replace ? cashier.store->set(path, c.data) : cashier.store->merge(path, c.data));
        EXPECT_EQ(code, c.allowed ? QString() : s("permission-denied")) << c.name;
    }

    // A tip is an increment that may create the shift document.
    cloud::Write tip = cloud::Write::merge(demo("shifts/s_new_tip"), {{s("updatedAt"), now}});
    // An increment on a missing field counts from zero, so the new document must end up with 250.
    tip.increment({s("totalTips_piastres")}, 250);
    EXPECT_EQ(outcome(cashier.store->commit({tip})), QString());
    // Reads the stored result back, since an accepted commit alone does not show that the
    // increment was applied.
    const auto tipped = await(adminStore().get(demo("shifts/s_new_tip")));
    // field() gives a pointer that can be null. A missing field becomes nullopt, which fails the
    // comparison with 250 instead of crashing the test.
    EXPECT_EQ(tipped.field(s("totalTips_piastres")) ? tipped.field(s("totalTips_piastres"))->intValue() : std::nullopt,
              250);
    // A closed shift takes no more tips.
    cloud::Write late = cloud::Write::merge(demo("shifts/s_done"), {{s("updatedAt"), now}});
    // Would raise the closed shift's tips from 300 to 550.
    late.increment({s("totalTips_piastres")}, 250);
    EXPECT_EQ(outcome(cashier.store->commit({late})), s("permission-denied"));
}

// Tries to remove, replace or choose an order number in several ways, then sends the writes tills
// make in daily work, which must pass as long as they leave the number alone or repeat it.
TEST_F(RulesTest, OrderNumbersStayTheServers)
{
    // Holds the number twice, in orderNumber and serverOrderNumber. The rows go at each field
    // alone and at both together, so protecting only one of them would not be enough.
    admin("PUT", QStringLiteral("docs/tenants/demo/orders/o_numbered"),
          {{"branchId", "br_downtown"}, {"orderNumber", 12}, {"serverOrderNumber", 12}, {"status", "paid"}});
    // Has no number field at all, unlike an order created by a till with orderNumber set to null.
    admin("PUT", QStringLiteral("docs/tenants/demo/orders/o_waiting"),
          {{"branchId", "br_downtown"}, {"status", "paid"}});
    const auto cashier = signIn(s("demo"), s("222222"));
    const std::int64_t now = nowMs();

    // Rows on one order build on each other. "void" sets o_numbered to "voided", so the kitchen
    // and bill relay rows after it write to an order that is already voided and must still pass.
    // The first o_partial row creates the order that the second one writes to again.
    const WriteCase cases[] = {
        {"null the number", "orders/o_numbered", false, {{s("orderNumber"), Null{}}}, false},
        {"null the server's copy", "orders/o_numbered", false, {{s("serverOrderNumber"), Null{}}}, false},
        {"rewrite the order without its number",
         "orders/o_numbered",
         true,
         {{s("branchId"), s("br_downtown")}, {s("status"), s("paid")}},
         false},
        // The back end numbers o_waiting on its own pass, from 1: a number it cannot have given yet keeps
        // this a till's choice, whether or not the pass came first.
        {"choose a number for an order the server has not numbered",
         "orders/o_waiting",
         false,
         {{s("orderNumber"), 999}},
         false},
        {"change the number",
         "orders/o_numbered",
         false,
         {{s("orderNumber"), 13}, {s("serverOrderNumber"), 13}},
         false},
        // What tills send.
        {"re-commit without the number",
         "orders/o_numbered",
         false,
         {{s("status"), s("paid")}, {s("updatedAt"), now}},
         true},
        {"re-commit echoing the number",
         "orders/o_numbered",
         false,
         {{s("orderNumber"), 12}, {s("serverOrderNumber"), 12}, {s("updatedAt"), now}},
         true},
        {"void",
         "orders/o_numbered",
         false,
         {{s("tenantId"), s("demo")},
          {s("status"), s("voided")},
          {s("voidedByUserId"), s("u_manager")},
          {s("voidReason"), s("wrong dish")},
          {s("updatedAt"), now}},
         true},
        {"kitchen relay", "orders/o_numbered", false, {{s("relayPrinted"), Map{{s("01J9ZLINE"), true}}}}, true},
        {"bill relay", "orders/o_numbered", false, {{s("billPrinted"), true}}, true},
        {"partial payment before it is numbered",
         "orders/o_partial",
         false,
         {{s("id"), s("o_partial")},
          {s("orderNumber"), Null{}},
          {s("branchId"), s("br_downtown")},
          {s("status"), s("paid")}},
         true},
        {"partial payment again, still unnumbered",
         "orders/o_partial",
         false,
         {{s("orderNumber"), Null{}}, {s("status"), s("paid")}},
         true},
        {"bill request creates the order",
         "orders/o_bill",
         false,
         {{s("branchId"), s("br_downtown")},
          {s("billPrintRequested"), true},
          {s("billPrinted"), false},
          {s("billRequestedAt"), now}},
         true},
    };
    for (const auto& c : cases) {
        const auto path = demo(c.path);
        // "rewrite the order without its number" is the one row that uses set: its data never
        // mentions the number, yet the write would delete it.
        const QString code = outcome(c.replace ? cashier.store->set(path, c.data) : cashier.store->merge(path, c.data));
        EXPECT_EQ(code, c.allowed ? QString() : s("permission-denied")) << c.name;
    }
    // After all the rows, the stored order must still have its number. This would also catch a
    // write that was reported as refused but took effect.
    const auto numbered = await(adminStore().get(demo("orders/o_numbered")));
    // Stops before the pointer is followed if the field is gone.
    ASSERT_NE(numbered.field(s("orderNumber")), nullptr);
    EXPECT_EQ(numbered.field(s("orderNumber"))->intValue(), 12);
}

// Of two tills working on one order, the later write finds the status moved on and may not take it back
// or skip a step: a production order is approved once confirmed and completed once in progress, and a
// request is reviewed once submitted.
TEST_F(RulesTest, SupplyStatusesMoveOnlyForward)
{
    // One change of status, tried on a fresh document: stored is what the document starts with,
    // written is what the user then merges.
    struct Case {
        const char* collection;
        const char* stored;  // the status the document has
        const char* written;
        bool allowed;
    };
    // For most target statuses there is one allowed start and at least one refused. "in_progress"
    // is accepted from "confirmed", but not from "draft", which skips a step, nor from
    // "completed", which goes back.
    const Case cases[] = {
        {"production_orders", "confirmed", "in_progress", true},
        {"production_orders", "draft", "in_progress", false},
        {"production_orders", "completed", "in_progress", false},
        {"production_orders", "in_progress", "completed", true},
        {"production_orders", "confirmed", "completed", false},
        {"production_orders", "draft", "completed", false},
        {"production_orders", "in_progress", "confirmed", false},
        {"order_requests", "submitted", "reviewed", true},
        {"order_requests", "draft", "reviewed", false},
        {"order_requests", "dispatched", "reviewed", false},
        {"order_requests", "draft", "submitted", true},
    };
    // The storekeeper holds the factory's right ("inventory.*"), which production orders ask.
    const auto cashier = signIn(s("demo"), s("555555"));
    // Gives each case its own document, status_case_1 to status_case_11, so no case starts from a
    // status that an earlier one left behind.
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("status_case_%1").arg(++n);
        // Kept without the tenant prefix because the admin request and the store each put their
        // own in front of it.
        const QString path = s(c.collection) + QLatin1Char('/') + id;
        // Puts the starting status in place by an admin request, since several of them, such as
        // "completed", are ones the user could not reach with a single write.
        admin("PUT", QStringLiteral("docs/tenants/demo/") + path, {{"tenantId", "demo"}, {"status", c.stored}});
        // The time is the same fixed value in each case, so the cases differ only in the
        // collection and the two statuses.
        const QString code = outcome(
            cashier.store->merge(DocumentPath::parse(QStringLiteral("tenants/demo/") + path),
                                 {{s("status"), s(c.written)}, {s("updatedAt"), cloud::Timestamp::fromMs(1'000)}}));
        EXPECT_EQ(code, c.allowed ? QString() : s("permission-denied"))
            << c.collection << " " << c.stored << " -> " << c.written;
    }
    // Lines and times of an order change without a status.
    EXPECT_EQ(outcome(cashier.store->merge(demo("production_orders/prod_seed_1"), {{s("lines"), cloud::Array{}}})),
              QString());
}

// The counterpart of "printers without the permission" in the first table: same path and same
// data, but another user, so the different result comes from the permission alone.
TEST_F(RulesTest, PrinterSettingsNeedThePermission)
{
    const auto storekeeper = signIn(s("demo"), s("555555"));  // holds "settings.printer.write"
    const Map printers{{s("printers"), cloud::Array{}}};
    EXPECT_EQ(outcome(storekeeper.store->set(demo("config/printers/branches/br_downtown"), printers)), QString());
}

TEST_F(RulesTest, ReadsNeedASignedInUserOfTheTenantButTheReleaseDocument)
{
    // Built by hand instead of through signIn, with null as the last argument, so this store reads
    // without a signed-in user.
    auto nobody = std::make_unique<cloud::FirestoreDocumentStore>(settings(), &network(), nullptr);
    // The release document lies outside the tenant, so its path is parsed directly and not built
    // with demo(). The successful read also shows that this store reaches the back end.
    EXPECT_TRUE(await(nobody->get(DocumentPath::parse(s("app_config/windows")))).exists);
    // Any CloudError satisfies this check. Because the same store has just read a document, a
    // missing connection is an unlikely cause.
    EXPECT_THROW(await(nobody->get(demo("users/u_manager"))), cloud::CloudError);

    const auto cashier = signIn(s("demo"), s("222222"));
    // The same document that was refused above. It belongs to another user of the tenant, so being
    // signed in to the tenant is enough to read it.
    EXPECT_TRUE(await(cashier.store->get(demo("users/u_manager"))).exists);
    // Written by tills, never read back.
    EXPECT_THROW(await(cashier.store->get(demo("audit_log/a1"))), cloud::CloudError);
}

}  // namespace
}  // namespace velbay::test
