#include "features/payment/after_payment_receipts.h"

#include "features/payment/payment_rules.h"
#include "features/receipt/receipt_content.h"
#include "features/receipt/stored_receipt.h"

#include <stdexcept>

namespace velbay {
namespace {

class ReceiptsEnded : public std::runtime_error {
public:
    ReceiptsEnded() : std::runtime_error("the till is closing") {}
};

}  // namespace

void AfterPaymentReceipts::printAfterSale(PaymentMessenger messenger, QString orderId, QList<PaymentInput> payments,
                                          QList<CartLine> voidedLines)
{
    runAfterSale(std::move(messenger), std::move(orderId), std::move(payments), std::move(voidedLines));
}

void AfterPaymentReceipts::printPartial(Piastres amountPiastres, QList<PaymentInput> tenders, Piastres balancePiastres)
{
    runPartial(amountPiastres, std::move(tenders), balancePiastres);
}

QCoro::Task<ReceiptContent> AfterPaymentReceipts::receiptOf(QString orderId, QList<PaymentInput> payments,
                                                            QList<CartLine> voidedLines)
{
    const TenantConfig config = m_parts.config.value();
    const bool isAr = config.defaultLanguage == QLatin1String("ar");

    const StoredReceiptParts parts{.db = m_parts.db,
                                   .orders = m_parts.orders,
                                   .customers = m_parts.customers,
                                   .tables = m_parts.tables,
                                   .session = m_parts.session,
                                   .activeBranch = m_parts.activeBranch,
                                   .clock = m_parts.clock};
    StoredReceipt read;
    try {
        auto reading = readStoredReceipt(parts, std::move(orderId), isAr, m_lifetime);
        read = co_await std::move(reading);
    } catch (const StoredReceiptAbandoned&) {
        throw ReceiptsEnded();
    }
    const bool openDrawer = payment::opensDrawer(payments, currentMethods());

    ReceiptExtras extras{.openCashDrawer = openDrawer, .paidEarlierPiastres = read.paidEarlierPiastres};
    for (const CartLine& line : voidedLines) {
        extras.voidedItemLabels.append(QString::number(line.quantity) + QStringLiteral(" x ") +
                                       (isAr ? line.nameAr : line.nameEn));
    }
    const QString cashier = m_parts.session.value().cashierName;
    co_return buildReceiptContent(cashier, read.customer, read.items, read.order, payments, read.names,
                                  read.showOrderNumber, read.tableLabel, config, m_parts.clock.nowMs(), extras);
}

QCoro::Task<std::optional<AfterSaleNotice>> AfterPaymentReceipts::printReceiptOf(QString orderId,
                                                                                 QList<PaymentInput> payments,
                                                                                 QList<CartLine> voidedLines)
{
    const Guard alive(&m_lifetime);
    try {
        auto building = receiptOf(std::move(orderId), std::move(payments), std::move(voidedLines));
        const ReceiptContent receipt = co_await std::move(building);
        if (!alive) {
            co_return std::nullopt;
        }
        auto printing = m_parts.printer.printReceipt(receipt);
        const PrintResult result = co_await std::move(printing);
        if (!result.ok) {
            co_return AfterSaleNotice{.kind = AfterSaleNotice::Kind::receiptPrintFailed,
                                      .detail = result.message.value_or(QStringLiteral("—"))};
        }
        co_return std::nullopt;
    } catch (const ReceiptsEnded&) {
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
        const TenantConfig config = m_parts.config.value();
        const ReceiptContent receipt =
            buildPartialReceiptContent(amountPiastres, tenders, balancePiastres, config,
                                       payment::opensDrawer(tenders, currentMethods()), m_parts.clock.nowMs());
        auto printing = m_parts.printer.printReceipt(receipt);
        co_await std::move(printing);
    } catch (...) {
        // A partial receipt that does not print is not reported: the payment is stored either way.
    }
}

}  // namespace velbay
