#pragma once

// What a shift took and what its drawer should hold, worked out from the till's own records when the
// shift closes: takings per payment method (cash-like ones in the drawer, the others apart), refunds, cash
// brought in and expenses. Pure: the close-shift screen gathers the rows and shows the result, the shift
// report prints it.
//     const ShiftSummary summary = computeShiftSummary(cashMethodIds, movements, orders, refunds);
//     const DrawerCheck check = checkDrawer(shift.openingCashPiastres, summary, countedPiastres);
#include "core/db/tables/cash_movements_table.h"
#include "core/db/tables/orders_table.h"
#include "core/db/tables/refunds_table.h"
#include "core/utils/money.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velbay {

// A sale of the shift that another till had settled first: its money is still in the takings, and is due
// back to the customer.
struct RefundDue {
    std::optional<std::int64_t> orderNumber;  // the server's number, else the till's own
    Piastres amountPiastres = 0;

    friend bool operator==(const RefundDue&, const RefundDue&) = default;
};

struct ShiftSummary {
    int orderCount = 0;            // sales "paid", "partially_refunded" or "refunded" (not partial payments)
    Piastres revenuePiastres = 0;  // their totals less every refund of the shift; may be negative
    Piastres refundsPiastres = 0;
    QMap<QString, Piastres> cashByMethod;     // by method id: drawer takings net of change, less cash refunds
    QMap<QString, Piastres> nonCashByMethod;  // by method id: the other takings, less the other refunds
    Piastres paidInPiastres = 0;
    Piastres expensesPiastres = 0;
    QList<RefundDue> refundsDue;  // newest first, as the orders come

    Piastres cashTotalPiastres() const;
    // The revenue as the report and the close screen show it beside the refunds: before them, so that a
    // reader who takes the refunds off arrives at the revenue instead of taking them off twice.
    Piastres revenueBeforeRefundsPiastres() const { return revenuePiastres + refundsPiastres; }

    friend bool operator==(const ShiftSummary&, const ShiftSummary&) = default;
};

// One tender of an order's tender list: its amount net of change, and whether it says it is cash-like.
struct DecodedTender {
    Piastres amount = 0;
    std::optional<bool> cashLike;
    QString method;

    friend bool operator==(const DecodedTender&, const DecodedTender&) = default;
};

// The tenders of an order's paymentsJson. "" and JSON that is not an array give none; elements that are not
// objects, or lack a text "method" or a numeric "amount_piastres", are skipped; a "cashLike" that is not a
// boolean counts as absent. Throws std::invalid_argument when the text is not JSON at all.
QList<DecodedTender> decodePayments(const QString& paymentsJson);

// The summary of a shift's rows. A tender is cash when it says so, or when it says nothing and its method is
// one of `cashMethodIds`. An order without tenders counts its total as one tender of its payment method ("cash"
// when it has none). Every refund given counts, whatever shift the refunded order was paid in. Throws
// std::invalid_argument when an order's paymentsJson is not JSON.
ShiftSummary computeShiftSummary(const QSet<QString>& cashMethodIds, const std::vector<CashMovementRow>& movements,
                                 const std::vector<OrderRow>& orders, const std::vector<RefundRow>& refunds);

// The drawer against the cashier's count: expected = opening cash + cash takings (cash refunds already inside)
// + cash in − expenses; difference = counted − expected.
enum class DrawerVerdict { balanced, surplus, shortage };
struct DrawerCheck {
    Piastres expectedPiastres = 0;
    Piastres differencePiastres = 0;
    DrawerVerdict verdict = DrawerVerdict::balanced;
};
DrawerCheck checkDrawer(Piastres openingCashPiastres, const ShiftSummary& summary, Piastres countedPiastres);

}  // namespace velbay
