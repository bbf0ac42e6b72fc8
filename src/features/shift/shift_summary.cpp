/*
 * Turns a shift's order, refund and cash-movement rows into takings per payment method, then sets
 * the resulting drawer amount against the cashier's count. computeShiftSummary decodes each
 * counted order's tenders through decodePayments and sorts them into the cash and non-cash maps;
 * refunds are then taken from those same maps. checkDrawer needs the finished summary, since
 * cashTotalPiastres relies on those refunds being off already. Nothing is kept between calls, and
 * one counted order with unparsable payments makes the whole summary throw instead of being left
 * out.
 */
#include "features/shift/shift_summary.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velbay {
namespace {

// A JSON number truncated toward zero, kept inside the 64-bit range.
Piastres truncated(const nlohmann::json& number)
{
    // An unsigned number can exceed the signed range, so it is capped at the largest Piastres
    // value instead of wrapping to a negative amount.
    if (number.is_number_integer()) {
        return number.is_number_unsigned() ? static_cast<Piastres>(std::min<std::uint64_t>(
                                                 number.get<std::uint64_t>(), std::numeric_limits<Piastres>::max()))
                                           : number.get<Piastres>();
    }
    const double value = std::trunc(number.get<double>());
    // The bounds sit just inside the 64-bit range because casting a double beyond it is undefined:
    // 12.9 becomes 12 and -12.9 becomes -12, while 1e19 gives the largest value.
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18) {
        return value < 0 ? std::numeric_limits<Piastres>::min() : std::numeric_limits<Piastres>::max();
    }
    return static_cast<Piastres>(value);
}

bool counted(const QString& status)
{
    return status == OrderStatus::paid || status == OrderStatus::partiallyRefunded || status == OrderStatus::refunded;
}

}  // namespace

Piastres ShiftSummary::cashTotalPiastres() const
{
    Piastres total = 0;
    for (const Piastres amount : cashByMethod) {
        total += amount;
    }
    return total;
}

QList<DecodedTender> decodePayments(const QString& paymentsJson)
{
    if (paymentsJson.isEmpty()) {
        return {};
    }
    const nlohmann::json list = nlohmann::json::parse(paymentsJson.toStdString(), nullptr, false);
    if (list.is_discarded()) {
        throw std::invalid_argument("paymentsJson is not JSON");
    }
    QList<DecodedTender> tenders;
    if (!list.is_array()) {
        return tenders;
    }
    for (const nlohmann::json& element : list) {
        if (!element.is_object()) {
            continue;
        }
        const auto method = element.find("method");
        const auto amount = element.find("amount_piastres");
        if (method == element.end() || !method->is_string() || amount == element.end() || !amount->is_number()) {
            continue;
        }
        DecodedTender tender;
        tender.method = QString::fromStdString(method->get<std::string>());
        tender.amount = truncated(*amount);
        // Change handed back is taken off what was tendered: 20000 given with 3500 change leaves
        // 16500.
        if (const auto change = element.find("change_piastres"); change != element.end() && change->is_number()) {
            tender.amount -= truncated(*change);
        }
        if (const auto cashLike = element.find("cashLike"); cashLike != element.end() && cashLike->is_boolean()) {
            tender.cashLike = cashLike->get<bool>();
        }
        tenders.append(tender);
    }
    return tenders;
}

ShiftSummary computeShiftSummary(const QSet<QString>& cashMethodIds, const std::vector<CashMovementRow>& movements,
                                 const std::vector<OrderRow>& orders, const std::vector<RefundRow>& refunds)
{
    ShiftSummary summary;
    for (const OrderRow& order : orders) {
        if (!counted(order.status)) {
            continue;
        }
        QList<DecodedTender> tenders = decodePayments(order.paymentsJson);
        // This also covers a list whose every element was skipped; if even one tender decodes, the
        // order total is not used to fill in the rest.
        if (tenders.isEmpty()) {
            tenders.append({order.totalPiastres, std::nullopt, order.paymentMethod.value_or(QStringLiteral("cash"))});
        }
        for (const DecodedTender& tender : tenders) {
            const bool cash = tender.cashLike.value_or(cashMethodIds.contains(tender.method));
            (cash ? summary.cashByMethod : summary.nonCashByMethod)[tender.method] += tender.amount;
        }
        summary.revenuePiastres += order.totalPiastres;
        // A conflicted order stays in the takings and revenue above; listing it here subtracts
        // nothing.
        if (order.settlementConflict) {
            summary.refundsDue.append(
                RefundDue{.orderNumber = order.serverOrderNumber ? order.serverOrderNumber : order.localOrderNumber,
                          .amountPiastres = order.totalPiastres});
        }
        // A partial payment is stored as a paid child of its order: its money counts, the sale is its parent.
        if (!order.parentOrderId) {
            ++summary.orderCount;
        }
    }
    for (const CashMovementRow& movement : movements) {
        if (movement.type == CashMovementType::paidIn) {
            summary.paidInPiastres += movement.amountPiastres;
        } else if (movement.type == CashMovementType::expense) {
            summary.expensesPiastres += movement.amountPiastres;
        }
    }
    // A refund is taken from its own method's entry, which starts at zero when the shift had no
    // takings there and so can go negative. An order of 10000 with 4000 refunded leaves revenue
    // 6000 and refunds 4000.
    for (const RefundRow& refund : refunds) {
        (refund.cashLike ? summary.cashByMethod : summary.nonCashByMethod)[refund.method] -= refund.amountPiastres;
        summary.refundsPiastres += refund.amountPiastres;
        summary.revenuePiastres -= refund.amountPiastres;
    }
    return summary;
}

DrawerCheck checkDrawer(Piastres openingCashPiastres, const ShiftSummary& summary, Piastres countedPiastres)
{
    DrawerCheck check;
    // Cash refunds must not be subtracted again here. With 50000 opening, 120000 cash, 10000 paid
    // in and 5000 expenses, 175000 is expected; a count of 174000 gives -1000, a shortage.
    check.expectedPiastres =
        openingCashPiastres + summary.cashTotalPiastres() + summary.paidInPiastres - summary.expensesPiastres;
    check.differencePiastres = countedPiastres - check.expectedPiastres;
    check.verdict = check.differencePiastres == 0  ? DrawerVerdict::balanced
                    : check.differencePiastres > 0 ? DrawerVerdict::surplus
                                                   : DrawerVerdict::shortage;
    return check;
}

}  // namespace velbay
