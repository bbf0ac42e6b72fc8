/*
 * Turns a settled discount or custom price into a cart change, with the audit record written
 * first. Each public operation collects the figures, awaits record() when the change has to be
 * logged, and touches the cart only after that wait succeeds. A failed write therefore ends the
 * operation with the cart unchanged. The two operations on a line look it up before anything else
 * and stop if it is gone, so no record is made for a missing line.
 */
#include "features/cart/cart_price_changes.h"

#include "features/cart/cart_entry.h"
#include "features/cart/discount_approval.h"

namespace velbay {
namespace {

CartPriceChangeOutcome priceChangeOutcome(CartPriceChangeOutcome::Kind kind)
{
    return CartPriceChangeOutcome{.kind = kind};
}

}  // namespace

CartPriceChangeService::CartPriceChangeService(CartNotifier& cart, PosSessionNotifier& session, AuditLogWriter& audit)
    : m_cart(cart), m_session(session), m_audit(audit)
{
}

QCoro::Task<bool> CartPriceChangeService::record(QString action, QString targetType, std::optional<QString> targetId,
                                                 ManagerOverrideResult approval, nlohmann::ordered_json details)
{
    // Building the entry sits inside the try along with the write, so an exception from either
    // becomes false, and callers have one result to test. The session is read here, so the entry
    // names the cashier signed in when the record is made.
    try {
        auto logging =
            m_audit.log(approvedChangeEntry(m_session.value(), action, targetType, targetId, approval, details));
        co_await std::move(logging);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<CartPriceChangeOutcome> CartPriceChangeService::applyItemDiscount(
    QString lineId, std::int64_t percent, std::optional<ManagerOverrideResult> approval, bool audited)
{
    const Guard alive(&m_lifetime);
    const std::optional<CartLine> line = m_cart.lineById(lineId);
    if (!line) {
        co_return priceChangeOutcome(CartPriceChangeOutcome::Kind::lineGone);
    }
    // Computed once, before the wait, so the audit record and the cart are given the same figure.
    const Piastres amount = itemDiscountAmount(line->unitPricePiastres, line->quantity, percent);
    // Both conditions count: an approval passed with audited false goes unrecorded, and audited
    // without an approval has no manager to name.
    if (audited && approval) {
        nlohmann::ordered_json details;
        details["percent"] = percent;
        details["amount_piastres"] = amount;
        details["scope"] = "item";
        auto recording =
            record(QStringLiteral("discount.apply"), QStringLiteral("cart_line"), lineId, *approval, details);
        const bool recorded = co_await std::move(recording);
        // The service may be gone once the wait ends, so alive is tested before m_cart is used;
        // m_cart is a member and must not be read after destruction.
        if (!alive || !recorded) {
            co_return priceChangeOutcome(CartPriceChangeOutcome::Kind::failed);
        }
    }
    m_cart.applyItemDiscount(lineId, amount);
    co_return priceChangeOutcome(CartPriceChangeOutcome::Kind::applied);
}

QCoro::Task<CartPriceChangeOutcome> CartPriceChangeService::applyOrderDiscount(
    Piastres amount, std::int64_t percent, std::optional<QString> name, std::optional<ManagerOverrideResult> approval)
{
    const Guard alive(&m_lifetime);
    if (approval) {
        nlohmann::ordered_json details;
        details["percent"] = percent;
        details["amount_piastres"] = amount;
        details["scope"] = "order";
        // An order discount concerns the whole cart, so the record has no target id.
        auto recording =
            record(QStringLiteral("discount.apply"), QStringLiteral("cart"), std::nullopt, *approval, details);
        const bool recorded = co_await std::move(recording);
        if (!alive || !recorded) {
            co_return priceChangeOutcome(CartPriceChangeOutcome::Kind::failed);
        }
    }
    m_cart.applyOrderDiscount(amount, name);
    co_return priceChangeOutcome(CartPriceChangeOutcome::Kind::applied);
}

QCoro::Task<CartPriceChangeOutcome> CartPriceChangeService::overridePrice(QString lineId, Piastres price,
                                                                          ManagerOverrideResult approval)
{
    const Guard alive(&m_lifetime);
    const std::optional<CartLine> line = m_cart.lineById(lineId);
    if (!line) {
        co_return priceChangeOutcome(CartPriceChangeOutcome::Kind::lineGone);
    }
    nlohmann::ordered_json details;
    // The old price has to be taken before setLineUnitPrice replaces it, since the record is the
    // place where both prices are kept.
    details["old_unit_price_piastres"] = line->unitPricePiastres;
    details["new_unit_price_piastres"] = price;
    auto recording = record(QStringLiteral("price.override"), QStringLiteral("cart_line"), lineId, approval, details);
    const bool recorded = co_await std::move(recording);
    if (!alive || !recorded) {
        co_return priceChangeOutcome(CartPriceChangeOutcome::Kind::failed);
    }
    m_cart.setLineUnitPrice(lineId, price);
    co_return priceChangeOutcome(CartPriceChangeOutcome::Kind::applied);
}

}  // namespace velbay
