#pragma once

// A branch's order request to the warehouse (tenants/{t}/order_requests/{id}): one line per active
// ingredient with what the branch holds, what it used over the window and what it asks for. The
// document is written whole when the request is made and afterwards merged with the keys a save
// changes. Reading is forgiving, since the warehouse and the back office write these documents too:
// every malformed value falls back, except a non-text "tenantId", "branchId", "createdBy" or line
// "itemId", "itemName", "unit", which refuses the document (InvalidOrderRequest).
#include "core/cloud/value.h"
#include "features/inventory/inventory_item_model.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velbay {

enum class OrderRequestStatus { draft, submitted, reviewed, dispatched };

// "draft", "submitted", "reviewed", "dispatched"; any other text, or none, reads as draft.
QString orderRequestStatusWire(OrderRequestStatus status);
OrderRequestStatus orderRequestStatusFromWire(const std::optional<QString>& wire);
// "OrderRequestStatus.draft", ...
QString orderRequestStatusText(OrderRequestStatus status);

enum class SuggestionBasis { recipe, actual, higher };

// "recipe", "actual", "higher"; anything else reads as higher.
QString suggestionBasisWire(SuggestionBasis basis);
SuggestionBasis suggestionBasisFromWire(const std::optional<QString>& wire);
// "SuggestionBasis.recipe", ...
QString suggestionBasisText(SuggestionBasis basis);

// An ingredient quantity rounded to hundredths, halves away from zero (0.125 -> 0.13, -0.125 -> -0.13).
// Not the money rounding: quantities are reals in the item's own unit.
double roundQuantity(double quantity);

// What to order of one item: the basis's consumption less what is on hand (never below 0), plus the
// buffer in percent, rounded. Recipe 4, actual 6, on hand 1, buffer 20: recipe 3.6, actual and higher 6.
double suggestedOrderQuantity(double recipeCons, double actualCons, double onHand, SuggestionBasis basis,
                              int bufferPct);

// One item's consumption over a window, each figure rounded; variance = actual - recipe.
struct ConsumptionResult {
    double recipe = 0;
    double actual = 0;
    double variance = 0;

    bool operator==(const ConsumptionResult&) const = default;
};

struct OrderRequestLineModel {
    QString itemId;
    QString itemName;
    QString unit = QStringLiteral("pcs");
    ItemSource source = ItemSource::purchase;
    std::optional<PurchaseCycle> purchaseCycle;  // never for a manufactured item
    double onHand = 0;
    double recipeCons = 0;
    double actualCons = 0;
    double variance = 0;
    SuggestionBasis suggestionBasis = SuggestionBasis::higher;
    double suggestedQty = 0;
    double managerQty = 0;
    bool accepted = false;
    std::optional<QString> notes;  // never set here; carried along when another writer put one

    bool operator==(const OrderRequestLineModel&) const = default;

    cloud::Map toMap() const;
    // Throws InvalidOrderRequest for a non-text "itemId", "itemName" or "unit".
    static OrderRequestLineModel fromMap(const cloud::Map& data);
};

struct OrderRequestModel {
    QString id;  // "or_" + ULID; the document id, not a member
    QString tenantId;
    QString branchId;
    QString createdBy;
    std::int64_t createdAtMs = 0;
    std::int64_t updatedAtMs = 0;
    OrderRequestStatus status = OrderRequestStatus::draft;
    PurchaseCycle orderPeriod = PurchaseCycle::weekly;
    std::int64_t periodStartMs = 0;
    std::int64_t periodEndMs = 0;
    int bufferPct = 0;
    SuggestionBasis suggestionBasis = SuggestionBasis::higher;
    QList<OrderRequestLineModel> lines;

    bool operator==(const OrderRequestModel&) const = default;

    // The whole document; the four instants as cloud timestamps, "bufferPct" an integer.
    cloud::Map toFirestore() const;
    // Throws InvalidOrderRequest (see above).
    static OrderRequestModel fromFirestore(const QString& documentId, const cloud::Map& data);
};

// A stored order request that cannot be read; what() names the member.
class InvalidOrderRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velbay
