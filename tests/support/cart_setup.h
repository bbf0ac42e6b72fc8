#pragma once

// Set-ups of the cart and its printers that several test areas share.
#include "core/models/cart.h"
#include "core/state/container.h"
#include "features/printer/printer_settings.h"

#include <QList>

namespace velbay::test {

// Makes `state` the till's cart, as recalling a held cart does: stored as held cart "held-<n>" of the
// signed-in cashier u_cashier at tenant t1, branch br1, and recalled.
void loadCart(Container& container, const CartState& state);

// An enabled printer of 48 characters a line on this machine's `port`.
PrinterDevice loopbackPrinter(const QString& id, const QString& name, PrinterRole role, int port);

// The branch's printers become `devices` (with the default print bridge), once the settings have loaded.
void usePrinters(Container& container, QList<PrinterDevice> devices);

}  // namespace velbay::test
