/*
 * Builds receipt content, sends it to the printer and turns a failed customer receipt into a
 * notice for the messenger. Both print calls start a coroutine and drop its task: runAfterSale
 * goes through printReceiptOf, which awaits receiptOf and then the printer, while runPartial
 * builds its content straight from its arguments. The object can end during a wait, so the
 * customer path tests a Guard on m_lifetime before it goes on to the printer or the messenger.
 */
#include "features/payment/after_payment_receipts.h"

#include "features/payment/payment_rules.h"
#include "features/receipt/receipt_content.h"

namespace velbay {
void AfterPaymentReceipts::printAfterSale(PaymentMessenger messenger, QString orderId, QList<PaymentInput> payments,
                                          QList<CartLine> voidedLines)
{
    // A QCoro task starts at once and keeps running when the returned task is dropped, so the
    // arguments are moved into the coroutine, which owns them from then on.
    runAfterSale(std::move(messenger), std::move(orderId), std::move(payments), std::move(voidedLines));
}

void AfterPaymentReceipts::printPartial(Piastres amountPiastres, QList<PaymentInput> tenders, Piastres balancePiastres)
{
    runPartial(amountPiastres, std::move(tenders), balancePiastres);
}

QCoro::Task<ReceiptContent> AfterPaymentReceipts::receiptOf(QString orderId, QList<PaymentInput> payments,
                                                            QList<CartLine> voidedLines)
{
    auto building =
        storedReceiptContent(m_parts.receipt, std::move(orderId), payments, std::move(voidedLines), m_lifetime);
    ReceiptContent receipt = co_await std::move(building);
    // The tenders were passed on above without a move because they are needed again here: the
    // drawer follows what the caller gave, judged by the methods as they stand once the read is
    // over.
    receipt.openCashDrawer = payment::opensDrawer(payments, currentMethods());
    co_return receipt;
}

QCoro::Task<std::optional<AfterSaleNotice>> AfterPaymentReceipts::printReceiptOf(QString orderId,
                                                                                 QList<PaymentInput> payments,
                                                                                 QList<CartLine> voidedLines)
{
    const Guard alive(&m_lifetime);
    try {
        auto building = receiptOf(std::move(orderId), std::move(payments), std::move(voidedLines));
        const ReceiptContent receipt = co_await std::move(building);
        // If the object ended during the read, m_parts went with it and the printer must not be
        // reached.
        if (!alive) {
            co_return std::nullopt;
        }
        auto printing = m_parts.printer.printReceipt(receipt);
        const PrintResult result = co_await std::move(printing);
        // From here on only locals are used; runAfterSale makes its own check of the lifetime
        // before it reports.
        if (!result.ok) {
            co_return AfterSaleNotice{.kind = AfterSaleNotice::Kind::receiptPrintFailed,
                                      .detail = result.message.value_or(QStringLiteral("—"))};
        }
        co_return std::nullopt;
    } catch (const StoredReceiptAbandoned&) {
        // An abandoned read is not a print error, so its handler stands ahead of the general one
        // and gives no notice.
        co_return std::nullopt;
    } catch (const std::exception& error) {
        co_return AfterSaleNotice{.kind = AfterSaleNotice::Kind::receiptPrintError,
                                  .detail = QString::fromUtf8(error.what())};
    }
}

QCoro::Task<void> AfterPaymentReceipts::runAfterSale(PaymentMessenger messenger, QString orderId,
                                                     QList<PaymentInput> payments, QList<CartLine> voidedLines)
{
    const Guard alive(&m_lifetime);
    try {
        auto printing = printReceiptOf(std::move(orderId), std::move(payments), std::move(voidedLines));
        const std::optional<AfterSaleNotice> notice = co_await std::move(printing);
        if (alive && notice && messenger) {
            messenger(*notice);
        }
    } catch (...) {
        // Nothing of a receipt may reach the sale, which is stored whatever became of its paper.
    }
}

QCoro::Task<void> AfterPaymentReceipts::runPartial(Piastres amountPiastres, QList<PaymentInput> tenders,
                                                   Piastres balancePiastres)
{
    try {
        const TenantConfig config = m_parts.receipt.config.value();
        // What comes from members is gathered before the only wait and nothing is touched after
        // it, so this coroutine holds no Guard.
        const ReceiptContent receipt =
            buildPartialReceiptContent(amountPiastres, tenders, balancePiastres, config,
                                       payment::opensDrawer(tenders, currentMethods()), m_parts.receipt.clock.nowMs());
        auto printing = m_parts.printer.printReceipt(receipt);
        co_await std::move(printing);
    } catch (...) {
        // A partial receipt that does not print is not reported: the payment is stored either way.
    }
}

}  // namespace velbay
