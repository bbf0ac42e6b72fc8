/*
 * Sums a branch's stock movements per ingredient in one pass, then turns each sum into recipe use,
 * actual use and their difference. An ingredient with no movement inside the window has no entry
 * in the result. Rounding is left to the second pass, so the sums themselves gather no rounding
 * error from it.
 */
#include "features/supply/branch_consumption.h"

#include "core/models/json_fields.h"

#include <cmath>

namespace velbay {
namespace {

// Running sums of one ingredient: net keeps the sign of each movement, sold and received are
// amounts counted upwards.
struct MovementTotals {
    double net = 0;
    double sold = 0;
    double received = 0;
};

}  // namespace

std::map<QString, ConsumptionResult> branchConsumption(const QList<cloud::DocumentSnapshot>& movements,
                                                       std::int64_t fromMs, std::int64_t toMs)
{
    const QString itemKey = QStringLiteral("itemId");
    const QString createdKey = QStringLiteral("createdAt");
    const QString deltaKey = QStringLiteral("delta");
    const QString reasonKey = QStringLiteral("reason");
    const QString sale = QStringLiteral("sale");
    const QString transferIn = QStringLiteral("transfer_in");

    std::map<QString, MovementTotals> totals;
    for (const cloud::DocumentSnapshot& movement : movements) {
        const cloud::Value* item = movement.field(itemKey);
        const std::optional<QString> itemId = item != nullptr ? item->stringValue() : std::nullopt;
        if (!itemId || itemId->isEmpty()) {
            continue;
        }
        const std::int64_t created = json_fields::lenientInteger(movement.field(createdKey));
        if (created < fromMs || created > toMs) {
            continue;
        }
        const double delta = json_fields::lenientReal(movement.field(deltaKey));
        const cloud::Value* reasonValue = movement.field(reasonKey);
        const std::optional<QString> reason = reasonValue != nullptr ? reasonValue->stringValue() : std::nullopt;
        MovementTotals& sum = totals[*itemId];
        sum.net += delta;
        if (reason == sale) {
            // Sales normally lower the stock, so the size of the change is what counts as sold.
            sum.sold += std::fabs(delta);
        } else if (reason == transferIn && delta > 0) {
            sum.received += delta;
        }
    }

    std::map<QString, ConsumptionResult> consumption;
    for (const auto& [itemId, sum] : totals) {
        const double recipe = roundQuantity(sum.sold);
        // A transfer of +10, a sale of -5 and another outflow of -1 give net 4, so used is 10 - 4
        // = 6 against a recipe of 5, a difference of 1. Where other inflows outweigh the outflows
        // this falls below 0 and counts as 0.
        const double used = sum.received - sum.net;
        const double actual = roundQuantity(used > 0 ? used : 0.0);
        // Both maps share one key order, so the end is always the right place to insert.
        consumption.emplace_hint(consumption.end(), itemId,
                                 ConsumptionResult{recipe, actual, roundQuantity(actual - recipe)});
    }
    return consumption;
}

}  // namespace velbay
