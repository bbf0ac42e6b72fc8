#pragma once

// The end of a sale: the payment sheet's tabs hand their tenders to one of three commits, each of which
// needs the cashier's open shift and writes through OrdersRepository (the order, its items and tenders,
// and their queue rows in one transaction):
//     const CommitOutcome outcome = co_await commits.commitOrder(cart, afterwards, override, tenders, kind);
//     if (outcome.isStored()) closeSheetWith(outcome.orderId);   // else tell why; the sheet stays open
//
// Once the order is written the sale is done, whatever follows: the customer is credited, the table freed
// and its tab closed, the cart cleared, the receipt printed (with the drawer kick for a cash-like tender)
// and a takeaway order never sent to the kitchen gets its kitchen tickets. Each of those steps fails on its
// own - its message goes to the selling screen - and the order's id is answered either way, so a second
// confirm can never store the sale twice. The receipt, the tickets and the credit run on after the sheet
// has closed, with the container and the selling screen's messenger, never the sheet.
//
// Every commit checks again, at the moment it runs, that the actor may take that kind of payment, and that no
// other till has paid, moved or voided the sent order it pays (SettlementClaims).
#include "core/models/cart.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/customers_repository.h"
#include "core/repositories/order_document.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/payment_methods_repository.h"
#include "core/repositories/settlement_claims.h"
#include "core/repositories/shifts_repository.h"
#include "core/repositories/tables_repository.h"
#include "core/session/current_actor.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "core/state/loaded_value.h"
#include "features/cart/amount_due.h"
#include "features/cart/cart_notifier.h"
#include "features/payment/after_payment_receipts.h"
#include "features/payment/payment_notice.h"
#include "features/payment/payment_rules.h"
#include "features/printer/printer_service.h"
#include "features/printer/printer_settings_notifier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velbay {

// What a commit came to. The tab that started it picks the words and shows them while it is still open:
//     stored           the payment is written; `orderId` the order's id (none for a partial payment, whose
//                      order stays open)
//     notAllowed       the actor may not take that kind of payment
//     settingsNotRead  the branch's settings were never read
//     noOpenShift      the cashier has no open shift
//     unsentLines      a table or delivery cart still has lines the kitchen has not had
//     needsCustomer    a charge to the house account without a customer
//     paidElsewhere    another till paid the order, charged it to an account or is settling it now
//     movedElsewhere   another till moved the order to another table
//     voidedElsewhere  another till voided the order
//                      (the last three: the cloud said so before anything was taken)
//     partialIsFull    a partial payment of all that is due
//     ignored          nothing to pay (a partial payment of nothing, or of a cart never fired)
//     failed           the write failed; `error` is its message
// Once the order is written the outcome is `stored` whatever fails after it: those failures go to the
// selling screen's messenger.
struct CommitOutcome {
    enum class Kind {
        stored,
        notAllowed,
        settingsNotRead,
        noOpenShift,
        unsentLines,
        needsCustomer,
        paidElsewhere,
        movedElsewhere,
        voidedElsewhere,
        partialIsFull,
        ignored,
        failed
    };

    Kind kind = Kind::ignored;
    std::optional<QString> orderId = std::nullopt;  // stored
    QString error = QString();                      // failed

    static CommitOutcome of(Kind kind) { return CommitOutcome{kind, std::nullopt, QString()}; }
    static CommitOutcome storedAs(std::optional<QString> orderId)
    {
        return CommitOutcome{Kind::stored, std::move(orderId), QString()};
    }
    static CommitOutcome failure(QString error) { return CommitOutcome{Kind::failed, std::nullopt, std::move(error)}; }

    bool isStored() const { return kind == Kind::stored; }
};

class PaymentCommitService {
public:
    // What a commit reads and writes. `prepaidOf` is the running sum of partial payments of an order.
    struct Parts {
        OrdersRepository& orders;
        SettlementClaims& claims;
        TablesRepository& tables;
        CustomersRepository& customers;
        PosSessionNotifier& session;
        CurrentActorNotifier& actor;
        TenantConfigNotifier& config;
        ActiveShiftNotifier& activeShift;
        LoadedValue<QList<PaymentMethod>>& methods;
        CartNotifier& cart;
        AfterPaymentReceipts& receipts;
        PrinterSettingsNotifier& printerSettings;
        PrinterService& printer;
        Clock& clock;
        std::function<LoadedValue<Piastres>&(const QString& orderId)> prepaidOf;
    };

    explicit PaymentCommitService(Parts parts) : m_parts(std::move(parts)) {}
    PaymentCommitService(const PaymentCommitService&) = delete;
    PaymentCommitService& operator=(const PaymentCommitService&) = delete;

    // Pays the cart with `payments` as the tab built them (cash-like decided here). `overrideTotalPiastres`
    // is the amount still due when partial payments were taken. `kind` is the tab's way of paying (cash,
    // other or split) and `methodCashLike` whether its one method is cash-like. Answers the order's id.
    // `afterwards` is the selling screen's messenger, for what runs on after the sheet has closed.
    QCoro::Task<CommitOutcome> commitOrder(CartState cart, PaymentMessenger afterwards,
                                           std::optional<Piastres> overrideTotalPiastres, QList<PaymentInput> payments,
                                           payment::PaymentKind kind);
    // Charges the cart to its customer's house account; the account is charged what is still due.
    QCoro::Task<CommitOutcome> commitOnAccount(CartState cart, PaymentMessenger afterwards,
                                               std::optional<Piastres> overrideTotalPiastres);
    // Takes `amountPiastres` of the `duePiastres` of a cart that went to the kitchen with method `methodId`;
    // the order stays open with the rest due.
    QCoro::Task<CommitOutcome> commitPartial(CartState cart, Piastres amountPiastres, Piastres duePiastres,
                                             QString methodId);

private:
    // The open shift, none when there is none; a shift that cannot be read fails.
    QCoro::Task<std::optional<QString>> openShiftId();
    // The open shift a commit goes to, or why there is none: the actor may not pay this way (`mayPay`
    // false), the branch's settings were never read, or no shift is open. Throws when the service ends
    // while it waits.
    struct CommitShift {
        QString id;
        CommitOutcome::Kind refusal = CommitOutcome::Kind::stored;  // anything else: no shift to use

        bool refused() const { return refusal != CommitOutcome::Kind::stored; }
    };
    QCoro::Task<CommitShift> shiftToCommitTo(bool mayPay);
    // Asks the cloud whether the shift may settle the cart's sent order (marking it, when `mark`); nothing for
    // a cart never sent, which no other till can hold. Throws when the service ends while it waits.
    QCoro::Task<SettlementCheck> claimFiredOrder(const CartState& cart, const QString& shiftId, bool mark);
    // Everything after the order was written; never throws.
    QCoro::Task<void> finishSale(CartState cart, QString orderId, QList<PaymentInput> payments, bool credit,
                                 PaymentMessenger afterwards);
    QCoro::Task<void> printTakeawayTickets(CartState cart, QString orderId, PaymentMessenger afterwards);
    QCoro::Task<void> credit(QString customerId, Piastres totalPiastres);
    bool tenantIsArabic() const;
    // The methods last read, none while they load or when the read failed.
    std::optional<QList<PaymentMethod>> currentMethods() const { return m_parts.methods.value().data; }

    Parts m_parts;
    Lifetime m_lifetime;
};

inline const Provider<PaymentCommitService> paymentCommitServiceProvider{
    "paymentCommitServiceProvider", [](Container& c) {
        return std::make_unique<PaymentCommitService>(
            PaymentCommitService::Parts{.orders = c.read(ordersRepositoryProvider),
                                        .claims = c.read(settlementClaimsProvider),
                                        .tables = c.read(tablesRepositoryProvider),
                                        .customers = c.read(customersRepositoryProvider),
                                        .session = c.read(posSessionProvider),
                                        .actor = c.read(currentActorProvider),
                                        .config = c.read(tenantConfigProvider),
                                        .activeShift = c.read(activeShiftProvider),
                                        .methods = c.read(paymentMethodsProvider),
                                        .cart = c.read(cartProvider),
                                        .receipts = c.read(afterPaymentReceiptsProvider),
                                        .printerSettings = c.read(printerSettingsProvider),
                                        .printer = c.read(printerServiceProvider),
                                        .clock = c.read(clockProvider),
                                        .prepaidOf = [&c](const QString& orderId) -> LoadedValue<Piastres>& {
                                            return c.read(prepaidPiastresProvider, orderId);
                                        }});
    }};

}  // namespace velbay
