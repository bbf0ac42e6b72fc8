// What a signed-in user of the restaurant could do beyond the rights of the role, attacked through the
// security rules on the emulator and the local back end's functions: another till's device document, shifts
// opened without the right or in a colleague's name, a count no manager approved, the factory's records,
// kitchen stations, the audit log and notifications. Each attack is refused and stores nothing; beside it,
// the path a till really takes still goes through.
#include "support/local_backend_fixture.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/functions_client.h"
#include "core/utils/datetime.h"

#include <gtest/gtest.h>

#include <map>

namespace velbay::test {
namespace {

using cloud::DocumentPath;
using cloud::DocumentSnapshot;
using cloud::Map;
using Json = nlohmann::ordered_json;

const QString kRightsManagerPin = QStringLiteral("111111");      // u_manager: every permission, every branch
const QString kRightsCashierPin = QStringLiteral("222222");      // u_cashier: Downtown and City Mall
const QString kRightsCaptainPin = QStringLiteral("333333");      // u_waiter: no shift right
const QString kRightsLeadPin = QStringLiteral("444444");         // u_lead: a cashier of both branches
const QString kRightsStorekeeperPin = QStringLiteral("555555");  // u_store: "inventory.*", "settings.printer.write"
const QString kRightsMallPin = QStringLiteral("666666");         // u_mall: City Mall only

QString rt(const char* text)
{
    return QString::fromUtf8(text);
}

struct RightsAnswer {
    int httpStatus = 200;
    QString reason;  // error.details.reason, else error.status; "" for a success
    QString message;
};

// One write and whether the rules take it.
struct RightsAttempt {
    const char* name;
    const char* path;  // under tenants/demo
    Map data;
    bool allowed;
};

class BeyondTheRoleRightsTest : public LocalBackendTest {
protected:
    // The user of `pin`, signed in on the till `deviceId` ("" for a sign-in that names no till).
    SignedInUser& user(const QString& pin, const QString& deviceId = {})
    {
        const QString key = pin + QLatin1Char('@') + deviceId;
        const auto found = m_users.find(key);
        if (found != m_users.end()) {
            return found->second;
        }
        return m_users.emplace(key, signIn(rt("demo"), pin, deviceId)).first->second;
    }

    RightsAnswer call(SignedInUser& caller, const char* name, const Json& data)
    {
        cloud::FunctionsClient functions(settings(), &network(), caller.auth.get());
        try {
            await(functions.call(rt(name), data));
            return {};
        } catch (const cloud::FunctionsError& error) {
            const nlohmann::json& details = error.details();
            const QString reason = details.is_object() && details.contains("reason") && details["reason"].is_string()
                                       ? QString::fromStdString(details["reason"].get<std::string>())
                                       : error.status();
            return {error.httpStatus(), reason, error.message()};
        }
    }

    template <class T>
    static QString outcome(QCoro::Task<T>&& write)
    {
        try {
            await(std::move(write));
            return {};
        } catch (const cloud::CloudError& error) {
            return error.code();
        }
    }

    void expectWrites(SignedInUser& writer, std::initializer_list<RightsAttempt> attempts)
    {
        for (const RightsAttempt& attempt : attempts) {
            const QString code = outcome(writer.store->merge(demo(attempt.path), attempt.data));
            EXPECT_EQ(code, attempt.allowed ? QString() : rt("permission-denied")) << attempt.name;
        }
    }

    static DocumentPath demo(const QString& path)
    {
        return DocumentPath::parse(QStringLiteral("tenants/demo/") + path);
    }
    static DocumentPath demo(const char* path) { return demo(rt(path)); }
    DocumentSnapshot stored(const QString& path) { return await(adminStore().get(demo(path))); }
    DocumentSnapshot stored(const char* path) { return stored(rt(path)); }

    void device(const char* id, const char* branchId, std::int64_t lastSeenAt)
    {
        await(adminStore().set(demo(QStringLiteral("devices/") + rt(id)),
                               {{rt("branchId"), rt(branchId)}, {rt("lastSeenAt"), lastSeenAt}}));
    }

    static Json opening(const char* shiftId, const char* branchId, const char* deviceId)
    {
        return {{"shiftId", shiftId},   {"branchId", branchId},  {"openingFloatPiastres", 10'000},
                {"deviceId", deviceId}, {"platform", "windows"}, {"kind", "pos"}};
    }
    // A shift opened offline on `deviceId`, as its till replays it.
    static Json offlineOpening(const char* shiftId, const char* deviceId, const char* cashierId, std::int64_t openedAt)
    {
        Json data = opening(shiftId, "br_downtown", deviceId);
        data["openedOffline"] = true;
        data["cashierId"] = cashierId;
        data["openedAt"] = openedAt;
        return data;
    }

private:
    std::map<QString, SignedInUser> m_users;
};

// Anyone could write any till's device document: move its heartbeat to now + 59 s or to 0, move it to
// another branch or forge its counters, and a captain could write one to stand for a till.
TEST_F(BeyondTheRoleRightsTest, ADeviceDocumentIsWrittenByItsOwnTillAlone)
{
    const std::int64_t now = nowMs();
    const Map heartbeat{{rt("platform"), rt("windows")},
                        {rt("lastSeenAt"), now},
                        {rt("syncState"), rt("idle")},
                        {rt("syncPending"), 0},
                        {rt("syncTerminalErrors"), 0}};
    const Map registration{
        {rt("name"), rt("POS \u00B7 Downtown")}, {rt("branchId"), rt("br_downtown")}, {rt("kind"), rt("pos")},
        {rt("hasKitchenPrinter"), true},         {rt("platform"), rt("windows")},     {rt("lastSeenAt"), now}};
    // The till d_till's own registration and heartbeat, under the cashier signed in on it.
    SignedInUser& onHerTill = user(kRightsCashierPin, rt("d_till"));
    expectWrites(onHerTill, {{"the till's own registration", "devices/d_till", registration, true},
                             {"the till's own heartbeat", "devices/d_till", heartbeat, true}});
    const DocumentSnapshot before = stored("devices/d_till");

    expectWrites(user(kRightsLeadPin, rt("d_lead")),
                 {
                     {"a colleague's till beats for hers", "devices/d_till", heartbeat, false},
                     {"her heartbeat moved ahead", "devices/d_till", {{rt("lastSeenAt"), now + 59'000}}, false},
                     {"her heartbeat moved to 0", "devices/d_till", {{rt("lastSeenAt"), 0}}, false},
                     {"her till moved to City Mall", "devices/d_till", {{rt("branchId"), rt("br_mall")}}, false},
                     {"her counters forged", "devices/d_till", {{rt("syncTerminalErrors"), 999}}, false},
                     {"his own till's heartbeat", "devices/d_lead", heartbeat, true},
                 });
    expectWrites(user(kRightsCaptainPin), {{"a captain standing for a till", "devices/d_fake", registration, false},
                                           {"a captain beating for her till", "devices/d_till", heartbeat, false}});
    expectWrites(user(kRightsManagerPin),
                 {{"a manager signed in on no till", "devices/d_till", {{rt("lastSeenAt"), now + 1}}, false}});
    EXPECT_EQ(stored("devices/d_till").data, before.data);
    EXPECT_FALSE(stored("devices/d_fake").exists);

    // Her own till keeps within the bounds: no heartbeat ahead of the clock, no branch that is not hers.
    expectWrites(
        onHerTill,
        {{"her own heartbeat five minutes ahead", "devices/d_till", {{rt("lastSeenAt"), now + 300'000}}, false}});
    expectWrites(user(kRightsMallPin, rt("d_mall_till")),
                 {{"a City Mall till registered at Downtown", "devices/d_mall_till", registration, false},
                  {"a City Mall till registered at City Mall",
                   "devices/d_mall_till",
                   {{rt("branchId"), rt("br_mall")}, {rt("lastSeenAt"), now}},
                   true}});

    // The identity a refreshed token carries still names the till of the sign-in.
    await(onHerTill.auth->idToken(true));
    expectWrites(onHerTill, {{"the till's heartbeat after a refresh", "devices/d_till", heartbeat, true}});
}

// A captain opened a POS shift with no shift right; a colleague registered an offline shift in another
// cashier's name on a till he named (the cashier then refused as "already open" for good); openedAt 1
// (1970) and +290 s were stored.
TEST_F(BeyondTheRoleRightsTest, AShiftIsOpenedByItsRightWithinTheClockAndRegisteredForAnotherFromHerOwnTill)
{
    const std::int64_t now = nowMs();
    device("d_till", "br_downtown", now);
    device("d_lead", "br_downtown", now);
    device("d_captain", "br_downtown", now);
    struct Case {
        const char* name;
        SignedInUser& caller;
        Json data;
        const char* reason;
    };
    const Case attacks[] = {
        {"a captain's own POS shift", user(kRightsCaptainPin, rt("d_captain")),
         opening("s_captain", "br_downtown", "d_captain"), "permission-denied"},
        {"her shift registered from his own till", user(kRightsLeadPin, rt("d_lead")),
         offlineOpening("s_from_his", "d_till", "u_cashier", now - 600'000), "not_own_shift"},
        {"her shift registered by a captain on her till", user(kRightsCaptainPin, rt("d_till")),
         offlineOpening("s_by_captain", "d_till", "u_cashier", now - 600'000), "permission-denied"},
        {"her shift from no till", user(kRightsLeadPin),
         offlineOpening("s_no_till", "d_till", "u_cashier", now - 600'000), "not_own_shift"},
        {"a captain's shift registered on a till", user(kRightsLeadPin, rt("d_till")),
         offlineOpening("s_for_captain", "d_till", "u_waiter", now - 600'000), "not_own_shift"},
        {"an offline opening in 1970", user(kRightsCashierPin, rt("d_till")),
         offlineOpening("s_1970", "d_till", "u_cashier", 1), "invalid_argument"},
        {"an offline opening 290 s ahead", user(kRightsCashierPin, rt("d_till")),
         offlineOpening("s_ahead", "d_till", "u_cashier", now + 290'000), "invalid_argument"},
        {"her shift registered 290 s ahead", user(kRightsLeadPin, rt("d_till")),
         offlineOpening("s_hers_ahead", "d_till", "u_cashier", now + 290'000), "not_own_shift"},
    };
    for (const Case& attack : attacks) {
        const RightsAnswer answer = call(attack.caller, "openShift", attack.data);
        EXPECT_EQ(answer.reason, rt(attack.reason)) << attack.name;
        EXPECT_FALSE(
            stored(QStringLiteral("shifts/") + QString::fromStdString(attack.data["shiftId"].get<std::string>()))
                .exists)
            << attack.name;
    }

    // Her offline opening, registered from her own till under the colleague who signed in there next.
    const std::int64_t openedAt = now - 600'000;
    EXPECT_EQ(
        call(user(kRightsLeadPin, rt("d_till")), "openShift", offlineOpening("s_hers", "d_till", "u_cashier", openedAt))
            .httpStatus,
        200);
    const DocumentSnapshot hers = stored("shifts/s_hers");
    EXPECT_EQ(hers.field(rt("cashierId"))->stringValue(), rt("u_cashier"));
    EXPECT_EQ(hers.field(rt("openedAt"))->intValue(), openedAt);
    // Opened online, a shift opens by the server's clock whatever time the call names.
    Json online = opening("s_lead", "br_downtown", "d_lead");
    online["openedAt"] = 1;
    EXPECT_EQ(call(user(kRightsLeadPin, rt("d_lead")), "openShift", online).httpStatus, 200);
    EXPECT_GE(stored("shifts/s_lead").field(rt("openedAt"))->intValue().value_or(0), now);
}

// A shift in a cashier's name on a till that is no longer live answered her "already_open" for good.
TEST_F(BeyondTheRoleRightsTest, AShiftOnATillThatWentQuietHoldsItsCashierNoLonger)
{
    const std::int64_t now = nowMs();
    device("d_old", "br_downtown", now);
    device("d_cashier", "br_downtown", now);
    ASSERT_EQ(call(user(kRightsLeadPin, rt("d_old")), "openShift",
                   offlineOpening("s_old", "d_old", "u_cashier", now - 60'000))
                  .httpStatus,
              200);
    // While that till beats, she is held: it may be her own, running.
    EXPECT_EQ(call(user(kRightsCashierPin, rt("d_cashier")), "openShift", opening("s_new", "br_downtown", "d_cashier"))
                  .reason,
              rt("already_open"));
    EXPECT_FALSE(stored("shifts/s_new").exists);

    // 91 s after its last heartbeat it is no live till: she opens at hers.
    setBackendClockOffsetMs(91'000);
    device("d_cashier", "br_downtown", now + 91'000);
    EXPECT_EQ(call(user(kRightsCashierPin, rt("d_cashier")), "openShift", opening("s_new", "br_downtown", "d_cashier"))
                  .httpStatus,
              200);
    EXPECT_EQ(stored("shifts/s_new").field(rt("status"))->stringValue(), rt("open"));
}

// applyStocktake asked only "inventory.read": any cashier set any level of her branches, and one call of
// 20,000 lines stored 20,000 movements.
TEST_F(BeyondTheRoleRightsTest, AStocktakeCarriesAnApprovalTheBackEndChecks)
{
    const auto count = [](Json approval, std::size_t lines = 1) {
        Json counted = Json::array();
        for (std::size_t i = 0; i < lines; ++i) {
            counted.push_back({{"itemId", "ii_flour"}, {"counted", 0.0}});
        }
        Json data{{"branchId", "br_downtown"}, {"lines", std::move(counted)}, {"byName", "Demo Cashier"}};
        if (!approval.is_null()) {
            data["approval"] = std::move(approval);
        }
        return data;
    };
    const auto approval = [](const char* userId, const char* pin) { return Json{{"userId", userId}, {"pin", pin}}; };
    struct Case {
        const char* name;
        Json data;
        int httpStatus;
    };
    const Case attacks[] = {
        {"no approval", count(nullptr), 403},
        {"the manager named with a wrong PIN", count(approval("u_manager", "123456")), 403},
        {"the manager named with her own PIN", count(approval("u_manager", "222222")), 403},
        {"approved by herself, who may not adjust", count(approval("u_cashier", "222222")), 403},
        {"approved by a captain", count(approval("u_waiter", "333333")), 403},
        {"an approval that is no PIN", count(approval("u_manager", "1e5")), 403},
        {"5,001 lines", count(approval("u_manager", "111111"), 5'001), 400},
    };
    const DocumentSnapshot flourBefore = stored("inventory/br_downtown_ii_flour");
    SignedInUser& cashier = user(kRightsCashierPin, rt("d_till"));
    for (const Case& attack : attacks) {
        EXPECT_EQ(call(cashier, "applyStocktake", attack.data).httpStatus, attack.httpStatus) << attack.name;
    }
    EXPECT_EQ(stored("inventory/br_downtown_ii_flour").data, flourBefore.data);
    const cloud::Query counts =
        cloud::Query{cloud::CollectionPath::parse(rt("tenants/demo/stock_movements")), {}, std::nullopt}.where(
            rt("reason"), rt("count"));
    EXPECT_TRUE(await(adminStore().query(counts)).isEmpty());

    // The manager's approval, and the storekeeper's ("inventory.*"), count.
    Json approved = count(approval("u_manager", "111111"));
    approved["lines"][0]["counted"] = 3.0;
    ASSERT_EQ(call(cashier, "applyStocktake", approved).httpStatus, 200);
    EXPECT_EQ(stored("inventory/br_downtown_ii_flour").field(rt("onHand"))->numberValue(), 3.0);
    approved = count(approval("u_store", "555555"));
    approved["lines"][0]["counted"] = 4.0;
    ASSERT_EQ(call(cashier, "applyStocktake", approved).httpStatus, 200);
    EXPECT_EQ(stored("inventory/br_downtown_ii_flour").field(rt("onHand"))->numberValue(), 4.0);
    EXPECT_EQ(await(adminStore().query(counts)).size(), 2);
}

// A production order's lines were rewritable at any status and the factory booked them (bread +1e9);
// kitchen stations were anyone's; audit entries could be rewritten; a 1 MB notification was taken.
TEST_F(BeyondTheRoleRightsTest, FactoryStationsAuditAndNotificationsAskTheScreensRight)
{
    const cloud::Array hugeLines{cloud::Value(Map{{rt("itemId"), rt("p_bread")}, {rt("confirmedQty"), 1e9}})};
    const Map draft{{rt("tenantId"), rt("demo")},
                    {rt("warehouseId"), rt("wh_central")},
                    {rt("status"), rt("draft")},
                    {rt("lines"), cloud::Array{}}};
    const Map stations{{rt("stations"), cloud::Array{}}};
    const auto notification = [](Map extra) {
        Map body{{rt("tenantId"), rt("demo")},
                 {rt("type"), rt("production_gap")},
                 {rt("severity"), rt("warning")},
                 {rt("title_en"), rt("Production raw-material gap")},
                 {rt("body_en"), rt("1 raw material(s) short for a production order.")},
                 {rt("audience"), rt("managers")},
                 {rt("targetUserId"), cloud::Null{}},
                 {rt("productionOrderId"), rt("prod_seed_1")},
                 {rt("gaps"), cloud::Array{cloud::Value(Map{{rt("itemId"), rt("ii_flour")}, {rt("gapQty"), 2.0}})}},
                 {rt("read"), false},
                 {rt("createdAt"), nowMs()}};
        for (auto& [key, value] : extra) {
            body.insert_or_assign(key, value);
        }
        return body;
    };
    await(adminStore().set(demo("audit_log/a_void"),
                           {{rt("action"), rt("order.void")}, {rt("managerId"), rt("u_manager")}}));

    SignedInUser& cashier = user(kRightsCashierPin, rt("d_till"));
    expectWrites(
        cashier,
        {
            {"a cashier's production order", "production_orders/prod_cashier", draft, false},
            {"a cashier's lines of a confirmed order",
             "production_orders/prod_seed_1",
             {{rt("lines"), hugeLines}},
             false},
            {"a cashier's approval of production",
             "production_orders/prod_seed_1",
             {{rt("status"), rt("in_progress")}},
             false},
            {"a cashier's kitchen stations", "config/kitchen_stations/branches/br_downtown", stations, false},
            {"a cashier's notification", "notifications/n_cashier", notification({}), false},
            {"an audit entry rewritten", "audit_log/a_void", {{rt("managerId"), rt("u_cashier")}}, false},
            {"an audit entry written", "audit_log/a_new", {{rt("action"), rt("inventory.adjust")}}, true},
            {"the same entry landing again", "audit_log/a_new", {{rt("action"), rt("inventory.adjust")}}, true},
            {"the new entry rewritten", "audit_log/a_new", {{rt("action"), rt("order.void")}}, false},
        });
    SignedInUser& factory = user(kRightsStorekeeperPin);
    expectWrites(
        factory,
        {
            {"lines of an order in production", "production_orders/prod_seed_2", {{rt("lines"), hugeLines}}, false},
            {"a notification of 1 MB", "notifications/n_huge",
             notification({{rt("body_en"), QString(1'000'000, QLatin1Char('x'))}}), false},
            {"a notification of its own shape", "notifications/n_forged", notification({{rt("html"), rt("<script>")}}),
             false},
            {"the factory's notification", "notifications/n_gap", notification({}), true},
            {"the factory's kitchen stations", "config/kitchen_stations/branches/br_downtown", stations, true},
            {"the factory's quantities of a confirmed order",
             "production_orders/prod_seed_1",
             {{rt("lines"), cloud::Array{}}},
             true},
            {"a draft dispatched by the warehouse", "production_orders/prod_draft", draft, true},
        });
    EXPECT_EQ(stored("audit_log/a_void").field(rt("managerId"))->stringValue(), rt("u_manager"));
    EXPECT_FALSE(stored("production_orders/prod_cashier").exists);
    EXPECT_EQ(stored("production_orders/prod_seed_1").field(rt("status"))->stringValue(), rt("confirmed"));
    EXPECT_FALSE(stored("notifications/n_huge").exists);

    // A report completes an order in production, by the factory's right.
    const auto report = [](const char* id, const char* orderId, std::size_t lines) {
        const cloud::Array reportLines(lines, cloud::Value(Map{{rt("itemId"), rt("p_bread")}}));
        return QList<cloud::Write>{
            cloud::Write::replace(
                demo(QStringLiteral("production_reports/") + rt(id)),
                {{rt("tenantId"), rt("demo")}, {rt("productionOrderId"), rt(orderId)}, {rt("lines"), reportLines}}),
            cloud::Write::merge(demo(QStringLiteral("production_orders/") + rt(orderId)),
                                {{rt("status"), rt("completed")}})};
    };
    const std::size_t orderLines = stored("production_orders/prod_seed_2").field(rt("lines"))->arrayValue()->size();
    EXPECT_EQ(outcome(cashier.store->commit(report("prep_cashier", "prod_seed_2", 1))), rt("permission-denied"));
    EXPECT_EQ(outcome(factory.store->commit(report("prep_confirmed", "prod_seed_1", 0))), rt("permission-denied"));
    EXPECT_EQ(stored("production_orders/prod_seed_2").field(rt("status"))->stringValue(), rt("in_progress"));
    EXPECT_EQ(outcome(factory.store->commit(report("prep_real", "prod_seed_2", orderLines))), QString());
    EXPECT_TRUE(stored("production_reports/prep_real").exists);
}

}  // namespace
}  // namespace velbay::test
