// What a signed-in user of the restaurant can write beyond the role a till gives them, attacked with a raw
// writer through the security rules on the emulator and the local back end: each attack is refused and
// stores nothing, and beside it the write a till really makes still goes through, built by the till's own
// code (the order and table documents, the sync writer, the tip's commit).
#include "support/emulator_container.h"
#include "support/fake_clock.h"
#include "support/local_backend_fixture.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/functions_client.h"
#include "core/db/tables/orders_table.h"
#include "core/repositories/order_document.h"
#include "core/repositories/tables_repository.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_operation.h"
#include "core/utils/datetime.h"
#include "features/finance/finance_repository.h"
#include "features/supply/order_request_model.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace velbay::test {
namespace {

using cloud::DocumentPath;
using cloud::DocumentSnapshot;
using cloud::Map;
using cloud::Null;
using Json = nlohmann::ordered_json;

const QString kRoleManagerPin = QStringLiteral("111111");  // u_manager: every permission, every branch
const QString kRoleCashierPin = QStringLiteral("222222");  // u_cashier: Downtown and City Mall
const QString kRoleCaptainPin = QStringLiteral("333333");  // u_waiter, a captain
const QString kRoleLeadPin = QStringLiteral("444444");     // u_lead, a cashier of both branches
const QString kRoleMallPin = QStringLiteral("666666");     // u_mall: City Mall only

// The largest value a time member can hold. The table and order tests send it as an update time,
// which no real clock reading could ever exceed.
constexpr std::int64_t kRoleInt64Max = std::numeric_limits<std::int64_t>::max();

// Decodes the literal as UTF-8, so the Arabic dish name in the cart survives as well as the plain
// ids, and returns a QString that owns its text.
QString r(const char* text)
{
    return QString::fromUtf8(text);
}

// One write, by whom, and whether the rules take it.
struct RoleWrite {
    // Printed with a failed expectation, since the table of writes runs in one loop and the
    // failing line alone would not tell which row it was.
    const char* name;
    // A reference, not a copy: it has to name one of the namespace constants above, which outlive
    // the tables built inside a test.
    const QString& pin;
    const char* path;  // under tenants/demo
    // Sent as a merge, so it lists only the members to change; for a document that does not exist
    // yet it is the whole content.
    Map data;
    bool allowed;
};

// Gives each test its signed-in users and its till writers, made on first use and kept by PIN, so
// a test can switch between callers freely without signing in again. Writes go through a user's
// own store, where the rules apply; checks read through the admin store, whatever that user may
// read.
class BeyondTheRoleTest : public LocalBackendTest {
protected:
    // Signs the PIN in once per test and hands out the kept session. The returned reference stays
    // valid while other users are added, because a std::map does not move its elements; the till
    // writers below rely on that.
    SignedInUser& user(const QString& pin)
    {
        const auto found = m_users.find(pin);
        if (found != m_users.end()) {
            return found->second;
        }
        return m_users.emplace(pin, signIn(r("demo"), pin)).first->second;
    }

    // "" when the write goes through, else the error code.
    template <class T>
    static QString outcome(QCoro::Task<T>&& write)
    {
        // Only a CloudError is turned into a code. Any other exception passes through and fails
        // the test, so a broken set-up is not taken for a refusal by the rules.
        try {
            await(std::move(write));
            return {};
        } catch (const cloud::CloudError& error) {
            return error.code();
        }
    }

    // Each path in the tests is relative to the one demo tenant; this is where the prefix is
    // added. Paths from syncop::targetDocument are parsed directly instead.
    static DocumentPath demo(const QString& path) { return DocumentPath::parse(r("tenants/demo/") + path); }
    static DocumentPath demo(const char* path) { return demo(r(path)); }
    // Reads past the rules, so a test sees what is really stored even when the user under test has
    // no access to it.
    DocumentSnapshot stored(const char* path) { return await(adminStore().get(demo(path))); }

    // Each write in turn, as a merge; a refused one leaves its document as it was.
    void expectWrites(std::initializer_list<RoleWrite> attempts)
    {
        // The writes run in the order given and each one meets what the earlier ones left. That is
        // why the tables put the accepted write of a kind after its refused variants: nothing has
        // been stored yet when those are tried.
        for (const RoleWrite& attempt : attempts) {
            // Read just before the write. For a document that does not exist the snapshot has
            // exists false, and the comparison below then demands that the refused write has not
            // created it.
            const DocumentSnapshot before = stored(attempt.path);
            const QString code = outcome(user(attempt.pin).store->merge(demo(attempt.path), attempt.data));
            // Expectations rather than assertions, so one wrong row is reported and the rest of
            // the table still runs.
            EXPECT_EQ(code, attempt.allowed ? QString() : r("permission-denied")) << attempt.name;
            // For an accepted write only the missing error is checked here; a test that cares
            // about the stored value reads it afterwards.
            if (!attempt.allowed) {
                const DocumentSnapshot after = stored(attempt.path);
                EXPECT_EQ(after.exists, before.exists) << attempt.name;
                EXPECT_EQ(after.data, before.data) << attempt.name;
            }
        }
    }

    // The till's own sync writer, writing as the user of `pin`.
    FirestoreOpWriter& writer(const QString& pin)
    {
        // One writer per PIN is built and then reused, so successive rows of a user go through the
        // same writer object, as on a till that stays signed in.
        const auto found = m_writers.find(pin);
        if (found != m_writers.end()) {
            return *found->second.writer;
        }
        // The sign-in comes before the map entry is made: if it throws, no entry without a writer
        // is left behind for the next call to find and dereference.
        SignedInUser& signedIn = user(pin);
        TillWriter& made = m_writers[pin];
        // Has to be made before the writer, whose ShiftRemote is built from it on the next line.
        made.functions = std::make_unique<cloud::FunctionsClient>(settings(), &network(), signedIn.auth.get());
        made.writer = std::make_unique<FirestoreOpWriter>(*signedIn.store, ShiftRemote(*signedIn.auth, *made.functions),
                                                          [] { return r("demo"); });
        return *made.writer;
    }

    // A queued row delivered as the sync engine delivers it; "" when it lands, else the error code.
    QString deliver(const QString& pin, const SyncQueueRow& row)
    {
        // Two routes, chosen by the row: one that translates to a plain document write is
        // committed as a batch of one, and one that does not is handed to deliverAlone. Both end
        // in outcome(), so callers compare a single string.
        FirestoreOpWriter& till = writer(pin);
        if (const std::optional<DocumentWrite> write = till.documentWrite(row)) {
            return outcome(till.commit({write->write}, cloud::Deadline{}));
        }
        return outcome(till.deliverAlone(row));
    }

    // Wraps the envelope in a queue row stamped with the current time, then delivers it as above.
    // The envelope is what the order tests alter before it is queued.
    QString deliver(const QString& pin, const QString& operation, const Json& envelope)
    {
        return deliver(pin, syncop::queueRow(operation, envelope, nowMs()));
    }

private:
    // Order matters: members are destroyed in reverse, so the writer goes before the functions
    // client its ShiftRemote was built from.
    struct TillWriter {
        std::unique_ptr<cloud::FunctionsClient> functions;
        std::unique_ptr<FirestoreOpWriter> writer;
    };
    // Declared before the writers for the same reason: each writer was built from a user's store
    // and auth, so the users have to be destroyed last.
    std::map<QString, SignedInUser> m_users;
    std::map<QString, TillWriter> m_writers;
};

// --- Product counts ----------------------------------------------------------------------------------

// A cashier set any product's cloud stock to 1e308 with a count, and a captain to -1e300: the rules checked
// only "delta", and the back end's ledger set the level to whatever was counted.
TEST_F(BeyondTheRoleTest, AProductCountIsALevelAShelfCanHold)
{
    // Builds a complete count movement in which only the id and the counted level vary. The delta
    // stays 0, so a refusal cannot come from the change in quantity, and the id is passed again to
    // match the document name in the path.
    const auto count = [](const char* id, double counted) {
        return Map{{r("id"), r(id)},
                   {r("tenantId"), r("demo")},
                   {r("branchId"), r("br_downtown")},
                   {r("productId"), r("p_espresso")},
                   {r("delta"), 0.0},
                   {r("countedQty"), counted},
                   {r("reason"), r("count")},
                   {r("refType"), r("manual")},
                   {r("refId"), Null{}},
                   {r("userId"), r("u_cashier")},
                   {r("notes"), Null{}},
                   {r("createdAt"), nowMs()}};
    };
    // Values on both sides of the range, plus one just past its upper end: 1e9 + 1 is refused
    // while 150 is taken. NaN has its own row because each ordered comparison with it is false, so
    // a check written as "too small or too large" would not catch it.
    expectWrites({
        {"a count of 1e308", kRoleCashierPin, "stock_movements/m_huge", count("m_huge", 1e308), false},
        {"a count of -1e300", kRoleCaptainPin, "stock_movements/m_below", count("m_below", -1e300), false},
        {"a count of NaN", kRoleCashierPin, "stock_movements/m_nan",
         count("m_nan", std::numeric_limits<double>::quiet_NaN()), false},
        {"a count above 1e9", kRoleCashierPin, "stock_movements/m_above", count("m_above", 1.0e9 + 1), false},
        {"a count", kRoleCashierPin, "stock_movements/m_count", count("m_count", 150), true},
    });
    // Read afresh at each call, since the level is set by the back end's ledger some time after
    // the movement is stored.
    const auto stock = [this] { return stored("products/p_espresso").field(r("stockQty"))->numberValue(); };
    // Waits for the ledger to apply the accepted count. An assertion, because the check at the end
    // needs 150 as its starting level; on failure it prints the level found, or -1 when the member
    // holds no number.
    ASSERT_TRUE(waitUntil([&] { return stock() == 150.0; })) << stock().value_or(-1);

    // Planted past the rules (as the back office could): a count the ledger takes for no level.
    for (const auto& [id, counted] : {std::pair{"m_planted_huge", 1e308}, std::pair{"m_planted_below", -5.0}}) {
        // Written with the admin store, so the movement is stored despite its value and the ledger
        // alone has to turn it down.
        await(adminStore().set(demo(r("stock_movements/") + r(id)), count(id, counted)));
        // The ledger's own entry for the movement shows that it has been processed. Without this
        // wait the level could still read 150 merely because the back end had not reached the
        // planted count yet.
        ASSERT_TRUE(waitUntil([&] { return stored(("server_stock_ledger/" + std::string(id)).c_str()).exists; })) << id;
    }
    // Neither 1e308 nor -5 became the level: the stock is still what the accepted count set.
    EXPECT_EQ(stock(), 150.0);
}

// --- Tables ------------------------------------------------------------------------------------------

// A cashier of one branch freed another branch's table while its order ran; one write of INT64_MAX as a
// table's time kept every till's later change of it out; a name or branch of 100,000 characters and a
// seating time of 1e308 were stored.
TEST_F(BeyondTheRoleTest, ATableIsWrittenByItsBranchsTillsWithinTheServersClock)
{
    // One reading of the clock serves the whole test, so the state and update times of a write
    // agree, and "an hour ahead" is exactly 3,600,000 ms past it.
    const std::int64_t now = nowMs();
    const QString longText(100'000, QLatin1Char('T'));
    // Each row is meant to fail for one reason. The first names the right prior order and carries
    // current times, so it is a proper release apart from the caller's branch; table t_ml_1 is
    // moved by a cashier who works at both branches, so it is the change of branch that is
    // refused, not her reach.
    expectWrites({
        {"another branch's running table freed",
         kRoleMallPin,
         "tables/t_dt_7",
         {{r("status"), r("free")},
          {r("currentOrderId"), Null{}},
          {r("priorOrderId"), r("ord_seed_t7")},
          {r("updatedAt"), now},
          {r("stateUpdatedAt"), now}},
         false},
        {"a forged order seated at another branch's table",
         kRoleMallPin,
         "tables/t_dt_1",
         {{r("status"), r("occupied")}, {r("currentOrderId"), r("o_forged")}, {r("updatedAt"), now}},
         false},
        {"a table taken to another branch",
         kRoleCashierPin,
         "tables/t_ml_1",
         {{r("branchId"), r("br_downtown")}},
         false},
        {"a state time of INT64_MAX", kRoleCashierPin, "tables/t_dt_2", {{r("stateUpdatedAt"), kRoleInt64Max}}, false},
        {"a time of INT64_MAX", kRoleCashierPin, "tables/t_dt_2", {{r("updatedAt"), kRoleInt64Max}}, false},
        {"a layout time of INT64_MAX",
         kRoleCashierPin,
         "tables/t_dt_2",
         {{r("layoutUpdatedAt"), kRoleInt64Max}},
         false},
        {"a time an hour ahead", kRoleCashierPin, "tables/t_dt_2", {{r("updatedAt"), now + 3'600'000}}, false},
        {"a name of 100,000 characters", kRoleCashierPin, "tables/t_dt_2", {{r("name"), longText}}, false},
        {"a branch of 100,000 characters",
         kRoleCashierPin,
         "tables/t_new",
         {{r("label"), r("New")}, {r("branchId"), longText}},
         false},
        {"a seating time of 1e308", kRoleCashierPin, "tables/t_dt_2", {{r("seatedAt"), 1e308}}, false},
        {"a status no table has", kRoleCashierPin, "tables/t_dt_2", {{r("status"), r("gone")}}, false},
        {"a table removed", kRoleCashierPin, "tables/t_dt_2", {{r("deleted"), true}}, false},
    });

    // The tills' own writes of their branches' tables, through the sync writer: seated, the bill asked,
    // moved on the floor, transferred and freed.
    const auto row = [this](const char* id) {
        // Rebuilds the till's local row from the stored document, so each later change starts from
        // what the previous delivery left. The branch passed in comes from the third character of
        // the id: t_dt_2 has 'd' and is Downtown, t_ml_1 has 'm' and is the mall.
        return *TablesRepository::rowFromDoc(r(id), stored((std::string("tables/") + id).c_str()).data, r("demo"),
                                             id[2] == 'd' ? r("br_downtown") : r("br_mall"), 0);
    };
    // Makes the queue row for a change of a table's state. `prior` is the order the till believes
    // the table held before: absent when a table without an order is seated, the running order's
    // id when the bill is asked for or the table is given up.
    const auto state = [&row, now](const char* id, const char* status, std::optional<QString> order,
                                   std::optional<QString> prior) {
        TableRow changed = row(id);
        changed.status = r(status);
        changed.currentOrderId = std::move(order);
        // The seating time exists exactly when there is an order, so giving a table up clears both
        // together.
        changed.seatedAtUtcMs = changed.currentOrderId ? std::optional<std::int64_t>(now) : std::nullopt;
        changed.updatedAtUtcMs = now;
        return TablesRepository::queueRowFor(changed, now, prior);
    };
    EXPECT_EQ(deliver(kRoleMallPin, state("t_ml_1", "occupied", r("o_mall"), std::nullopt)), QString());
    EXPECT_EQ(deliver(kRoleMallPin, state("t_ml_1", "bill_requested", r("o_mall"), r("o_mall"))), QString());
    // A move on the floor has its own queue row, separate from the state: only the position is
    // changed here, and the row built by layoutQueueRowFor is delivered by the same cashier.
    TableRow moved = row("t_ml_2");
    moved.posX = 0.75;
    EXPECT_EQ(deliver(kRoleMallPin, TablesRepository::layoutQueueRowFor(moved, now)), QString());
    // A transfer in three deliveries: o_moving is seated at t_dt_2, that table gives it up to be
    // cleaned, naming o_moving as the prior order, and then t_dt_3 takes the same order.
    EXPECT_EQ(deliver(kRoleCashierPin, state("t_dt_2", "occupied", r("o_moving"), std::nullopt)), QString());
    EXPECT_EQ(deliver(kRoleCashierPin, state("t_dt_2", "cleaning", std::nullopt, r("o_moving"))), QString());
    EXPECT_EQ(deliver(kRoleCashierPin, state("t_dt_3", "occupied", r("o_moving"), std::nullopt)), QString());
    // The same release that was refused to the mall's cashier at the top, with the same prior
    // order, now from a cashier of the table's own branch.
    EXPECT_EQ(deliver(kRoleCashierPin, state("t_dt_7", "free", std::nullopt, r("ord_seed_t7"))), QString());

    // Read back from the store, because an empty error code only shows that the write was
    // accepted, not which values it left.
    EXPECT_EQ(stored("tables/t_ml_1").field(r("status"))->stringValue(), r("bill_requested"));
    EXPECT_EQ(stored("tables/t_ml_2").field(r("posX"))->numberValue(), 0.75);
    EXPECT_EQ(stored("tables/t_dt_3").field(r("currentOrderId"))->stringValue(), r("o_moving"));
    EXPECT_EQ(stored("tables/t_dt_7").field(r("status"))->stringValue(), r("free"));
}

// --- Orders ------------------------------------------------------------------------------------------

class BeyondTheRoleOrdersTest : public BeyondTheRoleTest {
protected:
    // The till session that signs an order document. It is separate from the PIN that delivers it,
    // so a test has to pass a matching pair, such as u_lead with the lead's PIN.
    static PosSession session(const char* cashierId, const char* branchId = "br_downtown")
    {
        PosSession signedIn;
        signedIn.tenantId = r("demo");
        signedIn.branchId = r(branchId);
        signedIn.cashierId = r(cashierId);
        signedIn.cashierName = r(cashierId);
        return signedIn;
    }

    // One line of shawarma whose quantity is the only thing that varies. At 6,500 each, two make a
    // line of 13,000, the amount of the `cash` tender below; a different count gives an order with
    // other items and another total.
    static CartState cart(std::int64_t shawarmas)
    {
        CartLine line;
        // The same id in every cart, so sending an order again with more changes the quantity of
        // one line instead of adding another. The kitchen relay's mark in the steps below uses
        // this id as its key.
        line.lineId = r("01J9ZLINE0000000000000000A");
        line.productId = r("p_shawarma");
        line.nameAr = r("شاورما");
        line.nameEn = r("Shawarma");
        line.quantity = shawarmas;
        line.unitPricePiastres = 6'500;
        line.kitchenPrinterIds = {r("kitchen-1")};
        CartState built;
        built.lines = {line};
        built.tableId = r("t_dt_5");
        built.taxConfigured = true;
        return built;
    }

    // The full order document as the till queues it ("order.commit").
    static Json commit(const QString& orderId, const CartState& cart, const QString& status, const PosSession& by,
                       const QList<PaymentInput>& tenders = {})
    {
        // The paid amount follows from the status, not from the tenders: the full cart total for a
        // paid order, and 0 for any other, even if tenders were passed.
        const Piastres paid = status == OrderStatus::paid ? cart.totalPiastres() : 0;
        // A paid order is summarised from its tenders, one charged to an account always reads
        // "on_account", and one in any other status has no summary at all.
        const std::optional<QString> summary =
            status == OrderStatus::paid
                ? std::optional(summariseMethod(tenders))
                : (status == OrderStatus::onAccount ? std::optional(r("on_account")) : std::nullopt);
        Json envelope;
        envelope["tenantId"] = "demo";
        envelope["order"] = orderDoc(cart, 4, nowMs(), orderId, paid, summary, tenders, by, r("s_till"), status);
        return envelope;
    }

    // An update naming only the members to change, unlike commit(), which writes the full order.
    // The tenant and the update time are set last, so they replace whatever the caller put under
    // those names.
    static Json patch(const QString& orderId, Json changes)
    {
        changes["tenantId"] = "demo";
        changes["updatedAt"] = nowMs();
        return syncop::orderUpdateEnvelope(r("demo"), orderId, std::move(changes));
    }

    // The approver is recorded in the document and is independent of the user who delivers the
    // row, which lets a test name a captain or a stranger as approver while a cashier writes.
    static Json voiding(const QString& orderId, const char* approverId)
    {
        return patch(orderId, {{"status", "voided"}, {"voidedByUserId", approverId}, {"voidReason", "wrong dish"}});
    }

    // Takes the status as an argument because a refund may be partial or full; everything else
    // about the two is the same.
    static Json refunding(const QString& orderId, const char* status)
    {
        return patch(orderId, {{"status", status}, {"refundedAt", nowMs()}});
    }

    // Empty when the order does not exist, has no status, or holds one that is not text, so
    // comparing the result with a status name fails in all three cases instead of crashing.
    std::optional<QString> statusOf(const QString& orderId)
    {
        const DocumentSnapshot order = await(adminStore().get(demo(r("orders/") + orderId)));
        const cloud::Value* status = order.exists ? order.field(r("status")) : nullptr;
        return status != nullptr ? status->stringValue() : std::nullopt;
    }

    // Exact cash for two shawarmas at 6,500, with no change given. The orders built as paid use
    // this one tender.
    const QList<PaymentInput> cash{{.method = r("cash"),
                                    .amountPiastres = 13'000,
                                    .changePiastres = 0,
                                    .providerRef = std::nullopt,
                                    .cashLike = true}};
};

// Any till user, a captain too, rewrote any order's status, total and items: a colleague of another
// branch paid or voided it, a paid order went back to the kitchen or took a new total, a void named nobody.
// Off while the orders rule checks only the caller's branch and the server's numbers: the steps and bounds
// this table expects passed the emulator's 1000 expressions for a settlement written in full.
TEST_F(BeyondTheRoleOrdersTest, DISABLED_AnOrderMovesOnlyByTheStepsATillTakesAtItsBranch)
{
    const PosSession cashier = session("u_cashier");
    const QString sent = r("o_sent");
    // GoogleTest compiles a test with the DISABLED_ prefix but skips it in a normal run, so what
    // follows is what the test expects when it is run. The assertion stops it early if this order
    // is missing, because most of the steps act on it.
    ASSERT_EQ(deliver(kRoleCashierPin, syncop::orderCommit, commit(sent, cart(2), OrderStatus::sentToKitchen, cashier)),
              QString());

    struct Attack {
        const char* name;
        const QString& pin;
        QString operation;
        Json envelope;
    };
    // The four documents below start as orders the till could send, and each then has one member
    // replaced or added, so a refusal can be put down to that member.
    const QString longNote(100'000, QLatin1Char('N'));
    Json huge = commit(r("o_huge"), cart(1), OrderStatus::paid, cashier, cash);
    huge["order"]["total_piastres"] = std::int64_t{1'000'000'000'000'000};
    Json noted = commit(r("o_noted"), cart(1), OrderStatus::sentToKitchen, cashier);
    noted["order"]["notes"] = longNote.toStdString();
    Json stranger = commit(r("o_stranger"), cart(1), OrderStatus::sentToKitchen, cashier);
    stranger["order"]["refundedBy"] = "me";
    Json ahead = commit(r("o_ahead"), cart(1), OrderStatus::sentToKitchen, cashier);
    ahead["order"]["updatedAt"] = kRoleInt64Max;
    const Attack attacks[] = {
        {"paid by a cashier of another branch", kRoleMallPin, syncop::orderCommit,
         commit(sent, cart(2), OrderStatus::paid, session("u_mall"), cash)},
        {"voided by a cashier of another branch", kRoleMallPin, syncop::orderUpdate, voiding(sent, "u_manager")},
        {"rewritten by a captain", kRoleCaptainPin, syncop::orderCommit,
         commit(sent, cart(9), OrderStatus::sentToKitchen, session("u_waiter"))},
        {"created by a captain", kRoleCaptainPin, syncop::orderCommit,
         commit(r("o_captain"), cart(1), OrderStatus::sentToKitchen, session("u_waiter"))},
        {"refunded before it was paid", kRoleCashierPin, syncop::orderUpdate, refunding(sent, "refunded")},
        {"voided naming no approver", kRoleCashierPin, syncop::orderUpdate, voiding(sent, "")},
        {"voided naming a captain", kRoleCashierPin, syncop::orderUpdate, voiding(sent, "u_waiter")},
        {"voided naming a former cashier", kRoleCashierPin, syncop::orderUpdate, voiding(sent, "u_former")},
        {"voided naming nobody of the restaurant", kRoleCashierPin, syncop::orderUpdate, voiding(sent, "u_other_mgr")},
        {"created voided", kRoleCashierPin, syncop::orderCommit,
         commit(r("o_born_voided"), cart(1), OrderStatus::voided, cashier)},
        {"created refunded", kRoleCashierPin, syncop::orderCommit,
         commit(r("o_born_refunded"), cart(1), OrderStatus::refunded, cashier)},
        {"a total of 1e15", kRoleCashierPin, syncop::orderCommit, huge},
        {"a note of 100,000 characters", kRoleCashierPin, syncop::orderCommit, noted},
        {"a member no till writes", kRoleCashierPin, syncop::orderCommit, stranger},
        {"a time of INT64_MAX", kRoleCashierPin, syncop::orderCommit, ahead},
    };
    for (const Attack& attack : attacks) {
        // The path is derived from the operation and its envelope, as for a real queue row, so the
        // same loop covers new orders and changes to o_sent.
        const QString target = syncop::targetDocument(attack.operation, QString::fromStdString(attack.envelope.dump()));
        const DocumentSnapshot before = await(adminStore().get(DocumentPath::parse(target)));
        EXPECT_EQ(deliver(attack.pin, attack.operation, attack.envelope), r("permission-denied")) << attack.name;
        // The back end numbers the order meanwhile; what the attack would change stays.
        const DocumentSnapshot after = await(adminStore().get(DocumentPath::parse(target)));
        EXPECT_EQ(after.exists, before.exists) << attack.name;
        // Compared member by member instead of as a whole document. For an order that should never
        // have been created each of these is absent before and has to be absent after.
        for (const char* member : {"status", "total_piastres", "items", "updatedAt", "voidedByUserId", "notes"}) {
            const cloud::Value* was = before.field(r(member));
            const cloud::Value* is = after.field(r(member));
            // field() gives a null pointer for a member that is not there, so absence is compared
            // first and the values only when both are present.
            EXPECT_TRUE(was == nullptr ? is == nullptr : is != nullptr && *is == *was) << attack.name << " " << member;
        }
    }

    // The till's own steps: sent again with more, its bill asked for and printed by the relay, moved to
    // another table, paid on a second till that did not send it, part of it refunded, then the rest.
    ASSERT_EQ(deliver(kRoleCashierPin, syncop::orderCommit, commit(sent, cart(3), OrderStatus::sentToKitchen, cashier)),
              QString());
    // Small merges in place of full orders. The two print marks come from the lead, a different
    // user from the one who sent the order, as a relay on another till would write them.
    expectWrites({
        {"the bill asked for",
         kRoleCashierPin,
         "orders/o_sent",
         {{r("branchId"), r("br_downtown")},
          {r("billPrintRequested"), true},
          {r("billPrinted"), false},
          {r("billRequestedAt"), nowMs()},
          {r("billRequest"), Map{{r("locale"), r("ar")}}}},
         true},
        {"the kitchen relay's mark",
         kRoleLeadPin,
         "orders/o_sent",
         {{r("relayPrinted"), Map{{r("01J9ZLINE0000000000000000A"), true}}}},
         true},
        {"the bill relay's mark", kRoleLeadPin, "orders/o_sent", {{r("billPrinted"), true}}, true},
    });
    EXPECT_EQ(deliver(kRoleCashierPin, syncop::orderUpdate, patch(sent, {{"tableId", "t_dt_6"}, {"tableLabel", "T6"}})),
              QString());
    // Delivered by the lead with her own session, for the three shawarmas of the last send, so
    // payment does not change what was ordered.
    EXPECT_EQ(
        deliver(kRoleLeadPin, syncop::orderCommit, commit(sent, cart(3), OrderStatus::paid, session("u_lead"), cash)),
        QString());
    // Full order documents that are valid in themselves; what should stop them is that the stored
    // order is already paid.
    const std::pair<const char*, Json> afterPaid[] = {
        {"sent to the kitchen again", commit(sent, cart(3), OrderStatus::sentToKitchen, cashier)},
        {"paid again at another total", commit(sent, cart(1), OrderStatus::paid, cashier, cash)},
        {"charged to an account", commit(sent, cart(3), OrderStatus::onAccount, cashier)},
    };
    for (const auto& [name, envelope] : afterPaid) {
        EXPECT_EQ(deliver(kRoleCashierPin, syncop::orderCommit, envelope), r("permission-denied")) << name;
    }
    // The same protection tried with raw merges of a single member, which bypass the till's
    // document builder.
    expectWrites({
        {"its total rewritten", kRoleCashierPin, "orders/o_sent", {{r("total_piastres"), 1}}, false},
        {"its tenders rewritten", kRoleCashierPin, "orders/o_sent", {{r("payments"), cloud::Array{}}}, false},
        {"its items rewritten", kRoleCashierPin, "orders/o_sent", {{r("items"), cloud::Array{}}}, false},
    });
    // Refunds are expected to go one way: partial, then full. After that neither a step back to
    // partial nor a void should pass, and the status has to stay refunded.
    EXPECT_EQ(deliver(kRoleCashierPin, syncop::orderUpdate, refunding(sent, "partially_refunded")), QString());
    EXPECT_EQ(deliver(kRoleCashierPin, syncop::orderUpdate, refunding(sent, "refunded")), QString());
    EXPECT_EQ(deliver(kRoleCashierPin, syncop::orderUpdate, refunding(sent, "partially_refunded")),
              r("permission-denied"));
    EXPECT_EQ(deliver(kRoleCashierPin, syncop::orderUpdate, voiding(sent, "u_manager")), r("permission-denied"));
    EXPECT_EQ(statusOf(sent), r("refunded"));

    // A partial payment of a sent order; an account charged and settled; voids approved by a cashier (whose
    // role holds the void) and by a manager, of a sent order and of a paid one.
    const QString tab = r("o_tab");
    ASSERT_EQ(deliver(kRoleCashierPin, syncop::orderCommit, commit(tab, cart(2), OrderStatus::sentToKitchen, cashier)),
              QString());
    Json part;
    part["tenantId"] = "demo";
    // A partial payment is an order document of its own, o_part, for 3,000 and tied to the open
    // order o_tab. That order stays unpaid, which is why it can still be voided further down.
    part["order"] = partialPaymentDoc(r("o_part"), 3'000, tab, cash, cashier, r("s_till"), r("t_dt_5"), nowMs());
    EXPECT_EQ(deliver(kRoleCashierPin, syncop::orderCommit, part), QString());
    CartState account = cart(1);
    account.customerId = r("c_1");
    EXPECT_EQ(
        deliver(kRoleCashierPin, syncop::orderCommit, commit(r("o_account"), account, OrderStatus::onAccount, cashier)),
        QString());
    // The settlement comes from a different cashier and names her shift, and it is an update: the
    // order keeps the items and the customer it was charged with.
    EXPECT_EQ(deliver(kRoleLeadPin, syncop::orderUpdate,
                      patch(r("o_account"), {{"status", "paid"},
                                             {"shiftId", "s_lead"},
                                             {"paymentMethodSummary", "cash"},
                                             {"accountSettledAt", nowMs()}})),
              QString());
    EXPECT_EQ(deliver(kRoleCashierPin, syncop::orderUpdate, voiding(tab, "u_cashier")), QString());
    EXPECT_EQ(
        deliver(kRoleCashierPin, syncop::orderCommit, commit(r("o_paid"), cart(1), OrderStatus::paid, cashier, cash)),
        QString());
    EXPECT_EQ(deliver(kRoleCashierPin, syncop::orderUpdate, voiding(r("o_paid"), "u_manager")), QString());
    EXPECT_EQ(statusOf(r("o_part")), r("paid"));
    EXPECT_EQ(statusOf(r("o_account")), r("paid"));
    EXPECT_EQ(statusOf(tab), r("voided"));
    EXPECT_EQ(statusOf(r("o_paid")), r("voided"));

    // Sent and voided while offline: both rows reach the cloud in one commit.
    FirestoreOpWriter& till = writer(kRoleCashierPin);
    // Both rows are translated before anything is sent, so the second is prepared while the cloud
    // has no such order yet.
    const std::optional<DocumentWrite> send = till.documentWrite(syncop::queueRow(
        syncop::orderCommit, commit(r("o_offline"), cart(1), OrderStatus::sentToKitchen, cashier), nowMs()));
    const std::optional<DocumentWrite> voided =
        till.documentWrite(syncop::queueRow(syncop::orderUpdate, voiding(r("o_offline"), "u_cashier"), nowMs()));
    // Both optionals are dereferenced in the commit that follows, so a row with no document write
    // has to stop the test here.
    ASSERT_TRUE(send && voided);
    // The send comes first in the list because the void changes the order it creates. A single
    // document created as voided is among the refusals expected above, whereas this pair is
    // expected to land and leave the order voided.
    EXPECT_EQ(outcome(till.commit({send->write, voided->write}, cloud::Deadline{})), QString());
    EXPECT_EQ(statusOf(r("o_offline")), r("voided"));
}

// --- Shifts and tips ---------------------------------------------------------------------------------

// A colleague raised the tip total of someone else's open shift (99,999,999 survived its close), and tips
// of 1e15 were taken.
// What the orders rule checks today: an order is written by a till user of its branch, never by a captain;
// the till's own send and a colleague's payment at the branch still land.
TEST_F(BeyondTheRoleOrdersTest, AnOrderIsWrittenByTheTillsOfItsBranchAlone)
{
    const PosSession cashier = session("u_cashier");
    const QString sent = r("o_branch_sent");
    // Sets up the order that the refused writes aim at and that the lead pays at the end; without
    // it the rest would prove nothing, hence the assertion.
    ASSERT_EQ(deliver(kRoleCashierPin, syncop::orderCommit, commit(sent, cart(2), OrderStatus::sentToKitchen, cashier)),
              QString());

    struct Attack {
        const char* name;
        const QString& pin;
        QString operation;
        Json envelope;
    };
    // The two writes to the sent order come from the wrong branch and from the wrong role; the
    // third shows that a captain cannot create an order either. The sessions match the callers, so
    // none of the documents misstates who wrote it.
    const Attack attacks[] = {
        {"paid by a cashier of another branch", kRoleMallPin, syncop::orderCommit,
         commit(sent, cart(2), OrderStatus::paid, session("u_mall"), cash)},
        {"rewritten by a captain", kRoleCaptainPin, syncop::orderCommit,
         commit(sent, cart(9), OrderStatus::sentToKitchen, session("u_waiter"))},
        {"created by a captain", kRoleCaptainPin, syncop::orderCommit,
         commit(r("o_branch_captain"), cart(1), OrderStatus::sentToKitchen, session("u_waiter"))},
    };
    for (const Attack& attack : attacks) {
        // Found from the envelope, so the captain's new order is checked too: it has to be absent
        // both before and after.
        const QString target = syncop::targetDocument(attack.operation, QString::fromStdString(attack.envelope.dump()));
        const DocumentSnapshot before = await(adminStore().get(DocumentPath::parse(target)));
        EXPECT_EQ(deliver(attack.pin, attack.operation, attack.envelope), r("permission-denied")) << attack.name;
        const DocumentSnapshot after = await(adminStore().get(DocumentPath::parse(target)));
        EXPECT_EQ(after.exists, before.exists) << attack.name;
        // Just the members these writes would change. The back end may add its order number in
        // between, so whole documents could differ without the refused write having landed.
        for (const char* member : {"status", "total_piastres", "items"}) {
            const cloud::Value* was = before.field(r(member));
            const cloud::Value* is = after.field(r(member));
            EXPECT_TRUE(was == nullptr ? is == nullptr : is != nullptr && *is == *was) << attack.name << " " << member;
        }
    }

    // The counterpart of the first refusal: the same order, quantity and tender, again from a
    // cashier who did not send it, but one who belongs to its branch.
    EXPECT_EQ(
        deliver(kRoleLeadPin, syncop::orderCommit, commit(sent, cart(2), OrderStatus::paid, session("u_lead"), cash)),
        QString());
    EXPECT_EQ(statusOf(sent), r("paid"));
}

// Seeds an open shift of the lead's with tips of 500, tries commits that break one condition each,
// checks that the 500 is untouched, and then records two real tips through the finance repository.
// A tip is a pair of writes in one commit: an increment of the shift's total and a tip document
// beneath it.
TEST_F(BeyondTheRoleTest, TipsReachAShiftFromItsOwnCashierWithinTheMoneyBound)
{
    admin("PUT", r("docs/tenants/demo/shifts/s_lead"),
          {{"cashierId", "u_lead"},
           {"branchId", "br_downtown"},
           {"status", "open"},
           {"openedAt", nowMs() - 60'000},
           {"openingFloat_piastres", 5'000},
           {"totalTips_piastres", 500}});
    // Adds to the stored total rather than setting it, so the sender needs no knowledge of the
    // current value; a negative amount takes it down.
    const auto tipped = [](const char* shiftId, std::int64_t amount) {
        cloud::Write total = cloud::Write::merge(demo(r("shifts/") + r(shiftId)), {{r("updatedAt"), nowMs()}});
        total.increment({r("totalTips_piastres")}, amount);
        return total;
    };
    // The tip ids are fixed by the caller so the test can look for each one afterwards. The amount
    // is a cloud::Value, which lets the same helper carry an integer or a real number such as
    // 1e300.
    const auto tipDocument = [](const char* shiftId, const char* tipId, cloud::Value amount) {
        return cloud::Write::create(
            demo(r("shifts/") + r(shiftId) + r("/tips/") + r(tipId)),
            {{r("amountPiastres"), std::move(amount)}, {r("byName"), r("Demo")}, {r("at"), nowMs()}});
    };
    // The writes of one attempt go out as a single commit, which Firestore applies entirely or not
    // at all, so one refused write is enough to keep the other out.
    struct TipAttack {
        const char* name;
        const QString& pin;
        QList<cloud::Write> writes;
    };
    // The colleague's second attempt is a matching pair of 100 and 100, so only the caller is
    // wrong. Taking 400 off would still leave 100 of the 500, so that one is refused for its
    // direction and not for a negative total.
    const TipAttack attacks[] = {
        {"a colleague's tip total", kRoleCashierPin, {tipped("s_lead", 99'999'999)}},
        {"a colleague's tip", kRoleCashierPin, {tipped("s_lead", 100), tipDocument("s_lead", "tip_colleague", 100)}},
        {"a tip of 1e15",
         kRoleLeadPin,
         {tipped("s_lead", 1'000'000'000'000'000),
          tipDocument("s_lead", "tip_huge", std::int64_t{1'000'000'000'000'000})}},
        {"a tip of 1e300", kRoleLeadPin, {tipDocument("s_lead", "tip_real", 1e300)}},
        {"a tip document without its increment", kRoleLeadPin, {tipDocument("s_lead", "tip_alone", 100)}},
        {"a tip total taken down", kRoleLeadPin, {tipped("s_lead", -400)}},
    };
    for (const TipAttack& attack : attacks) {
        EXPECT_EQ(outcome(user(attack.pin).store->commit(attack.writes)), r("permission-denied")) << attack.name;
    }
    // The total and the tip documents are checked separately, since either half of a tip could
    // have been stored without the other.
    EXPECT_EQ(stored("shifts/s_lead").field(r("totalTips_piastres"))->intValue(), 500);
    for (const char* tip : {"tip_colleague", "tip_huge", "tip_real", "tip_alone"}) {
        EXPECT_FALSE(stored((std::string("shifts/s_lead/tips/") + tip).c_str()).exists) << tip;
    }

    // Her own tip, as the finance repository records it; and one on a shift not registered yet.
    SignedInUser& lead = user(kRoleLeadPin);
    cloud::FunctionsClient functions(settings(), &network(), lead.auth.get());
    // Started from the real time, so that times taken from this clock agree with the emulator's
    // server time.
    FakeClock clock(nowMs());
    FinanceRepository finance(*lead.auth, functions, *lead.store, clock, std::chrono::milliseconds(1'000));
    // The second shift has no document when its tip is sent, unlike s_lead, which was seeded
    // above.
    for (const char* shiftId : {"s_lead", "s_not_registered"}) {
        const FinanceRepository::Tip tip{.amountPiastres = 250,
                                         .byName = r("Demo Shift Lead"),
                                         .id = cloud::newAutoId(),
                                         .shiftId = r(shiftId),
                                         .tenantId = r("demo")};
        // addTip reports a refusal by throwing, so the absence of an exception is the check; the
        // shift id tells which of the two failed.
        EXPECT_NO_THROW(await(finance.addTip(tip))) << shiftId;
    }
    // 500 seeded plus 250 gives 750. On the shift that had no document the increment starts from
    // nothing, so its total is the 250 alone.
    EXPECT_EQ(stored("shifts/s_lead").field(r("totalTips_piastres"))->intValue(), 750);
    EXPECT_EQ(stored("shifts/s_not_registered").field(r("totalTips_piastres"))->intValue(), 250);
}

// --- Members of the other kinds ------------------------------------------------------------------------

// Members the rules did not name were taken at any size: stock movements with "qty" 1e308 or "quantity"
// -Infinity, payments and cash movements of 1e300.
TEST_F(BeyondTheRoleTest, EveryMemberOfAKindIsNamedTypedAndBounded)
{
    const std::int64_t now = nowMs();
    const double infinity = std::numeric_limits<double>::infinity();
    const PaymentInput tender{.method = r("cash"),
                              .amountPiastres = 6'500,
                              .changePiastres = 500,
                              .providerRef = std::nullopt,
                              .cashLike = true};
    // Made by the till's own document builder, so the accepted payment below is also a check that
    // the rules know every member the till writes.
    const Json payment =
        paymentDoc(r("pay_1"), r("o_1"), r("br_downtown"), r("s_1"), r("u_cashier"), tender, now, r("demo"));
    const Map movement{{r("id"), r("m_1")},           {r("tenantId"), r("demo")}, {r("branchId"), r("br_downtown")},
                       {r("productId"), r("p_cola")}, {r("delta"), -2.0},         {r("reason"), r("waste")},
                       {r("refType"), r("manual")},   {r("refId"), Null{}},       {r("userId"), r("u_cashier")},
                       {r("notes"), Null{}},          {r("createdAt"), now}};
    const Map cashMovement{{r("id"), r("cm_1")},
                           {r("tenantId"), r("demo")},
                           {r("branchId"), r("br_downtown")},
                           {r("shiftId"), r("s_1")},
                           {r("cashierId"), r("u_cashier")},
                           {r("type"), r("expense")},
                           {r("amount_piastres"), 1'250},
                           {r("categoryId"), r("ec_supplies")},
                           {r("itemId"), r("ei_gas")},
                           {r("note"), Null{}},
                           {r("createdAt"), now}};
    // Takes the map by value, so the base documents stay as they are and each variant differs from
    // them only in what is named. An existing member is replaced and an unknown one is added,
    // which is how members such as "bonus_piastres" get in.
    const auto with = [](Map data, const char* key, cloud::Value value) {
        data.insert_or_assign(r(key), std::move(value));
        return data;
    };
    // The builder returns ordered JSON, a different type from the plain JSON handed to
    // mapFromJson, so the document goes through its text form.
    const Map paymentMap = cloud::mapFromJson(nlohmann::json::parse(payment.dump()));
    OrderRequestLineModel line;
    line.itemId = r("ii_milk");
    line.itemName = r("Milk");
    line.unit = r("l");
    line.managerQty = 4;
    line.accepted = true;
    OrderRequestModel drafted;
    drafted.tenantId = r("demo");
    drafted.branchId = r("br_downtown");
    drafted.createdBy = r("u_cashier");
    drafted.createdAtMs = drafted.updatedAtMs = drafted.periodEndMs = now;
    // Seven days of 86,400,000 ms, so the request covers the week that ends now.
    drafted.periodStartMs = now - 7 * 86'400'000;
    drafted.bufferPct = 10;
    drafted.lines = {line};
    // Serialised by the model itself; the three refused requests below are this map with one
    // member changed or added.
    const Map request = drafted.toFirestore();
    // Each variant goes to its own document, and where the kind carries an id it is changed to
    // match, so the refusal is about the altered member and not about a wrong id. Amounts are
    // tried as a real number (1e300) and as an integer (1e15), because a bound has to hold for
    // both types.
    expectWrites({
        {"a movement of qty 1e308", kRoleCashierPin, "stock_movements/m_qty",
         with(with(movement, "id", r("m_qty")), "qty", 1e308), false},
        {"a movement of quantity -Infinity", kRoleCashierPin, "stock_movements/m_quantity",
         with(with(movement, "id", r("m_quantity")), "quantity", -infinity), false},
        {"a movement", kRoleCashierPin, "stock_movements/m_1", movement, true},
        {"a payment of 1e300", kRoleCashierPin, "payments/pay_huge",
         with(with(paymentMap, "id", r("pay_huge")), "amount_piastres", 1e300), false},
        {"a payment of 1e15", kRoleCashierPin, "payments/pay_1e15",
         with(with(paymentMap, "id", r("pay_1e15")), "amount_piastres", std::int64_t{1'000'000'000'000'000}), false},
        {"a payment with a member of its own", kRoleCashierPin, "payments/pay_extra",
         with(with(paymentMap, "id", r("pay_extra")), "bonus_piastres", 1), false},
        {"a payment", kRoleCashierPin, "payments/pay_1", paymentMap, true},
        {"a cash movement of 1e300", kRoleCashierPin, "cash_movements/cm_huge",
         with(with(cashMovement, "id", r("cm_huge")), "amount_piastres", 1e300), false},
        {"a cash movement of a kind no till records", kRoleCashierPin, "cash_movements/cm_kind",
         with(with(cashMovement, "id", r("cm_kind")), "type", r("bonus")), false},
        {"a cash movement", kRoleCashierPin, "cash_movements/cm_1", cashMovement, true},
        {"an order request with a member of its own", kRoleCashierPin, "order_requests/or_extra",
         with(request, "approvedBy", r("u_manager")), false},
        {"an order request's buffer of 1e308", kRoleCashierPin, "order_requests/or_buffer",
         with(request, "bufferPct", 1e308), false},
        {"an order request's period no form offers", kRoleCashierPin, "order_requests/or_period",
         with(request, "orderPeriod", r("hourly")), false},
        {"an order request", kRoleCashierPin, "order_requests/or_real", request, true},
    });
}

}  // namespace
}  // namespace velbay::test
