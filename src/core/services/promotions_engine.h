#pragma once

// Which of the tenant's promotions apply to a cart, and what each is worth. Stateless: the cart's
// holder calls evaluate() after every change that can move a price and whenever the promotions change,
// and stores the answer as the cart's applied promotions; the cart then caps their sum and taxes what
// is left.
//     cart = cart.copyWith({.appliedPromos = PromotionsEngine::evaluate(session.branchId, cart,
//                                                                       QDateTime::currentDateTime(),
//                                                                       orderTypeWire(cart.orderType), promotions)});
#include "core/models/cart.h"
#include "core/models/promotion.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace velbay {

class PromotionsEngine {
public:
    // The promotions in force for this branch, time and order type, highest priority first (equal
    // priorities in the order given). Every stackable one that yields a discount applies; of the
    // others only the first that yields one. Each is worked out on the whole cart as it is: one
    // promotion's discount never lowers what the next one sees. An empty cart gets none.
    static QList<AppliedPromo> evaluate(const QString& branchId, const CartState& cart, const QDateTime& time,
                                        const QString& orderTypeWire, const QList<Promotion>& promotions);

    // One promotion's discount on the cart in piastres, 0 for nothing. Percentages are rounded half to
    // even. Only live lines count; the buy-X and bundle types work from unit prices alone, the others
    // from line amounts (line discounts deducted). An amount too large for 64 bits yields 0.
    static Piastres discountFor(const Promotion& promotion, const CartState& cart);

    // Buy X of the product, get Y free: of another product (the cheapest of its lines, as many as
    // bought sets allow and the cart holds), or of the same one ((X + Y) units per set).
    static Piastres buyXGetYFree(const Promotion& promotion, const CartState& cart);
    // Buy X of the product, percentOff off Y units of the get product (all of them when Y < 1), priced
    // at the cheapest get line.
    static Piastres buyXPercentOffY(const Promotion& promotion, const CartState& cart);
    // Bundles of buyQty targeted units for fixedPrice, formed from the most expensive units down;
    // units left over form no bundle and a bundle that costs no more than the price adds nothing.
    static Piastres buyQtyFixedPrice(const Promotion& promotion, const CartState& cart);
    // percent off each selected line's amount, rounded line by line; 0 when percent < 1.
    static Piastres percentOffLines(const CartState& cart, std::int64_t percent,
                                    const std::function<bool(const CartLine&)>& selects);
};

}  // namespace velbay
