// What a signed-in user of the restaurant can do to a colleague's work, attacked as a till user would:
// through the security rules on the emulator and the local back end's functions. Each attack is refused,
// and the path a till really takes still goes through.
#include "support/fake_clock.h"
#include "support/local_backend_fixture.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/functions_client.h"
#include "core/session/session_guard.h"
#include "core/utils/datetime.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace velbay::test {
namespace {

using cloud::DocumentPath;
using cloud::DocumentSnapshot;
using cloud::Map;
using Json = nlohmann::ordered_json;

const QString kHcManagerPin = QStringLiteral("111111");  // every permission, every branch
const QString kHcCashierPin = QStringLiteral("222222");  // u_cashier: Downtown and City Mall
const QString kHcCaptainPin = QStringLiteral("333333");  // u_waiter, a captain: no inventory permission
const QString kHcLeadPin = QStringLiteral("444444");     // u_lead, a cashier of both branches
const QString kHcMallPin = QStringLiteral("666666");     // u_mall: City Mall only (limit of 2 tills)

QString hcText(const char* text)
{
    return QString::fromUtf8(text);
}

struct HostileAnswer {
    int httpStatus = 200;
    QString reason;  // error.details.reason, else error.status; "" for a success
    QString message;
    Json result;
};

// One write a colleague might try, and whether the rules take it.
struct HostileWrite {
    const char* name;
    const char* path;  // under tenants/demo
    Map data;
    bool allowed;
};

class HostileColleagueTest : public LocalBackendTest {
protected:
    SignedInUser& user(const QString& pin)
    {
        const auto found = m_users.find(pin);
        if (found != m_users.end()) {
            return found->second;
        }
        return m_users.emplace(pin, signIn(QStringLiteral("demo"), pin)).first->second;
    }

    // The user of `pin` signed in on the till `deviceId`.
    SignedInUser& userOn(const QString& pin, const QString& deviceId)
    {
        const QString key = pin + QLatin1Char('@') + deviceId;
        const auto found = m_users.find(key);
        if (found != m_users.end()) {
            return found->second;
        }
        return m_users.emplace(key, signIn(QStringLiteral("demo"), pin, deviceId)).first->second;
    }

    HostileAnswer call(const QString& pin, const QString& name, const Json& data)
    {
        return call(user(pin), name, data);
    }

    HostileAnswer call(SignedInUser& caller, const QString& name, const Json& data)
    {
        cloud::FunctionsClient functions(settings(), &network(), caller.auth.get());
        try {
            const Json body = await(functions.call(name, data));
            return {200, {}, {}, body.value("result", Json())};
        } catch (const cloud::FunctionsError& error) {
            const nlohmann::json& details = error.details();
            const QString reason = details.is_object() && details.contains("reason") && details["reason"].is_string()
                                       ? QString::fromStdString(details["reason"].get<std::string>())
                                       : error.status();
            return {error.httpStatus(), reason, error.message(), nullptr};
        }
    }

    // "" when the write goes through, else the error code.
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

    void expectWrites(const QString& pin, std::initializer_list<HostileWrite> writes)
    {
        for (const HostileWrite& write : writes) {
            const QString code = outcome(user(pin).store->merge(demo(write.path), write.data));
            EXPECT_EQ(code, write.allowed ? QString() : hcText("permission-denied")) << write.name;
        }
    }

    static DocumentPath demo(const QString& path)
    {
        return DocumentPath::parse(QStringLiteral("tenants/demo/") + path);
    }
    static DocumentPath demo(const char* path) { return demo(hcText(path)); }
    DocumentSnapshot stored(const QString& path) { return await(adminStore().get(demo(path))); }

    void liveDevice(const QString& id)
    {
        await(adminStore().set(demo(QStringLiteral("devices/") + id), {{hcText("lastSeenAt"), nowMs()}}));
    }

    static Json opening(const QString& shiftId, const QString& branchId, const QString& deviceId)
    {
        return {{"shiftId", shiftId.toStdString()},
                {"branchId", branchId.toStdString()},
                {"openingFloatPiastres", 10'000},
                {"deviceId", deviceId.toStdString()},
                {"platform", "windows"},
                {"kind", "pos"}};
    }

    // The replay of a shift the till opened offline, sent under its own cashier.
    static Json offlineOpening(const QString& shiftId, const QString& branchId, const QString& deviceId,
                               const QString& cashierId)
    {
        Json data = opening(shiftId, branchId, deviceId);
        data["openedOffline"] = true;
        data["cashierId"] = cashierId.toStdString();
        data["openedAt"] = nowMs() - 600'000;
        return data;
    }

    static Map closing(std::int64_t countedPiastres)
    {
        const std::int64_t now = nowMs();
        return {{hcText("status"), hcText("closed")},
                {hcText("closedAt"), now},
                {hcText("closingFloat_piastres"), countedPiastres},
                {hcText("updatedAt"), now}};
    }

private:
    std::map<QString, SignedInUser> m_users;
};

// One cashier's offline openings used to be stored "open" even when refused, and a shift naming no live
// device counted as a till for ever: three calls shut City Mall (two tills) to everyone, for good.
TEST_F(HostileColleagueTest, RefusedOpeningsStoreNothingAndTheBranchStaysOpenToItsCashiers)
{
    EXPECT_EQ(call(kHcMallPin, hcText("openShift"),
                   offlineOpening(hcText("s_mall_1"), hcText("br_mall"), QString(), hcText("u_mall")))
                  .httpStatus,
              200);
    for (const char* id : {"s_mall_2", "s_mall_3"}) {
        const HostileAnswer again =
            call(kHcMallPin, hcText("openShift"),
                 offlineOpening(hcText(id), hcText("br_mall"), hcText(id[7] == '2' ? "a b/c" : ""), hcText("u_mall")));
        EXPECT_EQ(again.reason, hcText("already_open")) << id;
        EXPECT_FALSE(stored(QStringLiteral("shifts/") + hcText(id)).exists) << id;
    }
    // A user of City Mall alone opens nothing at Downtown.
    const HostileAnswer elsewhere =
        call(kHcMallPin, hcText("openShift"), opening(hcText("s_mall_dt"), hcText("br_downtown"), hcText("d_mall")));
    EXPECT_EQ(elsewhere.httpStatus, 403);
    EXPECT_EQ(elsewhere.reason, hcText("no_branch_access"));
    EXPECT_FALSE(stored(hcText("shifts/s_mall_dt")).exists);

    // The branch takes its two live tills, by the back end and by the till's own check alike.
    FakeClock clock(nowMs());
    SessionGuard guard(adminStore(), clock);
    for (const char* device : {"d_cashier", "d_lead", "d_third"}) {
        liveDevice(hcText(device));
    }
    EXPECT_FALSE(await(guard.precheckBranch(hcText("br_mall"), hcText("d_cashier"), hcText("demo"))).blocked);
    EXPECT_EQ(
        call(kHcCashierPin, hcText("openShift"), opening(hcText("s_cashier"), hcText("br_mall"), hcText("d_cashier")))
            .httpStatus,
        200);
    EXPECT_FALSE(await(guard.precheckBranch(hcText("br_mall"), hcText("d_lead"), hcText("demo"))).blocked);
    EXPECT_EQ(call(kHcLeadPin, hcText("openShift"), opening(hcText("s_lead"), hcText("br_mall"), hcText("d_lead")))
                  .httpStatus,
              200);
    EXPECT_EQ(await(guard.precheckBranch(hcText("br_mall"), hcText("d_third"), hcText("demo"))),
              SessionCheck::branchFull(2, 2, false));
    EXPECT_EQ(call(kHcManagerPin, hcText("openShift"), opening(hcText("s_third"), hcText("br_mall"), hcText("d_third")))
                  .reason,
              hcText("branch_full"));
}

// A shift opened offline by a cashier who signed out before the till came back online was never
// registered: its replay under the next user was refused. It is taken from her till, and from nowhere else.
TEST_F(HostileColleagueTest, AnOfflineOpeningIsRegisteredForItsCashierFromHerTillAlone)
{
    const auto device = [this](const char* id, const char* branchId, std::int64_t lastSeenAt) {
        await(adminStore().set(demo(QStringLiteral("devices/") + hcText(id)),
                               {{hcText("branchId"), hcText(branchId)}, {hcText("lastSeenAt"), lastSeenAt}}));
    };
    device("d_till", "br_downtown", nowMs());
    device("d_mall_till", "br_mall", nowMs());
    device("d_gone", "br_downtown", nowMs() - 600'000);
    const auto hers = [](const char* shiftId) {
        return offlineOpening(hcText(shiftId), hcText("br_downtown"), hcText("d_till"), hcText("u_cashier"));
    };
    const auto with = [](Json data, const char* key, Json value) {
        if (value.is_null()) {
            data.erase(key);
        } else {
            data[key] = std::move(value);
        }
        return data;
    };
    struct Attack {
        const char* name;
        const QString& pin;
        Json data;
        const char* reason;
    };
    const Attack attacks[] = {
        {"opened online", kHcLeadPin, with(hers("s_a1"), "openedOffline", false), "not_own_shift"},
        {"by a user of another branch", kHcMallPin, hers("s_a2"), "no_branch_access"},
        {"on a till that has gone", kHcLeadPin, with(hers("s_a3"), "deviceId", "d_gone"), "not_own_shift"},
        {"on a till of another branch", kHcLeadPin, with(hers("s_a4"), "deviceId", "d_mall_till"), "not_own_shift"},
        {"on no known till", kHcLeadPin, with(hers("s_a5"), "deviceId", "d_nowhere"), "not_own_shift"},
        {"on no till", kHcLeadPin, with(hers("s_a6"), "deviceId", nullptr), "not_own_shift"},
        {"opened in the future", kHcLeadPin, with(hers("s_a7"), "openedAt", nowMs() + 600'000), "not_own_shift"},
        {"opened at no time", kHcLeadPin, with(hers("s_a8"), "openedAt", nullptr), "not_own_shift"},
        {"for a cashier of another branch", kHcLeadPin, with(hers("s_a9"), "cashierId", "u_mall"), "not_own_shift"},
        {"for a former cashier", kHcLeadPin, with(hers("s_a10"), "cashierId", "u_former"), "not_own_shift"},
        {"for no user", kHcLeadPin, with(hers("s_a11"), "cashierId", "u_nobody"), "not_own_shift"},
    };
    for (const Attack& attack : attacks) {
        const HostileAnswer answer = call(attack.pin, hcText("openShift"), attack.data);
        EXPECT_EQ(answer.httpStatus, 403) << attack.name;
        EXPECT_EQ(answer.reason, hcText(attack.reason)) << attack.name;
        EXPECT_FALSE(
            stored(QStringLiteral("shifts/") + QString::fromStdString(attack.data["shiftId"].get<std::string>()))
                .exists)
            << attack.name;
    }

    // Replayed on her till under the colleague who signed in next: hers, open, and only she closes it.
    const Json herShift = hers("s_hers");
    SignedInUser& leadOnHerTill = userOn(kHcLeadPin, hcText("d_till"));
    for (int replay = 0; replay < 2; ++replay) {
        ASSERT_EQ(call(leadOnHerTill, hcText("openShift"), herShift).httpStatus, 200) << replay;
    }
    const DocumentSnapshot registered = stored(hcText("shifts/s_hers"));
    EXPECT_EQ(registered.field(hcText("cashierId"))->stringValue(), hcText("u_cashier"));
    EXPECT_EQ(registered.field(hcText("status"))->stringValue(), hcText("open"));
    EXPECT_EQ(registered.field(hcText("openedByUid"))->stringValue(), hcText("u_lead"));
    EXPECT_EQ(registered.field(hcText("openedAt"))->intValue(), herShift["openedAt"].get<std::int64_t>());
    // Its replay again, whose answer was lost, is answered even after her till went quiet.
    device("d_till", "br_downtown", nowMs() - 600'000);
    EXPECT_EQ(call(leadOnHerTill, hcText("openShift"), herShift).httpStatus, 200);
    expectWrites(kHcLeadPin, {{"the colleague's close of it", "shifts/s_hers", closing(1), false}});
    expectWrites(kHcCashierPin, {{"her own close of it", "shifts/s_hers", closing(4'000), true}});
}

// Anyone could close a colleague's open shift with figures of their own, which the closed shift then
// kept, refusing the real close.
TEST_F(HostileColleagueTest, OnlyItsCashierClosesAShiftOnlineOrOffline)
{
    liveDevice(hcText("d_cashier"));
    liveDevice(hcText("d_lead"));
    ASSERT_EQ(
        call(kHcCashierPin, hcText("openShift"), opening(hcText("s_own"), hcText("br_downtown"), hcText("d_cashier")))
            .httpStatus,
        200);
    ASSERT_EQ(call(kHcLeadPin, hcText("openShift"), opening(hcText("s_lead"), hcText("br_downtown"), hcText("d_lead")))
                  .httpStatus,
              200);

    for (const QString& colleague : {kHcCashierPin, kHcManagerPin}) {
        expectWrites(colleague,
                     {
                         {"a colleague's close", "shifts/s_lead", closing(1), false},
                         {"a colleague's count", "shifts/s_lead", {{hcText("closingFloat_piastres"), 1}}, false},
                         {"a colleague's card settlement",
                          "shifts/s_lead",
                          {{hcText("visaSettlementRef"), hcText("V-0")}},
                          false},
                     });
    }
    EXPECT_EQ(stored(hcText("shifts/s_lead")).field(hcText("status"))->stringValue(), hcText("open"));

    // Each cashier closes her own; a queued record of it, replayed under a colleague, echoes it.
    expectWrites(kHcLeadPin,
                 {{"her own close", "shifts/s_lead", closing(7'000), true},
                  {"her card settlement", "shifts/s_lead", {{hcText("visaSettlementRef"), hcText("V-17")}}, true}});
    const DocumentSnapshot closed = stored(hcText("shifts/s_lead"));
    Map echo{{hcText("status"), hcText("closed")}};
    for (const char* key :
         {"cashierId", "branchId", "openedAt", "closedAt", "openingFloat_piastres", "closingFloat_piastres"}) {
        echo.emplace(hcText(key), *closed.field(hcText(key)));
    }
    expectWrites(kHcCashierPin, {{"a replayed record of it", "shifts/s_lead", echo, true},
                                 {"her own close", "shifts/s_own", closing(12'000), true}});
    EXPECT_EQ(stored(hcText("shifts/s_lead")).field(hcText("closingFloat_piastres"))->intValue(), 7'000);

    // Opened offline, registered by the replay under her, closed by her.
    ASSERT_EQ(call(kHcCashierPin, hcText("openShift"),
                   offlineOpening(hcText("s_offline"), hcText("br_downtown"), hcText("d_cashier"), hcText("u_cashier")))
                  .httpStatus,
              200);
    expectWrites(kHcLeadPin, {{"a colleague's close of it", "shifts/s_offline", closing(1), false}});
    expectWrites(kHcCashierPin, {{"her own close of it", "shifts/s_offline", closing(3'000), true}});
}

// A captain could set any count; counts up to 1.7e308 and items outside the catalogue were taken; a level
// written out of range turned into a movement of +Infinity; 5,000 lines outlived the till's wait.
TEST_F(HostileColleagueTest, AStocktakeNeedsThePermissionTheCatalogueAndCountsWithinBounds)
{
    const auto count = [](const char* itemId, double counted) {
        return Json{{"itemId", itemId}, {"counted", counted}};
    };
    const auto stocktake = [](Json lines) {
        return Json{{"branchId", "br_downtown"},
                    {"lines", std::move(lines)},
                    {"byName", "Demo"},
                    {"approval", {{"userId", "u_manager"}, {"pin", kHcManagerPin.toStdString()}}}};
    };
    struct Attack {
        const char* name;
        const QString& pin;
        Json data;
        int httpStatus;
        const char* message;
    };
    const Attack attacks[] = {
        {"a captain", kHcCaptainPin, stocktake({count("ii_flour", 0)}), 403, "No permission to count stock."},
        {"the largest double", kHcCashierPin, stocktake({count("ii_flour", std::numeric_limits<double>::max())}), 400,
         "Invalid stocktake lines."},
        {"above the purchase bound", kHcCashierPin, stocktake({count("ii_flour", 1.0e9 + 1)}), 400,
         "Invalid stocktake lines."},
        {"another tenant's item", kHcCashierPin, stocktake({count("ii_flour", 1), count("p_other_item", 1)}), 404,
         "Inventory item not found: p_other_item."},
    };
    const DocumentSnapshot flourBefore = stored(hcText("inventory/br_downtown_ii_flour"));
    for (const Attack& attack : attacks) {
        const HostileAnswer answer = call(attack.pin, hcText("applyStocktake"), attack.data);
        EXPECT_EQ(answer.httpStatus, attack.httpStatus) << attack.name;
        EXPECT_EQ(answer.message, hcText(attack.message)) << attack.name;
    }
    EXPECT_EQ(stored(hcText("inventory/br_downtown_ii_flour")).data, flourBefore.data);

    // A level far out of range is no figure to measure a count against.
    await(adminStore().merge(demo("inventory/br_downtown_ii_oil"),
                             {{hcText("tenantId"), hcText("demo")},
                              {hcText("branchId"), hcText("br_downtown")},
                              {hcText("itemId"), hcText("ii_oil")},
                              {hcText("onHand"), -std::numeric_limits<double>::max()}}));
    const HostileAnswer oil = call(kHcManagerPin, hcText("applyStocktake"), stocktake({count("ii_oil", 5)}));
    ASSERT_EQ(oil.httpStatus, 200) << oil.message.toStdString();
    EXPECT_EQ(oil.result.dump(), R"({"lines":[{"itemId":"ii_oil","system":0.0,"counted":5.0}]})");
    const cloud::Query oilMoves =
        cloud::Query{cloud::CollectionPath::parse(hcText("tenants/demo/stock_movements")), {}, std::nullopt}.where(
            hcText("itemId"), hcText("ii_oil"));
    const QList<DocumentSnapshot> moved = await(adminStore().query(oilMoves));
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0].field(hcText("delta"))->doubleValue(), 5.0);

    // A manager's count of 600 items, read and written a few hundred at a time, with one item counted
    // again at the end: it is measured against its first count.
    constexpr int kItems = 600;
    QList<cloud::Write> catalogue;
    Json lines = Json::array();
    for (int i = 0; i < kItems; ++i) {
        const QString id = QStringLiteral("ii_bulk_%1").arg(i, 3, 10, QLatin1Char('0'));
        catalogue.append(cloud::Write::replace(demo(QStringLiteral("inventory_items/") + id), {{hcText("name"), id}}));
        lines.push_back(Json{{"itemId", id.toStdString()}, {"counted", i + 0.5}});
        if (catalogue.size() == 300) {
            await(adminStore().commit(catalogue));
            catalogue.clear();
        }
    }
    lines.push_back(count("ii_bulk_000", 7));
    const HostileAnswer many = call(kHcManagerPin, hcText("applyStocktake"), stocktake(lines));
    ASSERT_EQ(many.httpStatus, 200) << many.message.toStdString();
    const Json& answered = many.result["lines"];
    ASSERT_EQ(answered.size(), static_cast<std::size_t>(kItems + 1));
    EXPECT_EQ(answered[599]["itemId"], "ii_bulk_599");
    EXPECT_EQ(answered[599]["counted"], 599.5);
    EXPECT_EQ(answered[kItems]["system"], 0.5);
    EXPECT_EQ(stored(hcText("inventory/br_downtown_ii_bulk_000")).field(hcText("onHand"))->numberValue(), 7.0);
    EXPECT_EQ(stored(hcText("inventory/br_downtown_ii_bulk_599")).field(hcText("onHand"))->numberValue(), 599.5);
}

// A cashier could create a production order already in progress, a request already reviewed, or take a
// reviewed request back.
TEST_F(HostileColleagueTest, SupplyDocumentsBeginInTheirFirstStatusAndNeverGoBack)
{
    const auto documentOf = [](const char* status, cloud::Array lines = {}) {
        return Map{{hcText("tenantId"), hcText("demo")},
                   {hcText("warehouseId"), hcText("wh_main")},
                   {hcText("branchId"), hcText("br_downtown")},
                   {hcText("status"), hcText(status)},
                   {hcText("lines"), std::move(lines)}};
    };
    cloud::Array tooManyLines(501, cloud::Value(Map{{hcText("itemId"), hcText("ii_flour")}}));
    for (const char* collection : {"production_orders", "warehouse_purchase_orders", "order_requests"}) {
        const auto path = [collection](const char* id) {
            return demo(hcText(collection) + QLatin1Char('/') + hcText(id));
        };
        // The manager may create every one of them (a production order asks the warehouse's right).
        SignedInUser& cashier = user(kHcManagerPin);
        SCOPED_TRACE(collection);
        // A branch's request names no warehouse.
        const auto document = [&](const char* status, cloud::Array lines = {}) {
            Map written = documentOf(status, std::move(lines));
            if (hcText(collection) == hcText("order_requests")) {
                written.erase(hcText("warehouseId"));
            }
            return written;
        };
        EXPECT_EQ(outcome(cashier.store->set(path("forged_in_progress"), document("in_progress"))),
                  hcText("permission-denied"));
        EXPECT_EQ(outcome(cashier.store->set(path("forged_reviewed"), document("reviewed"))),
                  hcText("permission-denied"));
        EXPECT_EQ(outcome(cashier.store->set(path("forged_received"), document("received"))),
                  hcText("permission-denied"));
        EXPECT_EQ(outcome(cashier.store->set(path("too_long"), document("draft", tooManyLines))),
                  hcText("permission-denied"));
        EXPECT_EQ(outcome(cashier.store->set(path("new_draft"), document("draft"))), QString());
    }

    await(adminStore().set(demo("order_requests/or_reviewed"), {{hcText("status"), hcText("reviewed")}}));
    expectWrites(
        kHcCashierPin,
        {
            {"reviewed back to submitted",
             "order_requests/or_reviewed",
             {{hcText("status"), hcText("submitted")}},
             false},
            {"reviewed back to draft", "order_requests/or_reviewed", {{hcText("status"), hcText("draft")}}, false},
            {"lines of a reviewed request", "order_requests/or_reviewed", {{hcText("lines"), cloud::Array{}}}, false},
            {"a draft saved",
             "order_requests/new_draft",
             {{hcText("status"), hcText("draft")}, {hcText("lines"), cloud::Array{}}},
             true},
            {"a draft submitted", "order_requests/new_draft", {{hcText("status"), hcText("submitted")}}, true},
            {"the submitted request reviewed",
             "order_requests/new_draft",
             {{hcText("status"), hcText("reviewed")}},
             true},
        });
}

// Writes the rules took although no till writes them.
TEST_F(HostileColleagueTest, WritesBeyondWhatATillWritesAreRefused)
{
    const std::int64_t now = nowMs();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto level = [](const char* branchId, const char* itemId, double onHand) {
        return Map{{hcText("tenantId"), hcText("demo")},
                   {hcText("branchId"), hcText(branchId)},
                   {hcText("itemId"), hcText(itemId)},
                   {hcText("onHand"), onHand}};
    };
    const QString longLabel(100'000, QLatin1Char('T'));
    expectWrites(
        kHcCashierPin,
        {
            {"a refund of 1e15",
             "refunds/r_huge",
             {{hcText("amount_piastres"), std::int64_t{1'000'000'000'000'000}}},
             false},
            {"a refund",
             "refunds/r_real",
             {{hcText("orderId"), hcText("o1")}, {hcText("amount_piastres"), 1'500}},
             true},
            {"a level of -1.7e308", "inventory/br_mall_ii_flour",
             level("br_mall", "ii_flour", -std::numeric_limits<double>::max()), false},
            {"a level of NaN", "inventory/br_mall_ii_flour", level("br_mall", "ii_flour", nan), false},
            {"a level under another's name", "inventory/br_mall_ii_milk", level("br_downtown", "ii_milk", 1), false},
            {"a level", "inventory/br_mall_ii_flour", level("br_mall", "ii_flour", 12.5), true},
            {"a movement of 1e308", "stock_movements/m_huge", {{hcText("delta"), 1e308}}, false},
            {"a movement", "stock_movements/m_real", {{hcText("delta"), -2.5}}, true},
            {"a table at NaN", "tables/t_dt_1", {{hcText("posX"), nan}}, false},
            {"a table of 100,000 characters", "tables/t_dt_1", {{hcText("label"), longLabel}}, false},
            {"a table moved",
             "tables/t_dt_1",
             {{hcText("posX"), 0.5}, {hcText("posY"), 0.25}, {hcText("updatedAt"), now}},
             true},
            {"a table renamed", "tables/t_dt_1", {{hcText("label"), hcText("Window 1")}}, true},
        });
    // A user of City Mall alone moves no stock at Downtown; places that are no branch are the factory's.
    expectWrites(
        kHcMallPin,
        {
            {"another branch's level", "inventory/br_downtown_ii_flour", level("br_downtown", "ii_flour", 3), false},
            {"her branch's level", "inventory/br_mall_ii_milk", level("br_mall", "ii_milk", 3), true},
            {"the factory's level", "inventory/wh_main_ii_flour", level("wh_main", "ii_flour", 3), true},
        });
}

}  // namespace
}  // namespace velbay::test
