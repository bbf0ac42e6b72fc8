#pragma once

// What the refund sheet loads and records: the order's lines and what is left to refund of it, then an
// approved refund, stored with its sync rows into the cashier's open shift (waited for while it loads). The
// sheet asks for the approval first:
//     OrderRefund& refund = container.read(orderRefundProvider);
//     RefundSheetModel model = co_await refund.load(order, isAr);
//     const RefundOutcome outcome = co_await refund.record(model, order.id, approval, methods);
#include "core/platform/platform_providers.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/products_repository.h"
#include "core/repositories/refunds_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/manager_override.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/orders/refund_sheet_model.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace velbay {

struct RefundOutcome {
    enum class Kind {
        recorded,
        noOpenShift,  // nothing stored
        failed,       // the shift read or the store failed; nothing stored
    };
    Kind kind = Kind::failed;
    std::optional<RefundRow> refund;  // when recorded
};

class OrderRefund {
public:
    struct Parts {
        RefundsRepository& refunds;
        OrdersRepository& orders;
        ProductsRepository& products;
        ActiveShiftNotifier& activeShift;
        PosSessionNotifier& session;
        Clock& clock;

        static Parts of(Container& c)
        {
            return {.refunds = c.read(refundsRepositoryProvider),
                    .orders = c.read(ordersRepositoryProvider),
                    .products = c.read(productsRepositoryProvider),
                    .activeShift = c.read(activeShiftProvider),
                    .session = c.read(posSessionProvider),
                    .clock = c.read(clockProvider)};
        }
    };

    explicit OrderRefund(Parts parts) : m_parts(parts) {}

    // The sheet's model of `order` for the signed-in session, names in Arabic when `isAr`. Fails as its
    // reads fail.
    QCoro::Task<RefundSheetModel> load(OrderRow order, bool isAr);

    // Records what `model` shows for the order, approved by `approval`; `methods` are the tenant's
    // payment methods as last read (none when they did not load), which say whether the method is cash.
    QCoro::Task<RefundOutcome> record(RefundSheetModel model, QString orderId, ManagerOverrideResult approval,
                                      QList<PaymentMethod> methods);

private:
    Parts m_parts;
    Lifetime m_lifetime;
};

// A started record finishes when the sheet that asked for it goes.
inline const Provider<OrderRefund> orderRefundProvider{
    "orderRefundProvider", [](Container& c) { return std::make_unique<OrderRefund>(OrderRefund::Parts::of(c)); }};

}  // namespace velbay
