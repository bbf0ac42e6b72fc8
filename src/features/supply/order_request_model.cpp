/*
 * Turns order requests and their lines into cloud maps and back, and works out the quantity to
 * suggest for a line. Reading goes through the small helpers at the top: the strict one throws on
 * a wrong kind, the others pass a missing member on as a null pointer or an empty optional. A
 * request's reader calls the line reader for each map in "lines", so one refused line refuses the
 * whole request. An enum text that is not known is replaced by a default on reading, and writing
 * the model back then stores that default.
 */
#include "features/supply/order_request_model.h"

#include "core/models/json_fields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velbay {
namespace {

// The pointer leads into `data`, so it must not outlive the map. It is null only for an absent
// key: a member stored as null gives a pointer to a null value, which is why strictRequestText
// tests for both.
const cloud::Value* requestMember(const cloud::Map& data, const char* key)
{
    const auto found = data.find(QString::fromLatin1(key));
    return found == data.end() ? nullptr : &found->second;
}

// The text of a member every list shows; missing or null gives `fallback`, any other kind refuses.
QString strictRequestText(const cloud::Map& data, const char* key, const QString& fallback)
{
    const cloud::Value* value = requestMember(data, key);
    if (value == nullptr || value->isNull()) {
        return fallback;
    }
    std::optional<QString> text = value->stringValue();
    if (!text) {
        throw InvalidOrderRequest(std::string("order request: \"") + key + "\" is not text");
    }
    return *text;
}

// A missing member and one without a text value both come out empty, so callers cannot tell them
// apart. Used where a bad value has a fallback: the enum texts and the notes.
std::optional<QString> requestText(const cloud::Map& data, const char* key)
{
    const cloud::Value* value = requestMember(data, key);
    return value != nullptr ? value->stringValue() : std::nullopt;
}

double requestReal(const cloud::Map& data, const char* key)
{
    return json_fields::lenientReal(requestMember(data, key));
}

std::int64_t requestInstant(const cloud::Map& data, const char* key)
{
    return json_fields::lenientEpochMs(requestMember(data, key));
}

}  // namespace

QString orderRequestStatusWire(OrderRequestStatus status)
{
    switch (status) {
    case OrderRequestStatus::draft:
        return QStringLiteral("draft");
    case OrderRequestStatus::submitted:
        return QStringLiteral("submitted");
    case OrderRequestStatus::reviewed:
        return QStringLiteral("reviewed");
    case OrderRequestStatus::dispatched:
        return QStringLiteral("dispatched");
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn when a new enumerator is left out.
    return {};
}

OrderRequestStatus orderRequestStatusFromWire(const std::optional<QString>& wire)
{
    // Draft is not tried because it is the result anyway. An empty `wire` equals no text, and the
    // comparison is exact, so "Submitted" reads as draft too. A new status must be added to this
    // list or it will read back as draft.
    for (const OrderRequestStatus status :
         {OrderRequestStatus::submitted, OrderRequestStatus::reviewed, OrderRequestStatus::dispatched}) {
        if (wire == orderRequestStatusWire(status)) {
            return status;
        }
    }
    return OrderRequestStatus::draft;
}

QString orderRequestStatusText(OrderRequestStatus status)
{
    return QStringLiteral("OrderRequestStatus.") + orderRequestStatusWire(status);
}

QString suggestionBasisWire(SuggestionBasis basis)
{
    switch (basis) {
    case SuggestionBasis::recipe:
        return QStringLiteral("recipe");
    case SuggestionBasis::actual:
        return QStringLiteral("actual");
    case SuggestionBasis::higher:
        return QStringLiteral("higher");
    }
    return {};
}

SuggestionBasis suggestionBasisFromWire(const std::optional<QString>& wire)
{
    if (wire == QStringLiteral("recipe")) {
        return SuggestionBasis::recipe;
    }
    if (wire == QStringLiteral("actual")) {
        return SuggestionBasis::actual;
    }
    // "higher" has no test of its own: it ends up here together with missing and unknown texts.
    return SuggestionBasis::higher;
}

QString suggestionBasisText(SuggestionBasis basis)
{
    return QStringLiteral("SuggestionBasis.") + suggestionBasisWire(basis);
}

double roundQuantity(double quantity)
{
    // Scales to hundredths, rounds to a whole number and scales back: 2.346 becomes 234.6, then
    // 235, then 2.35.
    return std::round(quantity * 100) / 100;
}

double suggestedOrderQuantity(double recipeCons, double actualCons, double onHand, SuggestionBasis basis, int bufferPct)
{
    double base = actualCons;
    // Under `higher` the recipe figure wins only when it is strictly larger; on a tie both figures
    // are the same, so the actual one serves. Recipe 8, actual 5, on hand 3, buffer 10: base 8,
    // need 5, result 5.5.
    if (basis == SuggestionBasis::recipe || (basis == SuggestionBasis::higher && recipeCons > actualCons)) {
        base = recipeCons;
    }
    // The floor at 0 comes before the buffer, so stock above the consumption (6 used, 10 on hand)
    // gives 0 and not a negative order. A NaN difference also fails the comparison and gives 0.
    const double need = base - onHand > 0 ? base - onHand : 0.0;
    // 100.0 keeps the division real; with whole numbers a buffer of 20 would come to 0 and be
    // lost.
    return roundQuantity(need * (1 + bufferPct / 100.0));
}

cloud::Map OrderRequestLineModel::toMap() const
{
    cloud::Map map{{QStringLiteral("itemId"), itemId},
                   {QStringLiteral("itemName"), itemName},
                   {QStringLiteral("unit"), unit},
                   {QStringLiteral("source"), itemSourceWire(source)},
                   {QStringLiteral("onHand"), onHand},
                   {QStringLiteral("recipeCons"), recipeCons},
                   {QStringLiteral("actualCons"), actualCons},
                   {QStringLiteral("variance"), variance},
                   {QStringLiteral("suggestionBasis"), suggestionBasisWire(suggestionBasis)},
                   {QStringLiteral("suggestedQty"), suggestedQty},
                   {QStringLiteral("managerQty"), managerQty},
                   {QStringLiteral("accepted"), accepted}};
    // The two optional members are left out when unset instead of being written as null.
    if (purchaseCycle) {
        map.emplace(QStringLiteral("purchaseCycle"), purchaseCycleWire(*purchaseCycle));
    }
    if (notes) {
        map.emplace(QStringLiteral("notes"), *notes);
    }
    return map;
}

OrderRequestLineModel OrderRequestLineModel::fromMap(const cloud::Map& data)
{
    OrderRequestLineModel line;
    line.itemId = strictRequestText(data, "itemId", {});
    line.itemName = strictRequestText(data, "itemName", {});
    line.unit = strictRequestText(data, "unit", QStringLiteral("pcs"));
    line.source = itemSourceFromWire(requestText(data, "source"));
    // The cycle is read only for a purchased item. One stored beside another source is dropped
    // here, and so is not written again by toMap.
    if (line.source == ItemSource::purchase) {
        line.purchaseCycle = purchaseCycleFromWire(requestText(data, "purchaseCycle"));
    }
    line.onHand = requestReal(data, "onHand");
    line.recipeCons = requestReal(data, "recipeCons");
    line.actualCons = requestReal(data, "actualCons");
    line.variance = requestReal(data, "variance");
    line.suggestionBasis = suggestionBasisFromWire(requestText(data, "suggestionBasis"));
    line.suggestedQty = requestReal(data, "suggestedQty");
    line.managerQty = requestReal(data, "managerQty");
    const cloud::Value* accepted = requestMember(data, "accepted");
    // A missing member, or one without a bool value, counts as not accepted.
    line.accepted = accepted != nullptr && accepted->boolValue() == true;
    line.notes = requestText(data, "notes");
    return line;
}

cloud::Map OrderRequestModel::toFirestore() const
{
    // The array keeps the order of `lines`, and fromFirestore appends in array order, so lines
    // come back in the sequence they were saved.
    cloud::Array lineMaps;
    lineMaps.reserve(lines.size());
    for (const OrderRequestLineModel& line : lines) {
        lineMaps.emplace_back(line.toMap());
    }
    return cloud::Map{{QStringLiteral("tenantId"), tenantId},
                      {QStringLiteral("branchId"), branchId},
                      {QStringLiteral("createdBy"), createdBy},
                      {QStringLiteral("createdAt"), cloud::Timestamp::fromMs(createdAtMs)},
                      {QStringLiteral("updatedAt"), cloud::Timestamp::fromMs(updatedAtMs)},
                      {QStringLiteral("status"), orderRequestStatusWire(status)},
                      {QStringLiteral("orderPeriod"), purchaseCycleWire(orderPeriod)},
                      {QStringLiteral("periodStart"), cloud::Timestamp::fromMs(periodStartMs)},
                      {QStringLiteral("periodEnd"), cloud::Timestamp::fromMs(periodEndMs)},
                      {QStringLiteral("bufferPct"), bufferPct},
                      {QStringLiteral("suggestionBasis"), suggestionBasisWire(suggestionBasis)},
                      {QStringLiteral("lines"), std::move(lineMaps)}};
}

OrderRequestModel OrderRequestModel::fromFirestore(const QString& documentId, const cloud::Map& data)
{
    OrderRequestModel request;
    request.id = documentId;
    request.tenantId = strictRequestText(data, "tenantId", {});
    request.branchId = strictRequestText(data, "branchId", {});
    request.createdBy = strictRequestText(data, "createdBy", {});
    request.createdAtMs = requestInstant(data, "createdAt");
    request.updatedAtMs = requestInstant(data, "updatedAt");
    request.status = orderRequestStatusFromWire(requestText(data, "status"));
    // A request must have a period, so an unreadable one becomes weekly; a line's cycle may stay
    // empty.
    request.orderPeriod = purchaseCycleFromWire(requestText(data, "orderPeriod")).value_or(PurchaseCycle::weekly);
    request.periodStartMs = requestInstant(data, "periodStart");
    request.periodEndMs = requestInstant(data, "periodEnd");
    const std::int64_t buffer = json_fields::lenientInteger(requestMember(data, "bufferPct"));
    // Clamped while still 64 bits wide, so a stored 3000000000 becomes 2147483647 and is not cut
    // to an unrelated number by the cast. The template argument is needed because the limits are
    // plain ints.
    request.bufferPct = static_cast<int>(
        std::clamp<std::int64_t>(buffer, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    request.suggestionBasis = suggestionBasisFromWire(requestText(data, "suggestionBasis"));
    const cloud::Value* lines = requestMember(data, "lines");
    // A missing or non-array "lines" leaves the list empty, and entries that are not maps are
    // skipped. A map with a non-text id, name or unit still throws out of this loop.
    if (const cloud::Array* entries = lines != nullptr ? lines->arrayValue() : nullptr) {
        for (const cloud::Value& entry : *entries) {
            if (const cloud::Map* line = entry.mapValue()) {
                request.lines.append(OrderRequestLineModel::fromMap(*line));
            }
        }
    }
    return request;
}

}  // namespace velbay
