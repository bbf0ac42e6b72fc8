#include "features/payment/after_payment_receipts.h"

#include "core/state/owned_wait.h"
#include "features/payment/payment_rules.h"
#include "features/receipt/receipt_content.h"
#include "shared/l10n/texts.h"

#include <stdexcept>

namespace velbay {
namespace {

// How long a receipt waits for the branch's settings before it prints the order number anyway.
constexpr std::int64_t kBranchWaitMs = 10'000;

class ReceiptsEnded : public std::runtime_error {
public:
    ReceiptsEnded() : std::runtime_error("the till is closing") {}
};

}  // namespace

void AfterPaymentReceipts::printAfterSale(PaymentMessenger messenger, QString orderId, QList<PaymentInput> payments,
                                          QList<CartLine> voidedLines, Piastres tipPiastres)
{
    runAfterSale(std::move(messenger), std::move(orderId), std::move(payments), std::move(voidedLines), tipPiastres);
}

void AfterPaymentReceipts::printPartial(Piastres amountPiastres, QList<PaymentInput> tenders, Piastres balancePiastres)
{
    runPartial(amountPiastres, std::move(tenders), balancePiastres);
}

QCoro::Task<ReceiptContent> AfterPaymentReceipts::receiptOf(QString orderId, QList<PaymentInput> payments,
                                                            QList<CartLine> voidedLines, Piastres tipPiastres)
{
    const Guard alive(&m_lifetime);
    OrdersRepository& orders = m_parts.orders;
    const TenantConfig config = m_parts.config.value();
    const bool isAr = config.defaultLanguage == QLatin1String("ar");

    auto orderRead = orders.findById(orderId);
    const std::optional<OrderRow> order = co_await std::move(orderRead);
    if (!alive) {
        throw ReceiptsEnded();
    }
    auto itemsRead = orders.itemsFor(orderId);
    const std::vector<OrderItemRow> items = co_await std::move(itemsRead);
    if (!alive) {
        throw ReceiptsEnded();
    }
    auto partialsRead = orders.sumPartialPaymentsFor(orderId);
    const Piastres paidEarlier = co_await std::move(partialsRead);
    if (!alive) {
        throw ReceiptsEnded();
    }
    std::optional<CustomerRow> customer;
    if (order && order->customerId && !order->customerId->isEmpty()) {
        auto customerRead = m_parts.customers.findById(*order->customerId);
        customer = co_await std::move(customerRead);
        if (!alive) {
            throw ReceiptsEnded();
        }
    }
    const bool openDrawer = payment::opensDrawer(payments, currentMethods());

    auto namesRead = resolveReceiptProductNames(isAr, items, m_parts.db, m_parts.session);
    const QHash<QString, QString> names = co_await std::move(namesRead);
    if (!alive) {
        throw ReceiptsEnded();
    }
    auto tableRead = resolveTableLabel(m_parts.tables, order ? order->tableId : std::nullopt);
    const std::optional<QString> tableLabel = co_await std::move(tableRead);
    if (!alive) {
        throw ReceiptsEnded();
    }

    bool showNumber = true;
    try {
        auto branchRead = whenReady(m_parts.activeBranch, m_parts.clock, kBranchWaitMs, m_lifetime);
        const std::optional<Branch> branch = co_await std::move(branchRead);
        showNumber = !branch || branch->receiptShowOrderNumber;
    } catch (const std::exception&) {
        // Unknown branch settings: the number is printed, as for a till without a branch.
    }
    if (!alive) {
        throw ReceiptsEnded();
    }

    ReceiptExtras extras{.openCashDrawer = openDrawer, .paidEarlierPiastres = paidEarlier, .tipPiastres = tipPiastres};
    for (const CartLine& line : voidedLines) {
        extras.voidedItemLabels.append(QString::number(line.quantity) + QStringLiteral(" x ") +
                                       (isAr ? line.nameAr : line.nameEn));
    }
    const QString cashier = m_parts.session.value().cashierName;
    co_return buildReceiptContent(cashier, customer, items, order, payments, names, showNumber, tableLabel, config,
                                  m_parts.clock.nowMs(), extras);
}

QCoro::Task<std::optional<PaymentNotice>> AfterPaymentReceipts::printReceiptOf(QString orderId,
                                                                               QList<PaymentInput> payments,
                                                                               QList<CartLine> voidedLines,
                                                                               Piastres tipPiastres)
{
    const Guard alive(&m_lifetime);
    const auto failure = [](const TextPair& prefix, const QString& reason) {
        return PaymentNotice{
            .text = QString::fromUtf8(prefix.en) + reason, .duration = std::chrono::seconds(6), .error = true};
    };
    try {
        auto building = receiptOf(std::move(orderId), std::move(payments), std::move(voidedLines), tipPiastres);
        const ReceiptContent receipt = co_await std::move(building);
        if (!alive) {
            co_return std::nullopt;
        }
        auto printing = m_parts.printer.printReceipt(receipt);
        const PrintResult result = co_await std::move(printing);
        if (!result.ok) {
            co_return failure(texts::paymentReceiptPrintFailed, result.message.value_or(QStringLiteral("—")));
        }
        co_return std::nullopt;
    } catch (const ReceiptsEnded&) {
        co_return std::nullopt;
    } catch (const std::exception& error) {
        co_return failure(texts::paymentReceiptPrintError, QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> AfterPaymentReceipts::runAfterSale(PaymentMessenger messenger, QString orderId,
                                                     QList<PaymentInput> payments, QList<CartLine> voidedLines,
                                                     Piastres tipPiastres)
{
    const Guard alive(&m_lifetime);
    try {
        auto printing = printReceiptOf(std::move(orderId), std::move(payments), std::move(voidedLines), tipPiastres);
        const std::optional<PaymentNotice> notice = co_await std::move(printing);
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
