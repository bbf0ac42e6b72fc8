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

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

class RulesTest : public LocalBackendTest {
protected:
    // "" when the write goes through, else the error code.
    static QString outcome(QCoro::Task<void>&& write)
    {
        try {
            await(std::move(write));
            return {};
        } catch (const cloud::CloudError& error) {
            return error.code();
        }
    }

    static DocumentPath demo(const char* path) { return DocumentPath::parse(QStringLiteral("tenants/demo/") + s(path)); }
};

struct WriteCase {
    const char* name;
    const char* path;  // under tenants/demo
    bool replace;      // set instead of merge
    Map data;
    bool allowed;
};

TEST_F(RulesTest, ATillWritesOnlyTheShapesItProduces)
{
    // Documents a till finds already there: a numbered order, a closed shift.
    admin("PUT", QStringLiteral("docs/tenants/demo/orders/o_numbered"), {{"branchId", "br_downtown"}, {"orderNumber", 12}});
    admin("PUT", QStringLiteral("docs/tenants/demo/shifts/s_closed"), {{"status", "closed"}, {"cashierId", "u_cashier"}});
    const auto cashier = signIn(s("demo"), s("222222"));
    const std::int64_t now = nowMs();

    const WriteCase cases[] = {
        {"device heartbeat", "devices/d1", false, {{s("name"), s("POS 1")}, {s("branchId"), s("br_downtown")}, {s("lastSeenAt"), now}}, true},
        {"device with a foreign field", "devices/d1", false, {{s("name"), s("POS 1")}, {s("owner"), s("me")}}, false},
        {"menu price", "products/p_shawarma", false, {{s("price_piastres"), 1}}, false},
        {"own role", "users/u_cashier", false, {{s("roleId"), s("manager")}}, false},
        {"new order", "orders/o_new", true, {{s("branchId"), s("br_downtown")}, {s("orderNumber"), Null{}}}, true},
        {"new order choosing its number", "orders/o_chosen", true, {{s("branchId"), s("br_downtown")}, {s("orderNumber"), 7}}, false},
        {"echo of the server's number", "orders/o_numbered", false, {{s("orderNumber"), 12}, {s("updatedAt"), now}}, true},
        {"another number", "orders/o_numbered", false, {{s("orderNumber"), 13}}, false},
        {"partial form nulls the number", "orders/o_numbered", false, {{s("orderNumber"), Null{}}}, true},
        {"accept a pending call-centre order", "incoming_orders/io_seed_1", false, {{s("status"), s("accepted")}, {s("acceptedAt"), now}}, true},
        {"accept an accepted one", "incoming_orders/io_seed_2", false, {{s("status"), s("accepted")}, {s("acceptedAt"), now}}, false},
        {"mark printed", "incoming_orders/io_seed_3", false, {{s("printed"), true}, {s("printedAt"), now}}, true},
        {"change its total", "incoming_orders/io_seed_3", false, {{s("total_piastres"), 1}}, false},
        {"invent a call-centre order", "incoming_orders/io_new", true, {{s("status"), s("pending")}}, false},
        {"captain call", "captain_calls/c1", true, {{s("status"), s("open")}, {s("tableId"), s("t1")}}, true},
        {"captain call not open", "captain_calls/c2", true, {{s("status"), s("done")}}, false},
        {"stock level", "inventory/br_downtown_ii_milk", false, {{s("onHand"), 3.5}, {s("updatedAt"), now}}, true},
        {"minimum level", "inventory/br_downtown_ii_milk", false, {{s("minLevel"), 1.0}}, false},
        {"kitchen stations", "config/kitchen_stations/branches/br_downtown", true, {{s("stations"), cloud::Array{}}}, true},
        {"printers without the permission", "config/printers/branches/br_downtown", true, {{s("printers"), cloud::Array{}}}, false},
        {"receipt settings", "config/receipt", false, {{s("footer"), s("x")}}, false},
        {"expense item", "config/expenseCategories/items/ec_supplies/expense_items/ei_new", true,
         {{s("name"), s("Ice")}, {s("nameLower"), s("ice")}, {s("active"), true}}, false},
        {"finance ledger entry", "finance_ledger/f1", true, {{s("kind"), s("drawer_top_up")}, {s("amountPiastres"), 100}}, false},
        {"close a shift", "shifts/s_closed", false, {{s("status"), s("closed")}, {s("updatedAt"), now}}, true},
        {"reopen a shift", "shifts/s_closed", false, {{s("status"), s("open")}}, false},
        {"availability", "availability_overrides/br_downtown__p_cola", false,
         {{s("branchId"), s("br_downtown")}, {s("productId"), s("p_cola")}, {s("available"), false}}, true},
        {"availability with a price", "availability_overrides/br_downtown__p_cola", false, {{s("price_piastres"), 1}}, false},
        {"production order to completed", "production_orders/prod_seed_1", false, {{s("status"), s("completed")}}, true},
        {"production order back to confirmed", "production_orders/prod_seed_1", false, {{s("status"), s("confirmed")}}, false},
    };
    for (const auto& c : cases) {
        const auto path = demo(c.path);
        const QString code = outcome(c.replace ? cashier.store->set(path, c.data) : cashier.store->merge(path, c.data));
        EXPECT_EQ(code, c.allowed ? QString() : s("permission-denied")) << c.name;
    }
}

TEST_F(RulesTest, PrinterSettingsNeedThePermission)
{
    const auto storekeeper = signIn(s("demo"), s("555555"));  // holds "settings.printer.write"
    const Map printers{{s("printers"), cloud::Array{}}};
    EXPECT_EQ(outcome(storekeeper.store->set(demo("config/printers/branches/br_downtown"), printers)), QString());
}

TEST_F(RulesTest, ReadsNeedASignedInUserOfTheTenantButTheReleaseDocument)
{
    auto nobody = std::make_unique<cloud::FirestoreDocumentStore>(settings(), &network(), nullptr);
    EXPECT_TRUE(await(nobody->get(DocumentPath::parse(s("app_config/windows")))).exists);
    EXPECT_THROW(await(nobody->get(demo("users/u_manager"))), cloud::CloudError);

    const auto cashier = signIn(s("demo"), s("222222"));
    EXPECT_TRUE(await(cashier.store->get(demo("users/u_manager"))).exists);
    // Written by tills, never read back.
    EXPECT_THROW(await(cashier.store->get(demo("audit_log/a1"))), cloud::CloudError);
}

}  // namespace
}  // namespace velbay::test
