/*
 * Serves the refund sheet in two steps: load() builds its model from an order, and record() turns
 * the filled model and a manager's approval into a stored refund. record() answers standard
 * exceptions as a failed outcome, while load() lets them reach its caller.
 */
#include "features/orders/order_refund.h"

#include "core/state/owned_wait.h"

namespace velbay {
namespace {

// Limit in milliseconds, half a minute, for the wait on the active shift in record().
constexpr std::int64_t kRefundShiftWaitMs = 30'000;

}  // namespace

QCoro::Task<RefundSheetModel> OrderRefund::load(OrderRow order, bool isAr)
{
    const RefundSheetModel::Sources sources{
        .refunds = m_parts.refunds, .orders = m_parts.orders, .products = m_parts.products};
    auto loading = RefundSheetModel::load(sources, std::move(order), m_parts.session.value(), isAr);
    co_return co_await std::move(loading);
}

QCoro::Task<RefundOutcome> OrderRefund::record(RefundSheetModel model, QString orderId, ManagerOverrideResult approval,
                                               QList<PaymentMethod> methods)
{
    try {
        auto waiting = whenReady(m_parts.activeShift, m_parts.clock, kRefundShiftWaitMs, m_lifetime);
        const std::optional<ShiftRow> shift = co_await std::move(waiting);
        // A refund is booked on a shift, so without one nothing is recorded.
        if (!shift) {
            co_return RefundOutcome{.kind = RefundOutcome::Kind::noOpenShift, .refund = std::nullopt};
        }
        // Read after the wait, so the refund carries the cashier and branch of that moment.
        const PosSession session = m_parts.session.value();
        // Taken once, so that the stored method and the cashLike flag speak of the same one.
        const QString method = model.refundMethod();
        RefundInput input{.amountPiastres = model.amount(),
                          .approverUserId = approval.approval.userId,
                          .branchId = session.branchId,
                          .byUserId = session.cashierId,
                          .cashLike = RefundSheetModel::isCashLike(method, methods),
                          .cashierId = session.cashierId,
                          .lines = model.refundLines(),
                          .method = method,
                          .orderId = std::move(orderId),
                          .originalMethods = model.originalMethodsOfOrder(),
                          .reason = approval.reason,
                          .restock = model.restock(),
                          .shiftId = shift->id,
                          .tenantId = session.tenantId};
        RefundRow stored = co_await m_parts.refunds.recordRefund(std::move(input));
        co_return RefundOutcome{.kind = RefundOutcome::Kind::recorded, .refund = std::move(stored)};
    } catch (const std::exception&) {
        // Covers the wait for the shift as well as the recording; the caller gets no cause.
        co_return RefundOutcome{.kind = RefundOutcome::Kind::failed, .refund = std::nullopt};
    }
}

}  // namespace velbay
