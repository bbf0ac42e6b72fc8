/*
 * Decides when and where a promotion applies and carries promotions, their time windows and
 * applied discounts to and from JSON. appliesToContext is the full test: it asks the window
 * through isActiveAt, then checks the dates, order type, branch and customer tags, where an empty
 * set sets no limit. targetsProduct is separate and looks only at one line's product and category.
 * In reading, missing texts yield nothing at once, while a JsonFieldError from any later member,
 * the window's included, is caught and drops the whole record.
 */
#include "core/models/promotion.h"

#include "core/models/json_fields.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace velbay {
namespace {

using namespace json_fields;

// Both directions of the type mapping search this table. promoTypeWire also takes its fallback
// from index 4, order_percent_off, so moving rows changes that fallback.
constexpr std::array<std::pair<PromoType, const char*>, 7> kWireTexts{{
    {PromoType::percentOffCategory, "percent_off_category"},
    {PromoType::percentOffProduct, "percent_off_product"},
    {PromoType::buyXGetYFree, "buy_x_get_y_free"},
    {PromoType::buyXPercentOffY, "buy_x_percent_off_y"},
    {PromoType::orderPercentOff, "order_percent_off"},
    {PromoType::buyQtyFixedPrice, "buy_qty_fixed_price"},
    {PromoType::orderFixedOff, "order_fixed_off"},
}};

constexpr int kMinutesPerDay = 1440;

// Minutes and days come from the restaurant's documents; a value beyond int is no minute of any day.
int smallInteger(std::int64_t value, const char* key)
{
    // The comparison is made in 64 bits, before the cast. Cast first, 4294967356 would typically
    // wrap to 60 and pass for one o'clock.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw JsonFieldError(key, "is out of range");
    }
    return static_cast<int>(value);
}

// Keeps a missing bound apart from 0, which is midnight.
std::optional<int> optionalMinute(const nlohmann::json& object, const char* key)
{
    const auto value = optionalTruncatedInteger(object, key);
    if (!value) {
        return std::nullopt;
    }
    return smallInteger(*value, key);
}

// A QSet has no fixed iteration order; sorting makes equal sets give the same JSON.
nlohmann::ordered_json sortedArray(const QSet<QString>& texts)
{
    QStringList sorted(texts.begin(), texts.end());
    sorted.sort();
    auto array = nlohmann::ordered_json::array();
    for (const QString& text : sorted) {
        array.push_back(utf8(text));
    }
    return array;
}

// Unlike optionalText, a value of the wrong type gives nothing and does not throw, so the readers
// can call this outside their try blocks.
std::optional<QString> textOf(const nlohmann::json& object, const char* key)
{
    const auto* value = present(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get_ref<const std::string&>());
}

bool sharesAny(const QSet<QString>& a, const QSet<QString>& b)
{
    return std::any_of(a.begin(), a.end(), [&](const QString& tag) { return b.contains(tag); });
}

}  // namespace

QString promoTypeWire(PromoType type)
{
    for (const auto& [value, wire] : kWireTexts) {
        if (value == type) {
            return QString::fromLatin1(wire);
        }
    }
    return QString::fromLatin1(kWireTexts[4].second);
}

// The comparison is exact, case included: "Order_Percent_Off" is unknown.
std::optional<PromoType> knownPromoType(const QString& wire)
{
    for (const auto& [value, text] : kWireTexts) {
        if (wire == QLatin1String(text)) {
            return value;
        }
    }
    return std::nullopt;
}

// For callers that need some type whatever the text says, as AppliedPromo::fromJson does.
// Promotion::fromJson uses knownPromoType to tell an unknown type apart.
PromoType promoTypeFromWire(const QString& wire)
{
    return knownPromoType(wire).value_or(PromoType::orderPercentOff);
}

bool PromoWindow::isActiveAt(const QDateTime& time) const
{
    // Both the weekday and the minute come from the device's local time. Qt numbers the days from
    // 1 for Monday to 7 for Sunday, so daysOfWeek must use the same numbers.
    const QDateTime local = time.toLocalTime();
    if (daysOfWeek && !daysOfWeek->isEmpty() && !daysOfWeek->contains(local.date().dayOfWeek())) {
        return false;
    }
    if (!startMinuteOfDay && !endMinuteOfDay) {
        return true;
    }
    const int minute = local.time().hour() * 60 + local.time().minute();
    // A missing start means midnight and a missing end means 1440, one past the last minute 1439,
    // so a window with only a start of 1080 runs from 18:00 through 23:59.
    const int start = startMinuteOfDay.value_or(0);
    const int end = endMinuteOfDay.value_or(kMinutesPerDay);
    // The window runs over midnight. With start 1320 and end 120, 23:00 (1380) passes the first
    // test, 01:00 (60) passes the second, and noon (720) fails both.
    if (start > end) {
        return minute >= start || minute < end;
    }
    // The end minute is outside the window: with 600 to 660, 10:59 is active and 11:00 is not.
    // Equal bounds leave no active minute.
    return start <= minute && minute < end;
}

nlohmann::ordered_json PromoWindow::toJson() const
{
    // Made an object from the start, because a window without limits would otherwise be written as
    // null and read back as no window at all.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (daysOfWeek) {
        QList<int> days(daysOfWeek->begin(), daysOfWeek->end());
        std::sort(days.begin(), days.end());
        auto array = nlohmann::ordered_json::array();
        for (int day : days) {
            array.push_back(day);
        }
        json["daysOfWeek"] = std::move(array);
    }
    if (startMinuteOfDay) {
        json["startMinuteOfDay"] = *startMinuteOfDay;
    }
    if (endMinuteOfDay) {
        json["endMinuteOfDay"] = *endMinuteOfDay;
    }
    return json;
}

// Takes a pointer so that the result of present can be passed straight in. Errors are left to the
// caller: Promotion::fromJson then drops the promotion, where reading a broken window as none
// would leave it active at all hours.
std::optional<PromoWindow> PromoWindow::fromJson(const nlohmann::json* json)
{
    if (json == nullptr || json->is_null()) {
        return std::nullopt;
    }
    if (!json->is_object()) {
        throw JsonFieldError("window", "must be an object");
    }
    PromoWindow window;
    if (const auto* days = optionalArray(*json, "daysOfWeek")) {
        QSet<int> set;
        for (const auto& entry : *days) {
            // Entries that are not numbers are skipped, and 5.9 counts as day 5. A number too
            // large for int still throws and so rejects the window.
            if (entry.is_number()) {
                set.insert(smallInteger(truncatedNumber(entry, "daysOfWeek"), "daysOfWeek"));
            }
        }
        window.daysOfWeek = std::move(set);
    }
    window.startMinuteOfDay = optionalMinute(*json, "startMinuteOfDay");
    window.endMinuteOfDay = optionalMinute(*json, "endMinuteOfDay");
    return window;
}

// One matching target is enough. A line without a category can match only by product, and a
// promotion with no targets set matches no line.
bool Promotion::targetsProduct(const QString& lineProductId, const std::optional<QString>& lineCategoryId) const
{
    return (productId && *productId == lineProductId) || productIds.contains(lineProductId) ||
           (categoryId && lineCategoryId && *categoryId == *lineCategoryId);
}

bool Promotion::isActiveAt(const QDateTime& time) const
{
    return !window || window->isActiveAt(time);
}

bool Promotion::appliesToContext(const QString& branchId, const QDateTime& time, const QString& orderTypeWire,
                                 const QSet<QString>& cartCustomerTags) const
{
    if (!isActiveAt(time)) {
        return false;
    }
    // The dates are instants in epoch milliseconds, independent of the local time the window uses.
    // Both ends are included: with endDateMs 5000, 5000 still passes and 5001 does not.
    const std::int64_t nowMs = time.toMSecsSinceEpoch();
    if ((startDateMs && nowMs < *startDateMs) || (endDateMs && nowMs > *endDateMs)) {
        return false;
    }
    if (!orderTypes.isEmpty() && !orderTypes.contains(orderTypeWire)) {
        return false;
    }
    if (!branchIds.isEmpty() && !branchIds.contains(branchId)) {
        return false;
    }
    // One shared tag is enough. When the promotion names tags, a cart without any is refused,
    // since sharesAny finds nothing in an empty set.
    return customerTags.isEmpty() || sharesAny(customerTags, cartCustomerTags);
}

// Unset optionals and empty sets are left out, and fromJson reads their absence back as unset or
// empty. The numbers and the stackable flag are written even when they are 0 or false.
nlohmann::ordered_json Promotion::toJson() const
{
    nlohmann::ordered_json json;
    json["id"] = utf8(id);
    json["name_ar"] = utf8(nameAr);
    json["name_en"] = utf8(nameEn);
    json["type"] = utf8(promoTypeWire(type));
    json["percentOff"] = percentOff;
    const std::pair<const char*, const std::optional<QString>*> targets[] = {
        {"categoryId", &categoryId}, {"productId", &productId}, {"getProductId", &getProductId}};
    for (const auto& [key, value] : targets) {
        if (*value) {
            // The first star follows the table's pointer, the second opens the optional, which the
            // test above has shown to hold a value.
            json[key] = utf8(**value);
        }
    }
    if (!productIds.isEmpty()) {
        json["productIds"] = sortedArray(productIds);
    }
    json["buyQty"] = buyQty;
    json["getQty"] = getQty;
    json["fixedPrice_piastres"] = fixedPricePiastres;
    json["fixedAmount_piastres"] = fixedAmountPiastres;
    json["minOrder_piastres"] = minOrderPiastres;
    if (window) {
        json["window"] = window->toJson();
    }
    const std::pair<const char*, const QSet<QString>*> limits[] = {
        {"orderTypes", &orderTypes}, {"branchIds", &branchIds}, {"customerTags", &customerTags}};
    for (const auto& [key, value] : limits) {
        if (!value->isEmpty()) {
            json[key] = sortedArray(*value);
        }
    }
    if (startDateMs) {
        json["startDateMs"] = *startDateMs;
    }
    if (endDateMs) {
        json["endDateMs"] = *endDateMs;
    }
    json["priority"] = priority;
    json["stackable"] = stackable;
    return json;
}

// Works in two stages: the id, names and type must be there before anything else is read, then the
// remaining members are read with defaults inside the try block.
std::optional<Promotion> Promotion::fromJson(const nlohmann::json& json)
{
    auto id = textOf(json, "id");
    auto nameAr = nameWithFallback(json, "name_ar", "nameAr");
    auto nameEn = nameWithFallback(json, "name_en", "nameEn");
    const auto typeWire = textOf(json, "type");
    if (!id || !nameAr || !nameEn || !typeWire) {
        return std::nullopt;
    }
    // An unknown type is a promotion this till cannot price; read as an order discount it would
    // take a percentage off every order.
    const auto type = knownPromoType(*typeWire);
    if (!type) {
        return std::nullopt;
    }
    try {
        Promotion promotion;
        promotion.id = *std::move(id);
        promotion.nameAr = *std::move(nameAr);
        promotion.nameEn = *std::move(nameEn);
        promotion.type = *type;
        promotion.percentOff = truncatedInteger(json, "percentOff", 0);
        promotion.categoryId = optionalText(json, "categoryId");
        promotion.productId = optionalText(json, "productId");
        promotion.getProductId = optionalText(json, "getProductId");
        promotion.productIds = textSet(json, "productIds");
        promotion.buyQty = truncatedInteger(json, "buyQty", 0);
        promotion.getQty = truncatedInteger(json, "getQty", 0);
        promotion.fixedPricePiastres = truncatedInteger(json, "fixedPrice_piastres", 0);
        promotion.fixedAmountPiastres = truncatedInteger(json, "fixedAmount_piastres", 0);
        promotion.minOrderPiastres = truncatedInteger(json, "minOrder_piastres", 0);
        promotion.window = PromoWindow::fromJson(present(json, "window"));
        promotion.orderTypes = textSet(json, "orderTypes");
        promotion.branchIds = textSet(json, "branchIds");
        promotion.customerTags = textSet(json, "customerTags");
        promotion.startDateMs = optionalTruncatedInteger(json, "startDateMs");
        promotion.endDateMs = optionalTruncatedInteger(json, "endDateMs");
        promotion.priority = truncatedInteger(json, "priority", 0);
        promotion.stackable = isTrue(json, "stackable");
        return promotion;
    } catch (const JsonFieldError&) {
        // One member of the wrong type costs the whole promotion. A "startDateMs" given as text,
        // for example, must not pass for a missing one, which would lift the start limit.
        return std::nullopt;
    }
}

nlohmann::ordered_json AppliedPromo::toJson() const
{
    nlohmann::ordered_json json;
    json["promoId"] = utf8(promoId);
    json["name_ar"] = utf8(nameAr);
    json["name_en"] = utf8(nameEn);
    json["type"] = utf8(promoTypeWire(type));
    json["discount_piastres"] = discountPiastres;
    return json;
}

// More lenient about the type than Promotion::fromJson: a missing or unknown one reads as
// orderPercentOff, and the discount is still read from its own member. A type that is not a text
// throws and gives nothing, which is why it is read inside the try block.
std::optional<AppliedPromo> AppliedPromo::fromJson(const nlohmann::json& json)
{
    auto promoId = textOf(json, "promoId");
    auto nameAr = nameWithFallback(json, "name_ar", "nameAr");
    auto nameEn = nameWithFallback(json, "name_en", "nameEn");
    if (!promoId || !nameAr || !nameEn) {
        return std::nullopt;
    }
    try {
        const auto typeWire = optionalText(json, "type");
        return AppliedPromo{*std::move(promoId), *std::move(nameAr), *std::move(nameEn),
                            typeWire ? promoTypeFromWire(*typeWire) : PromoType::orderPercentOff,
                            truncatedInteger(json, "discount_piastres", 0)};
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

}  // namespace velbay
