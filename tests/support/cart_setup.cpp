/*
 * Prepares the cart and printers of a till through the DAO and notifiers the application itself
 * uses. A cart travels as JSON in a held-cart row and comes back by recall; printers are saved as
 * settings. The writes are awaited, so the state is in place on return.
 */
#include "support/cart_setup.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/held_carts_dao.h"
#include "features/cart/cart_notifier.h"
#include "features/printer/printer_settings_notifier.h"
#include "support/emulator_container.h"

#include <gtest/gtest.h>

namespace velbay::test {

void loadCart(Container& container, const CartState& state)
{
    // Counts per process, not per container, so two carts loaded in one test get different ids:
    // held-1, then held-2.
    static int loaded = 0;
    HeldCartRow row;
    row.id = QStringLiteral("held-") + QString::number(++loaded);
    row.tenantId = QStringLiteral("t1");
    row.branchId = QStringLiteral("br1");
    row.cashierId = QStringLiteral("u_cashier");
    row.label = row.id;
    row.cartJson = QString::fromStdString(state.toJson().dump());
    await(container.read(appDatabaseProvider).run(&HeldCartsDao::insert, row));
    await(container.read(cartProvider).recallCart(row.id));
}

PrinterDevice loopbackPrinter(const QString& id, const QString& name, PrinterRole role, int port)
{
    PrinterDevice device;
    device.id = id;
    device.name = name;
    device.role = role;
    device.host = QStringLiteral("127.0.0.1");
    device.port = port;
    device.paperWidthChars = 48;
    return device;
}

void usePrinters(Container& container, QList<PrinterDevice> devices)
{
    auto& settings = container.read(printerSettingsProvider);
    // On a timeout ASSERT_TRUE records the failure and leaves this function before the save.
    ASSERT_TRUE(waitUntil([&settings] { return !settings.value().isLoading(); }));
    await(settings.save({PrinterSettings::kDefaultBridgeBaseUrl, std::move(devices)}));
}

}  // namespace velbay::test
