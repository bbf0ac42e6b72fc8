#pragma once

// Sends a cart to the kitchen ("fires" it) and prints void tickets for lines taken back after they were
// sent. The cart's holder hands the cart in and picks the words for the result's kind; the service shows
// nothing:
//     const KitchenFireResult result = co_await container.read(kitchenFireServiceProvider).fire(cart, false);
//     switch (result.kind) ...   // sent, sentPrinterFailed, noKitchenItems, noShift, printFailed
//
// Firing records first and prints afterwards. In one transaction the order is created ("sent_to_kitchen")
// or extended with its queued "order.commit", the table's tab is saved with the lines marked sent, and each
// ticket is kept as a print mark; then the unsent units go to their kitchen printers (lines without
// printers of their own to the first enabled kitchen printer, else receipt printer), each mark going as
// soon as its printer has been handed the ticket's last byte (not when the printer closes the connection,
// which may take seconds). A till stopped before that still has the marks: the next start, the kitchen
// relay or the next send prints them (printMarked), so what the kitchen receives is always in the order
// and the tab. Only a stop between the last byte and the mark's write prints a ticket once more: a copy
// too many, never a line lost. Every line of the batch counts as sent whether or not a printer took it; the lines no
// printer took are recorded unprinted (the order queued again) and the kitchen relay prints them. The table
// is seated after the record. With nothing unsent, `resendAll` prints the whole cart again and records
// nothing new.
//
// Refusals are results; the failures of the order writes and of the order-number look-up are thrown to the
// caller with what was done before them standing (a failed record prints nothing, leaves the lines unsent
// and the cart without a new order id). Calls are served one at a time, print marks included: a second
// fire made while one runs waits for it and then works on the cart as it is by then, so a double tap can
// never make two orders of one cart, and the marks of a send are never printed by another caller.
#include "core/db/app_database_provider.h"
#include "core/models/cart.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "core/state/owned_wait.h"
#include "features/kitchen/fired_cart.h"
#include "features/printer/printer_service.h"
#include "features/printer/printer_settings_notifier.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <deque>
#include <optional>

namespace velbay {

// What a send came to:
//     sent               recorded and every routed ticket handed to its printer
//     sentPrinterFailed  recorded, but a printer did not take its ticket (it prints again later)
//     noKitchenItems     an empty cart: nothing recorded
//     noShift            no open shift: nothing recorded
//     printFailed        nothing to send: every line was sent before
struct KitchenFireResult {
    enum class Kind { sent, sentPrinterFailed, noKitchenItems, noShift, printFailed };

    Kind kind = Kind::noKitchenItems;
    int ticketCount = 0;  // tickets routed, one per printer, whatever became of them
    bool fullReprint = false;

    // Whether the send was recorded.
    bool ok() const { return kind == Kind::sent || kind == Kind::sentPrinterFailed; }

    friend bool operator==(const KitchenFireResult&, const KitchenFireResult&) = default;
};

class KitchenFireService {
public:
    // What a fire reads (the session, its shift, the tenant's language, the printers) is read when it runs.
    struct Parts {
        PosSessionNotifier& session;
        ActiveShiftNotifier& activeShift;
        TenantConfigNotifier& config;
        PrinterSettingsNotifier& printerSettings;
        PrinterService& printers;
        OrdersRepository& orders;
        TablesRepository& tables;
        AppDatabase& db;
        Clock& clock;
    };
    explicit KitchenFireService(Parts parts) : m_parts(parts) {}
    KitchenFireService(const KitchenFireService&) = delete;
    KitchenFireService& operator=(const KitchenFireService&) = delete;

    // `resendAll`: the cashier's confirmed request to print everything again when nothing is unsent. `cart`
    // must outlive the call.
    QCoro::Task<KitchenFireResult> fire(FiredCart& cart, bool resendAll);
    // One VOID ticket for the line of `cart`, its whole quantity, with the reason as its note, on the line's
    // printers (else the fallback printer), in the caller's language. Nothing is reported: a void ticket no
    // printer takes is lost.
    QCoro::Task<void> cancelLine(CartState cart, CartLine line, bool arabic, QString reason);
    // Prints the tickets whose sends stopped before their printers took them, oldest first, each removed
    // once its printer has been handed it whole; one that no printer takes stays for the next time. Answers
    // how many printed.
    QCoro::Task<int> printMarked();

private:
    // Waits until no other fire or print of marks runs; throws once the service is gone.
    QCoro::Task<void> takeTurn();
    // Runs `work` in its turn and passes the turn on however it ends.
    template <class R, class... Params, class... Args>
    QCoro::Task<R> inTurn(QCoro::Task<R> (KitchenFireService::*work)(Params...), Args&&... args);
    QCoro::Task<KitchenFireResult> fireNow(FiredCart& cartHolder, bool resendAll);
    QCoro::Task<int> printMarkedNow();
    // Hands the turn to the next waiting fire, or frees it.
    void passTurn();

    Parts m_parts;
    bool m_firing = false;
    std::deque<OwnedWait*> m_waiting;  // fires waiting for their turn, oldest first
    Lifetime m_lifetime;
};

inline const Provider<KitchenFireService> kitchenFireServiceProvider{
    "kitchenFireServiceProvider", [](Container& c) {
        return std::make_unique<KitchenFireService>(KitchenFireService::Parts{
            .session = c.read(posSessionProvider),
            .activeShift = c.read(activeShiftProvider),
            .config = c.read(tenantConfigProvider),
            .printerSettings = c.read(printerSettingsProvider),
            .printers = c.read(printerServiceProvider),
            .orders = c.read(ordersRepositoryProvider),
            .tables = c.read(tablesRepositoryProvider),
            .db = c.read(appDatabaseProvider),
            .clock = c.read(clockProvider),
        });
    }};

}  // namespace velbay
