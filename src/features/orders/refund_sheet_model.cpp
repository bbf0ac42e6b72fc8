/*
 * Works out what can be refunded of an order and what the cashier's choices add up to. load
 * gathers the order's lines, earlier refunds and product names, and loaded spreads the amount paid
 * over the lines and sets the remaining limit and the preselected method. After that setRefundQty
 * changes the quantities, from which amount, canRefund and refundLines derive their results on
 * each call. Money stays in whole piastres throughout, so rounding is done explicitly in
 * refundShareOf.
 */
#include "features/orders/refund_sheet_model.h"

#include "core/repositories/orders_repository.h"
#include "core/repositories/products_repository.h"
#include "features/receipt/receipt_content.h"
#include "shared/l10n/texts.h"

#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace velbay {

// Computes lineTotal * refundQty / qty to the nearest piastre, with halves going away from zero.
// For a line of 1000 with quantity 3, one piece gives 333 and two give 667; half of 5 gives 3 and
// half of -5 gives -3. A quantity of zero gives 0 instead of a division by zero.
Piastres refundShareOf(Piastres lineTotal, std::int64_t refundQty, std::int64_t qty)
{
    if (qty == 0) {
        return 0;
    }
    // Both factors are bounded by what a till sells, so their product fits; the division rounds by its
    // remainder rather than through a double, whose ties could fall either way.
    const Piastres product = lineTotal * refundQty;
    const bool negative = (product < 0) != (qty < 0);
    // Sign and magnitude are handled apart, and the negation is done unsigned because negating the
    // lowest signed value would overflow.
    const std::uint64_t dividend = product < 0 ? 0 - static_cast<std::uint64_t>(product) : product;
    const std::uint64_t divisor = qty < 0 ? 0 - static_cast<std::uint64_t>(qty) : qty;
    std::uint64_t quotient = dividend / divisor;
    // Asks whether the remainder is at least half the divisor without doubling it, which could
    // overflow. For 2000 / 3 the remainder 2 is compared with 3 - 2 = 1, so 666 becomes 667.
    if (dividend % divisor >= divisor - dividend % divisor) {
        ++quotient;
    }
    const auto magnitude = static_cast<Piastres>(quotient);
    return negative ? -magnitude : magnitude;
}

// Rounds the running total instead of each line, so the shares add up to exactly what was paid.
// Three lines of 100 with 200 paid reach 67, 133 and 200, which gives shares of 67, 66 and 67;
// rounded one by one they would make 201.
QList<Piastres> paidSharesOf(const QList<Piastres>& ownTotals, Piastres paid)
{
    Piastres whole = 0;
    for (const Piastres total : ownTotals) {
        whole += total;
    }
    // With no positive sum there is no proportion to share by, so the lines keep their own totals
    // and the paid amount is not used.
    if (whole <= 0) {
        return ownTotals;
    }
    QList<Piastres> shares;
    shares.reserve(ownTotals.size());
    Piastres runningTotal = 0;
    Piastres sharedSoFar = 0;
    for (const Piastres total : ownTotals) {
        runningTotal += total;
        const Piastres sharedUpToHere = refundShareOf(paid, runningTotal, whole);
        shares.append(sharedUpToHere - sharedSoFar);
        sharedSoFar = sharedUpToHere;
    }
    return shares;
}

QCoro::Task<RefundSheetModel> RefundSheetModel::load(Sources sources, OrderRow order, PosSession session, bool isAr)
{
    const Piastres refunded = co_await sources.refunds.totalRefundedFor(order.id);
    const std::vector<OrderItemRow> items = co_await sources.orders.itemsFor(order.id);
    const std::vector<ProductRow> products = co_await sources.products.getAll(session.tenantId, session.branchId);
    QHash<QString, QString> names;
    for (const ProductRow& product : products) {
        names.insert(product.id, isAr ? product.nameAr : product.nameEn);
    }
    QList<RefundSheetLine> lines;
    lines.reserve(static_cast<qsizetype>(items.size()));
    for (const OrderItemRow& item : items) {
        // A line voided before payment was never charged.
        if (!isReceiptItem(item)) {
            continue;
        }
        // A product missing from the list that was read is shown by its id, so its line can still
        // be refunded.
        lines.append(RefundSheetLine{.productId = item.productId,
                                     .name = names.value(item.productId, item.productId),
                                     .qty = item.qty,
                                     .lineTotal = receiptLineTotal(item)});
    }
    co_return loaded(order, refunded, std::move(lines));
}

RefundSheetModel RefundSheetModel::loaded(const OrderRow& order, Piastres refundedSoFar, QList<RefundSheetLine> lines)
{
    RefundSheetModel model;
    model.m_lines = std::move(lines);
    QList<Piastres> ownTotals;
    ownTotals.reserve(model.m_lines.size());
    for (const RefundSheetLine& line : model.m_lines) {
        ownTotals.append(line.lineTotal);
    }
    // The delivery fee is no line's: it stays out of the shares, and within what is left to refund.
    const QList<Piastres> shares =
        paidSharesOf(ownTotals, std::max<Piastres>(order.totalPiastres - order.deliveryFeePiastres, 0));
    // From here on lineTotal is what was paid for the line, not its own price. With an order total
    // of 9500, a fee of 500 and lines of 6000 and 4000, the 9000 is split into 5400 and 3600.
    for (qsizetype i = 0; i < model.m_lines.size(); ++i) {
        model.m_lines[i].lineTotal = shares[i];
    }
    // An order of 9500 with 2000 already refunded leaves 7500. Refunds beyond the total leave 0,
    // not a negative limit.
    model.m_remaining = std::clamp<Piastres>(order.totalPiastres - refundedSoFar, 0, kRemainingCeiling);
    model.m_originalMethods = originalMethods(order);
    // Tenders that cannot be read leave the order's own method to refund to.
    model.m_method = model.m_originalMethods.isEmpty() ? order.paymentMethod.value_or(QStringLiteral("cash"))
                                                       : model.m_originalMethods.first();
    model.m_loaded = true;
    return model;
}

// An empty list means only that the stored tenders are not a readable array, and loaded relies on
// that for its fallback. No stored tenders gives the order's own method, or cash without one; an
// array naming no method gives cash. A method used for two tenders is listed twice.
QStringList RefundSheetModel::originalMethods(const OrderRow& order)
{
    if (order.paymentsJson.isEmpty()) {
        return {order.paymentMethod.value_or(QStringLiteral("cash"))};
    }
    // Parsing with exceptions turned off yields a discarded value for malformed text, which then
    // fails the array test.
    const nlohmann::json tenders = nlohmann::json::parse(order.paymentsJson.toStdString(), nullptr, false);
    if (!tenders.is_array()) {
        return {};
    }
    QStringList methods;
    for (const nlohmann::json& tender : tenders) {
        if (tender.is_object()) {
            const auto method = tender.find("method");
            if (method != tender.end() && method->is_string()) {
                methods.append(QString::fromStdString(method->get<std::string>()));
            }
        }
    }
    if (methods.isEmpty()) {
        return {QStringLiteral("cash")};
    }
    return methods;
}

// Keeps the tenant's sequence, drops repeated ids, and makes sure that cash and the preselected
// method can be chosen. Card, card and wallet with voucher preselected become card, wallet, cash,
// voucher.
QStringList RefundSheetModel::methodChoices(const QList<PaymentMethod>& methods,
                                            const std::optional<QString>& preselected)
{
    QStringList choices;
    for (const PaymentMethod& method : methods) {
        if (!choices.contains(method.id)) {
            choices.append(method.id);
        }
    }
    if (!choices.contains(QStringLiteral("cash"))) {
        choices.append(QStringLiteral("cash"));
    }
    if (preselected && !choices.contains(*preselected)) {
        choices.append(*preselected);
    }
    return choices;
}

// The tenant's own entry wins, even for cash; the built-in cash text is used when the list has
// none. An empty Arabic name falls back to the general one, and an unknown id is shown as it is.
QString RefundSheetModel::labelFor(const QString& id, const QList<PaymentMethod>& methods, bool isAr)
{
    const auto found =
        std::find_if(methods.begin(), methods.end(), [&id](const PaymentMethod& method) { return method.id == id; });
    if (found != methods.end()) {
        return isAr && !found->nameAr.isEmpty() ? found->nameAr : found->name;
    }
    if (id == QLatin1String("cash")) {
        return QString::fromUtf8(isAr ? texts::refundCash.ar : texts::refundCash.en);
    }
    return id;
}

// The id "cash" counts without looking at the list, so the answer holds for it even when no
// methods were loaded.
bool RefundSheetModel::isCashLike(const QString& method, const QList<PaymentMethod>& methods)
{
    return method == QLatin1String("cash") || std::any_of(methods.begin(), methods.end(), [&method](const auto& m) {
               return m.id == method && m.cashLike;
           });
}

Piastres RefundSheetModel::amount() const
{
    Piastres sum = 0;
    for (const RefundSheetLine& line : m_lines) {
        sum += line.amount();
    }
    return sum;
}

// The lower bound of one piastre refuses an empty choice, and also any refund once nothing
// remains. With 7500 remaining, 7500 passes and 7501 does not.
bool RefundSheetModel::canRefund() const
{
    const Piastres refund = amount();
    return !m_busy && refund >= 1 && refund <= m_remaining;
}

// Gives one entry per product even if the order has it on several lines: quantities 1 and 2 of the
// same product become a single 3. Entries follow the first line chosen for each product.
QList<RefundLine> RefundSheetModel::refundLines() const
{
    QList<RefundLine> merged;
    for (const RefundSheetLine& line : m_lines) {
        if (line.refundQty == 0) {
            continue;
        }
        const auto same = std::find_if(merged.begin(), merged.end(),
                                       [&line](const RefundLine& entry) { return entry.productId == line.productId; });
        if (same != merged.end()) {
            same->qty += line.refundQty;
        } else {
            merged.append(RefundLine{.productId = line.productId, .qty = line.refundQty});
        }
    }
    return merged;
}

// An index outside the list is ignored, and the quantity is held to what was sold: of 3 pieces,
// asking for 5 gives 3 and asking for -1 gives 0.
void RefundSheetModel::setRefundQty(qsizetype line, std::int64_t refundQty)
{
    if (line < 0 || line >= m_lines.size()) {
        return;
    }
    RefundSheetLine& chosen = m_lines[line];
    // The upper bound is raised to at least 0 because std::clamp requires it not to lie below the
    // lower one; a line with a negative quantity thus stays at 0.
    chosen.refundQty = std::clamp<std::int64_t>(refundQty, 0, std::max<std::int64_t>(chosen.qty, 0));
}

}  // namespace velbay
