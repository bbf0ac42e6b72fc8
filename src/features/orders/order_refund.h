#pragma once

// Recording an approved refund from the refund sheet: the cashier's open shift is read (waiting for it
// while it loads) and the refund stored with its sync rows. The sheet asks for the approval first:
//     OrderRefund refund(OrderRefund::Parts::of(container));
//     const RefundOutcome outcome = co_await refund.record(model, order.id, approval, methods);
// A started record finishes whatever happens to the sheet that asked for it.
#include "core/platform/platform_providers.h"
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
        ActiveShiftNotifier& activeShift;
        PosSessionNotifier& session;
        Clock& clock;

        static Parts of(Container& c)
        {
            return {.refunds = c.read(refundsRepositoryProvider),
                    .activeShift = c.read(activeShiftProvider),
                    .session = c.read(posSessionProvider),
                    .clock = c.read(clockProvider)};
        }
    };

    explicit OrderRefund(Parts parts) : m_parts(parts) {}

    // Records what `model` shows for the order, approved by `approval`; `methods` are the tenant's
    // payment methods as last read (none when they did not load), which say whether the method is cash.
    QCoro::Task<RefundOutcome> record(RefundSheetModel model, QString orderId, ManagerOverrideResult approval,
                                      QList<PaymentMethod> methods);

private:
    Parts m_parts;
    Lifetime m_lifetime;
};

}  // namespace velbay
