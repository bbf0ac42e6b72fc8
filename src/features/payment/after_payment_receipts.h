#pragma once

// The receipts the till prints by itself once a payment is stored: the customer receipt of a paid or
// on-account order, read back from what was stored, and the short receipt of a partial payment. Both run
// on after the payment sheet has gone, so they take everything they need as values and report through the
// selling screen's messenger, never through the sheet:
//     receipts.printAfterSale(messenger, orderId, tendersAsTyped, cart.voidedLines);
// The customer receipt reports a failed print (AfterSaleNotice); the partial receipt fails silently. Both
// open the cash drawer when a tender is cash-like by the drawer rule (payment_rules.h).
#include "core/models/cart.h"
#include "core/repositories/order_document.h"
#include "core/repositories/payment_methods_repository.h"
#include "core/session/tenant_config_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/payment/payment_notice.h"
#include "features/printer/print_content.h"
#include "features/printer/printer_service.h"
#include "features/receipt/stored_receipt.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velbay {

class AfterPaymentReceipts {
public:
    // What a receipt reads, and the printer it goes to.
    struct Parts {
        StoredReceiptParts receipt;
        LoadedValue<QList<PaymentMethod>>& methods;
        PrinterService& printer;
    };

    explicit AfterPaymentReceipts(Parts parts) : m_parts(parts) {}
    AfterPaymentReceipts(const AfterPaymentReceipts&) = delete;
    AfterPaymentReceipts& operator=(const AfterPaymentReceipts&) = delete;

    // Starts the customer receipt and returns at once. `payments` are the tenders as typed (none for a
    // charge to the house account); `voidedLines` the paid cart's, taken before it was cleared. The tip is
    // read with the stored order.
    void printAfterSale(PaymentMessenger messenger, QString orderId, QList<PaymentInput> payments,
                        QList<CartLine> voidedLines);
    // Starts the partial payment's receipt and returns at once.
    void printPartial(Piastres amountPiastres, QList<PaymentInput> tenders, Piastres balancePiastres);

    // The customer receipt of the stored order as it would be printed now.
    QCoro::Task<ReceiptContent> receiptOf(QString orderId, QList<PaymentInput> payments, QList<CartLine> voidedLines);
    // Prints it; answers what the cashier is told when it did not print, nothing when it did (or when the
    // till closed meanwhile).
    QCoro::Task<std::optional<AfterSaleNotice>> printReceiptOf(QString orderId, QList<PaymentInput> payments,
                                                               QList<CartLine> voidedLines);

private:
    QCoro::Task<void> runAfterSale(PaymentMessenger messenger, QString orderId, QList<PaymentInput> payments,
                                   QList<CartLine> voidedLines);
    QCoro::Task<void> runPartial(Piastres amountPiastres, QList<PaymentInput> tenders, Piastres balancePiastres);

    // The methods last read, none while they load or when the read failed.
    std::optional<QList<PaymentMethod>> currentMethods() const { return m_parts.methods.value().data; }

    Parts m_parts;
    Lifetime m_lifetime;  // ends with the container: a print that finishes later reports nothing
};

inline const Provider<AfterPaymentReceipts> afterPaymentReceiptsProvider{
    "afterPaymentReceiptsProvider", [](Container& c) {
        return std::make_unique<AfterPaymentReceipts>(AfterPaymentReceipts::Parts{
            .receipt = StoredReceiptParts::of(c),
            .methods = c.read(paymentMethodsProvider),
            .printer = c.read(printerServiceProvider),
        });
    }};

}  // namespace velbay
