#pragma once

// Discounts and custom prices once their approvals are settled (see cartApproval for who must approve
// what): a change a manager approved is first recorded in the audit log, and a change whose record cannot
// be written is not made. The cart panel asks for the approval and the amount and renders the outcome:
//     const CartPriceChangeOutcome outcome = co_await changes.overridePrice(lineId, price, *approval);
#include "core/session/manager_override.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "core/sync/audit_log_writer.h"
#include "core/utils/money.h"
#include "features/cart/cart_notifier.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// What a change came to:
//     applied   the cart holds it (and the audit log its record, when it was approved)
//     lineGone  the line left the cart while the cashier was asked; nothing recorded
//     failed    the audit record could not be written; the cart is as it was
struct CartPriceChangeOutcome {
    enum class Kind { applied, lineGone, failed };

    Kind kind = Kind::failed;
};

class CartPriceChangeService {
public:
    CartPriceChangeService(CartNotifier& cart, PosSessionNotifier& session, AuditLogWriter& audit);
    CartPriceChangeService(const CartPriceChangeService&) = delete;
    CartPriceChangeService& operator=(const CartPriceChangeService&) = delete;

    // `percent` of the line as it is now ("discount.apply", scope "item"); recorded only when `audited`
    // and approved.
    QCoro::Task<CartPriceChangeOutcome> applyItemDiscount(QString lineId, std::int64_t percent,
                                                          std::optional<ManagerOverrideResult> approval, bool audited);
    // `amount` off the whole order, `percent` of the lines as the cashier saw them ("discount.apply",
    // scope "order"); recorded when approved.
    QCoro::Task<CartPriceChangeOutcome> applyOrderDiscount(Piastres amount, std::int64_t percent,
                                                           std::optional<QString> name,
                                                           std::optional<ManagerOverrideResult> approval);
    // A custom unit price, always approved and recorded ("price.override").
    QCoro::Task<CartPriceChangeOutcome> overridePrice(QString lineId, Piastres price, ManagerOverrideResult approval);

private:
    // Writes the record; answers whether it was written.
    QCoro::Task<bool> record(QString action, QString targetType, std::optional<QString> targetId,
                             ManagerOverrideResult approval, nlohmann::ordered_json details);

    CartNotifier& m_cart;
    PosSessionNotifier& m_session;
    AuditLogWriter& m_audit;
    Lifetime m_lifetime;
};

inline const Provider<CartPriceChangeService> cartPriceChangeServiceProvider{
    "cartPriceChangeServiceProvider", [](Container& c) {
        return std::make_unique<CartPriceChangeService>(c.read(cartProvider), c.read(posSessionProvider),
                                                        c.read(auditLogWriterProvider));
    }};

}  // namespace velbay
