/*
 * Works out which promotions lower the price of a cart and by how much, in 64-bit arithmetic that
 * throws instead of wrapping. evaluate filters and sorts the promotions and asks discountFor about
 * each one still eligible, which picks the calculation by type. discountFor turns an overflow into
 * 0, so a promotion with extreme numbers drops out while the others still apply. The calculations
 * can also be called directly, and then the exception reaches the caller.
 */
#include "core/services/promotions_engine.h"

#include <QtNumeric>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace velbay {
namespace {

// Promotion documents may hold any 64-bit number; a discount they would push past 64 bits is no
// discount at all rather than a wrapped one.
std::int64_t times(std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    if (qMulOverflow(a, b, &result)) {
        throw std::overflow_error("promotion amount beyond 64 bits");
    }
    return result;
}

std::int64_t plus(std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    if (qAddOverflow(a, b, &result)) {
        throw std::overflow_error("promotion amount beyond 64 bits");
    }
    return result;
}

// Three units at 500 with a line discount of 200 come to 1300.
Piastres lineAmount(const CartLine& line)
{
    std::int64_t result = 0;
    if (qSubOverflow(times(line.unitPricePiastres, line.quantity), line.itemDiscountPiastres, &result)) {
        throw std::overflow_error("promotion amount beyond 64 bits");
    }
    return result;
}

// applyPercent, with its exact product checked first.
Piastres percentOf(Piastres amount, std::int64_t percent)
{
    // Called only for its overflow exception; the product itself is dropped.
    times(amount, percent);
    return applyPercent(amount, percent);
}

Piastres linesTotal(const CartState& cart)
{
    Piastres total = 0;
    for (const CartLine& line : cart.lines) {
        total = plus(total, lineAmount(line));
    }
    return total;
}

// lowestUnitPrice means something only when any is true. The flag tells a product missing from the
// cart from one whose price or quantity is 0.
struct ProductUnits {
    bool any = false;
    std::int64_t quantity = 0;
    Piastres lowestUnitPrice = 0;
};

ProductUnits unitsOf(const CartState& cart, const QString& productId)
{
    ProductUnits units;
    for (const CartLine& line : cart.lines) {
        if (line.productId != productId) {
            continue;
        }
        // The first matching line sets the price outright, as a minimum taken against the initial
        // 0 would stay 0. Lines of 1 at 700 and 2 at 500 give quantity 3 and price 500.
        units.lowestUnitPrice =
            units.any ? std::min(units.lowestUnitPrice, line.unitPricePiastres) : line.unitPricePiastres;
        units.any = true;
        units.quantity = plus(units.quantity, line.quantity);
    }
    return units;
}

}  // namespace

QList<AppliedPromo> PromotionsEngine::evaluate(const QString& branchId, const CartState& cart, const QDateTime& time,
                                               const QString& orderTypeWire, const QList<Promotion>& promotions)
{
    QList<AppliedPromo> applied;
    if (cart.lines.isEmpty()) {
        return applied;
    }
    // Pointers into the caller's list, which stays unchanged for the length of the call; this
    // sorts without copying promotions.
    QList<const Promotion*> inForce;
    for (const Promotion& promotion : promotions) {
        if (promotion.appliesToContext(branchId, time, orderTypeWire, cart.customerTags)) {
            inForce.append(&promotion);
        }
    }
    // The sort must be stable to keep equal priorities in the order given, which decides which of
    // two non-stackable promotions wins.
    std::stable_sort(inForce.begin(), inForce.end(),
                     [](const Promotion* a, const Promotion* b) { return a->priority > b->priority; });
    bool exclusiveApplied = false;
    for (const Promotion* promotion : inForce) {
        // Say the sorted promotions are a non-stackable one worth 0, a non-stackable one worth
        // 300, a stackable one worth 100 and another non-stackable one. The first does not block
        // the second, because the flag is set only after a positive discount; 300 and 100 apply
        // and the last is skipped.
        if (!promotion->stackable && exclusiveApplied) {
            continue;
        }
        const Piastres discount = discountFor(*promotion, cart);
        if (discount <= 0) {
            continue;
        }
        applied.append({promotion->id, promotion->nameAr, promotion->nameEn, promotion->type, discount});
        exclusiveApplied = exclusiveApplied || !promotion->stackable;
    }
    return applied;
}

Piastres PromotionsEngine::discountFor(const Promotion& promotion, const CartState& cart)
{
    try {
        switch (promotion.type) {
        case PromoType::percentOffCategory:
            if (!promotion.categoryId) {
                return 0;
            }
            return percentOffLines(cart, promotion.percentOff, [&](const CartLine& line) {
                return line.categoryId && *line.categoryId == *promotion.categoryId;
            });
        case PromoType::percentOffProduct:
            if (!promotion.productId) {
                return 0;
            }
            return percentOffLines(cart, promotion.percentOff,
                                   [&](const CartLine& line) { return line.productId == *promotion.productId; });
        case PromoType::buyXGetYFree:
            return buyXGetYFree(promotion, cart);
        case PromoType::buyXPercentOffY:
            return buyXPercentOffY(promotion, cart);
        case PromoType::orderPercentOff: {
            const Piastres total = linesTotal(cart);
            // The minimum is inclusive: a total of exactly minOrderPiastres qualifies.
            return total >= promotion.minOrderPiastres ? percentOf(total, promotion.percentOff) : 0;
        }
        case PromoType::buyQtyFixedPrice:
            return buyQtyFixedPrice(promotion, cart);
        case PromoType::orderFixedOff: {
            const Piastres total = linesTotal(cart);
            if (total >= promotion.minOrderPiastres && promotion.fixedAmountPiastres > 0) {
                // Never more than the lines are worth: 5000 off a total of 3000 gives 3000.
                return std::min(total, promotion.fixedAmountPiastres);
            }
            return 0;
        }
        }
    } catch (const std::overflow_error&) {
    } catch (const std::domain_error&) {
        // A percentage no 64-bit amount can hold.
    }
    // Reached after a caught exception, or when the type matches none of the cases.
    return 0;
}

Piastres PromotionsEngine::percentOffLines(const CartState& cart, std::int64_t percent,
                                           const std::function<bool(const CartLine&)>& selects)
{
    if (percent < 1) {
        return 0;
    }
    Piastres discount = 0;
    for (const CartLine& line : cart.lines) {
        if (selects(line)) {
            // Rounding each line matters: 10 percent off two lines of 105 is 10.5 each, rounded to
            // 10, so 20 in all, where 10 percent of their sum would be 21.
            discount = plus(discount, percentOf(lineAmount(line), percent));
        }
    }
    return discount;
}

Piastres PromotionsEngine::buyXGetYFree(const Promotion& promotion, const CartState& cart)
{
    const std::int64_t buy = promotion.buyQty;
    const std::int64_t get = promotion.getQty;
    // Besides rejecting unfinished promotions, this keeps the divisions below from dividing by
    // zero.
    if (!promotion.productId || buy <= 0 || get <= 0) {
        return 0;
    }
    const ProductUnits bought = unitsOf(cart, *promotion.productId);
    if (!bought.any) {
        return 0;
    }
    if (promotion.getProductId && *promotion.getProductId != *promotion.productId) {
        const ProductUnits given = unitsOf(cart, *promotion.getProductId);
        if (!given.any) {
            return 0;
        }
        // Buy 2 get 1 with 5 bought allows 5 / 2 = 2 free units; if the cart holds only 1 of the
        // other product, 1 is free. The inner max keeps the upper bound from falling below 0,
        // which std::clamp does not allow.
        const std::int64_t free =
            std::clamp<std::int64_t>(times(bought.quantity / buy, get), 0, std::max<std::int64_t>(0, given.quantity));
        return free == 0 ? 0 : times(free, given.lowestUnitPrice);
    }
    // The free units come out of the same quantity, so a set is buy + get units: buy 2 get 1 with
    // 7 in the cart makes 7 / 3 = 2 sets and 2 free units.
    const std::int64_t sets = bought.quantity / plus(buy, get);
    const std::int64_t free = times(get, sets);
    return free <= 0 ? 0 : times(free, bought.lowestUnitPrice);
}

Piastres PromotionsEngine::buyXPercentOffY(const Promotion& promotion, const CartState& cart)
{
    const std::int64_t buy = promotion.buyQty;
    if (!promotion.productId || !promotion.getProductId || buy <= 0 || promotion.percentOff <= 0) {
        return 0;
    }
    // A product missing from the cart has quantity 0 and so makes no set, which is why any is not
    // tested here.
    const std::int64_t sets = unitsOf(cart, *promotion.productId).quantity / buy;
    if (sets <= 0) {
        return 0;
    }
    const ProductUnits discounted = unitsOf(cart, *promotion.getProductId);
    if (!discounted.any) {
        return 0;
    }
    // Buy 2, getQty 1 and 25 percent, with 5 bought and 3 of the get product at 800: 2 sets
    // discount 2 units, and 25 percent of 1600 is 400.
    const std::int64_t units = promotion.getQty < 1
                                   ? discounted.quantity
                                   : std::clamp<std::int64_t>(times(sets, promotion.getQty), 0,
                                                              std::max<std::int64_t>(0, discounted.quantity));
    if (units <= 0) {
        return 0;
    }
    return percentOf(times(units, discounted.lowestUnitPrice), promotion.percentOff);
}

Piastres PromotionsEngine::buyQtyFixedPrice(const Promotion& promotion, const CartState& cart)
{
    const std::int64_t size = promotion.buyQty;
    const Piastres price = promotion.fixedPricePiastres;
    // A price of 0 is allowed and makes the bundle free; a size of 0 would divide by zero below.
    if (size <= 0 || price < 0) {
        return 0;
    }
    // The targeted units as (unit price, count), most expensive first: the same bundles as one entry
    // per unit, without sorting a 9,999-unit line unit by unit.
    QList<std::pair<Piastres, std::int64_t>> units;
    std::int64_t unitCount = 0;
    for (const CartLine& line : cart.lines) {
        if (line.quantity > 0 && promotion.targetsProduct(line.productId, line.categoryId)) {
            units.append({line.unitPricePiastres, line.quantity});
            unitCount = plus(unitCount, line.quantity);
        }
    }
    if (unitCount < size) {
        return 0;
    }
    std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const auto saving = [&](Piastres bundleSum) { return bundleSum - price >= 1 ? bundleSum - price : 0; };
    Piastres discount = 0;
    Piastres openSum = 0;  // the bundle being filled, which may span several prices
    std::int64_t openCount = 0;
    // Bundles of 3 for 1000 with 2 units at 500 and 5 at 400: the 500s open a bundle, one 400
    // fills it to 1400 and saves 400, three more 400s save 200, and the last unit is left over, so
    // the discount is 600. The pair is copied, so lowering count leaves the list alone.
    for (auto [unitPrice, count] : units) {
        if (openCount > 0) {
            const std::int64_t taken = std::min(count, size - openCount);
            openSum = plus(openSum, times(taken, unitPrice));
            openCount += taken;
            count -= taken;
            if (openCount < size) {
                continue;  // this price ran out before the bundle was full
            }
            discount = plus(discount, saving(openSum));
            openSum = 0;
            openCount = 0;
        }
        // Bundles filled from a single price all save the same, so one is worked out and
        // multiplied.
        if (const std::int64_t whole = count / size; whole > 0) {
            discount = plus(discount, times(whole, saving(times(size, unitPrice))));
        }
        // No bundle is open at this point, so the remainder starts a new one. What is still open
        // after the last price earns nothing.
        openCount = count % size;
        openSum = times(openCount, unitPrice);
    }
    return discount;
}

}  // namespace velbay
