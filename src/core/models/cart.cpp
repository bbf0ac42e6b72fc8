/*
 * Holds the arithmetic of the cart and its stored JSON form. Amounts flow one way: line amounts
 * add up to the lines total, the order discount and then the promotions come off it, the tax is
 * worked out on what is left, and the tip and delivery fee are added last. Nothing is cached, so
 * each figure is computed again from the fields when asked for. Reading a stored cart checks types
 * first and bounds afterwards, and an error names the place in the JSON. Arithmetic on amounts
 * saturates, so an overflow shows up as out of bounds.
 */
#include "core/models/cart.h"

#include "core/models/json_fields.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace velbay {
namespace {

using namespace json_fields;

// The first entry doubles as the fallback of orderTypeWire(), so dine-in has to stay first to
// agree with orderTypeFromWire().
constexpr std::pair<OrderType, const char*> kOrderTypeWires[] = {
    {OrderType::dineIn, "dine_in"},
    {OrderType::takeaway, "takeaway"},
    {OrderType::delivery, "delivery"},
};

// Reads the members of one object of the stored cart, turning a field error into CartFormatError
// that names the member with its place ("lines[2].quantity").
class StoredObject {
public:
    // An empty `where` stands for the cart itself: keys are then reported without a prefix.
    StoredObject(const nlohmann::json& json, std::string where) : m_json(json), m_where(std::move(where))
    {
        if (!json.is_object()) {
            throw CartFormatError(m_where.empty() ? std::string("cart") : m_where, "must be an object");
        }
    }

    // The accessors below go through here, so the field helpers need to know only the key and the
    // place is added once.
    template <class Read>
    auto read(Read&& read) const -> decltype(read(std::declval<const nlohmann::json&>()))
    {
        try {
            return read(m_json);
        } catch (const JsonFieldError& error) {
            throw CartFormatError(path(error.key()), error.problem());
        }
    }

    QString requiredText(const char* key) const
    {
        return read([&](const nlohmann::json& json) { return json_fields::requiredText(json, key); });
    }
    std::optional<QString> optionalText(const char* key) const
    {
        return read([&](const nlohmann::json& json) { return json_fields::optionalText(json, key); });
    }
    std::int64_t requiredInteger(const char* key) const
    {
        return read([&](const nlohmann::json& json) { return requiredExactInteger(json, key); });
    }
    std::int64_t integer(const char* key) const
    {
        return read([&](const nlohmann::json& json) { return exactInteger(json, key, 0); });
    }
    bool boolean(const char* key) const
    {
        return read([&](const nlohmann::json& json) { return json_fields::boolean(json, key, false); });
    }
    const nlohmann::json* array(const char* key) const
    {
        return read([&](const nlohmann::json& json) { return optionalArray(json, key); });
    }
    std::string path(const std::string& key) const { return m_where.empty() ? key : m_where + "." + key; }

private:
    // Held by reference: the JSON must outlive this reader.
    const nlohmann::json& m_json;
    std::string m_where;
};

nlohmann::ordered_json linesJson(const QList<CartLine>& lines)
{
    auto array = nlohmann::ordered_json::array();
    for (const CartLine& line : lines) {
        array.push_back(line.toJson());
    }
    return array;
}

// `required` decides two things. For the cart's lines a missing list throws, and so does an entry
// that is not an object, from CartLine::fromJson. For voided lines the first gives an empty list
// and the second is skipped. The index counts skipped entries too, so with [5, {bad line}] the
// error names entry [1], its place in the stored array.
QList<CartLine> readLines(const StoredObject& cart, const char* key, bool required)
{
    const auto* array = cart.array(key);
    if (array == nullptr) {
        if (required) {
            throw CartFormatError(key, "is missing");
        }
        return {};
    }
    QList<CartLine> lines;
    for (std::size_t i = 0; i < array->size(); ++i) {
        const auto& entry = (*array)[i];
        if (!required && !entry.is_object()) {
            continue;  // voided lines: what is not an object is skipped, as for the other lists
        }
        lines.append(CartLine::fromJson(entry, std::string(key) + "[" + std::to_string(i) + "]"));
    }
    return lines;
}

// The bound is the same on both sides of zero, so negative amounts are allowed; a quantity below
// zero is not.
bool moneyInBounds(Piastres amount)
{
    return amount >= -kCartMaxPiastres && amount <= kCartMaxPiastres;
}

bool quantityInBounds(std::int64_t quantity)
{
    return quantity >= 0 && quantity <= kCartMaxQuantity;
}

// Sums and products of amounts that came from outside must not wrap (undefined, and a total of 0 in an
// optimised build): they stop at the end of the range, where the cart's bounds keep them from going.
Piastres saturated(bool overflowed, Piastres result, bool towardsNegative)
{
    if (!overflowed) {
        return result;
    }
    return towardsNegative ? std::numeric_limits<Piastres>::min() : std::numeric_limits<Piastres>::max();
}

// A sum can only overflow when both operands have the same sign, so the sign of b tells which end
// was passed: the maximum plus 1 stays at the maximum, the minimum plus -1 at the minimum.
Piastres checkedAdd(Piastres a, Piastres b)
{
    Piastres sum = 0;
    const bool overflowed = __builtin_add_overflow(a, b, &sum);
    return saturated(overflowed, sum, b < 0);
}

// Taking away a positive b can only overflow downwards and a negative b only upwards, so the test
// on b is the reverse of the one in checkedAdd().
Piastres checkedSubtract(Piastres a, Piastres b)
{
    Piastres difference = 0;
    const bool overflowed = __builtin_sub_overflow(a, b, &difference);
    return saturated(overflowed, difference, b > 0);
}

// A product that overflows has no zero factor, so differing signs mean it went below the range:
// the maximum times -2 gives the minimum.
Piastres checkedMultiply(Piastres a, std::int64_t b)
{
    Piastres product = 0;
    const bool overflowed = __builtin_mul_overflow(a, b, &product);
    return saturated(overflowed, product, (a < 0) != (b < 0));
}

// The key of the first amount beyond the money bound, of the named amounts and then of a list's entries
// (named "list[i].key").
template <class Entry>
std::optional<std::string> firstAmountOutOfBounds(std::initializer_list<std::pair<const char*, Piastres>> amounts,
                                                  const char* list, const QList<Entry>& entries,
                                                  Piastres Entry::*amount, const char* key)
{
    for (const auto& [name, value] : amounts) {
        if (!moneyInBounds(value)) {
            return name;
        }
    }
    // The key is the stored name, not the member's, so the result can be looked up in the JSON, as
    // in "modifiers[1].priceDelta_piastres".
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!moneyInBounds(entries[i].*amount)) {
            return std::string(list) + "[" + std::to_string(i) + "]." + key;
        }
    }
    return std::nullopt;
}

// Puts the line's place in front of the key the line reports, which may itself be a path:
// "lines[2].modifiers[0].priceDelta_piastres".
std::optional<std::string> firstLineOutOfBounds(const QList<CartLine>& lines, const char* key)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (auto field = lines[i].outOfBoundsKey()) {
            return std::string(key) + "[" + std::to_string(i) + "]." + *field;
        }
    }
    return std::nullopt;
}

// An empty change means keep the field. It can therefore never clear anything, which is why
// CartState::copyWith() has separate clear flags.
template <class T>
void apply(T& field, const std::optional<T>& change)
{
    if (change) {
        field = *change;
    }
}

}  // namespace

QString orderTypeWire(OrderType type)
{
    for (const auto& [value, wire] : kOrderTypeWires) {
        if (value == type) {
            return QString::fromLatin1(wire);
        }
    }
    return QString::fromLatin1(kOrderTypeWires[0].second);
}

// An unknown or empty text gives dine-in instead of an error, so a stored cart without an order
// type can still be read.
OrderType orderTypeFromWire(const QString& wire)
{
    for (const auto& [value, text] : kOrderTypeWires) {
        if (wire == QLatin1String(text)) {
            return value;
        }
    }
    return OrderType::dineIn;
}

// The base class is initialised before m_key, so the message is built from `key` before the move
// empties it.
CartFormatError::CartFormatError(std::string key, const std::string& problem)
    : std::runtime_error("stored cart: \"" + key + "\" " + problem), m_key(std::move(key))
{
}

nlohmann::ordered_json ModifierSelection::toJson() const
{
    nlohmann::ordered_json json;
    json["groupId"] = utf8(groupId);
    json["optionId"] = utf8(optionId);
    json["name_snapshot_ar"] = utf8(nameSnapshotAr);
    json["name_snapshot_en"] = utf8(nameSnapshotEn);
    json["priceDelta_piastres"] = priceDeltaPiastres;
    return json;
}

// Returns nothing instead of throwing when an id is not a text, a name is missing or the price
// cannot be read. Names are looked up under two spellings; toJson() writes the first.
std::optional<ModifierSelection> ModifierSelection::fromJson(const nlohmann::json& json)
{
    const auto* groupId = present(json, "groupId");
    const auto* optionId = present(json, "optionId");
    auto nameAr = nameWithFallback(json, "name_snapshot_ar", "nameSnapshotAr");
    auto nameEn = nameWithFallback(json, "name_snapshot_en", "nameSnapshotEn");
    if (groupId == nullptr || !groupId->is_string() || optionId == nullptr || !optionId->is_string() || !nameAr ||
        !nameEn) {
        return std::nullopt;
    }
    try {
        return ModifierSelection{QString::fromStdString(groupId->get_ref<const std::string&>()),
                                 QString::fromStdString(optionId->get_ref<const std::string&>()), *std::move(nameAr),
                                 *std::move(nameEn), truncatedInteger(json, "priceDelta_piastres", 0)};
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

CartLine CartLine::copyWith(const Changes& changes) const
{
    CartLine next = *this;
    apply(next.quantity, changes.quantity);
    apply(next.unitPricePiastres, changes.unitPricePiastres);
    apply(next.itemDiscountPiastres, changes.itemDiscountPiastres);
    // A copy can replace the notes but not remove them; the nearest a caller can get is an empty
    // text.
    if (changes.notes) {
        next.notes = changes.notes;
    }
    apply(next.sentQty, changes.sentQty);
    // Must come after both quantities are applied. With 5 ordered and 4 sent, a change of the
    // quantity to 2 brings sentQty down to 2, so that a copy never claims more sent than ordered.
    // Raising the quantity again later does not bring the 4 back.
    next.sentQty = std::min(next.quantity, next.sentQty);
    return next;
}

// At 5000 a piece, 3 pieces with a discount of 1000 come to 14000. The discount is taken once per
// line, not per piece, and may push the amount below zero. Modifier prices and addonPiastres are
// not added here, so they count only as far as unitPricePiastres already contains them.
Piastres CartLine::amountPiastres() const
{
    return checkedSubtract(checkedMultiply(unitPricePiastres, quantity), itemDiscountPiastres);
}

// Gives the first offending key in a fixed order: quantities, the line's own amounts, then the
// modifiers. It looks at single fields only, so the product of price and quantity is left to the
// total in CartState::outOfBoundsKey().
std::optional<std::string> CartLine::outOfBoundsKey() const
{
    const std::pair<const char*, std::int64_t> quantities[] = {{"quantity", quantity}, {"sentQty", sentQty}};
    for (const auto& [key, value] : quantities) {
        if (!quantityInBounds(value)) {
            return key;
        }
    }
    return firstAmountOutOfBounds({{"unitPricePiastres", unitPricePiastres},
                                   {"itemDiscountPiastres", itemDiscountPiastres},
                                   {"addonPiastres", addonPiastres}},
                                  "modifiers", modifiers, &ModifierSelection::priceDeltaPiastres,
                                  "priceDelta_piastres");
}

std::optional<QString> CartLine::configurationSummary(bool isAr) const
{
    QStringList parts;
    if (variantId) {
        const auto& name = isAr ? variantNameAr : variantNameEn;
        if (name && !name->isEmpty()) {
            parts.append(*name);
        }
    }
    if (!modifiers.isEmpty()) {
        QStringList names;
        for (const ModifierSelection& modifier : modifiers) {
            names.append(isAr ? modifier.nameSnapshotAr : modifier.nameSnapshotEn);
        }
        parts.append(names.join(QStringLiteral(", ")));
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

// The keys must match those read in fromJson(); a renamed key would make carts already stored
// unreadable or lose the value.
nlohmann::ordered_json CartLine::toJson() const
{
    nlohmann::ordered_json json;
    json["lineId"] = utf8(lineId);
    json["productId"] = utf8(productId);
    json["categoryId"] = textOrNull(categoryId);
    json["variantId"] = textOrNull(variantId);
    json["variantNameAr"] = textOrNull(variantNameAr);
    json["variantNameEn"] = textOrNull(variantNameEn);
    json["nameAr"] = utf8(nameAr);
    json["nameEn"] = utf8(nameEn);
    json["quantity"] = quantity;
    json["unitPricePiastres"] = unitPricePiastres;
    json["itemDiscountPiastres"] = itemDiscountPiastres;
    auto modifierArray = nlohmann::ordered_json::array();
    for (const ModifierSelection& modifier : modifiers) {
        modifierArray.push_back(modifier.toJson());
    }
    json["modifiers"] = std::move(modifierArray);
    auto printers = nlohmann::ordered_json::array();
    for (const QString& id : kitchenPrinterIds) {
        printers.push_back(utf8(id));
    }
    json["kitchenPrinterIds"] = std::move(printers);
    json["notes"] = textOrNull(notes);
    json["sentQty"] = sentQty;
    json["addonPiastres"] = addonPiastres;
    return json;
}

CartLine CartLine::fromJson(const nlohmann::json& json, const std::string& where)
{
    const StoredObject object(json, where);
    CartLine line;
    line.lineId = object.requiredText("lineId");
    line.productId = object.requiredText("productId");
    line.categoryId = object.optionalText("categoryId");
    line.variantId = object.optionalText("variantId");
    line.variantNameAr = object.optionalText("variantNameAr");
    line.variantNameEn = object.optionalText("variantNameEn");
    line.nameAr = object.requiredText("nameAr");
    line.nameEn = object.requiredText("nameEn");
    line.quantity = object.requiredInteger("quantity");
    line.unitPricePiastres = object.requiredInteger("unitPricePiastres");
    line.itemDiscountPiastres = object.integer("itemDiscountPiastres");
    line.modifiers = records<ModifierSelection>(object.array("modifiers"));
    // Entries that are not texts are skipped, so a bad printer id costs only itself and not the
    // whole cart.
    if (const auto* printers = object.array("kitchenPrinterIds")) {
        for (const auto& entry : *printers) {
            if (entry.is_string()) {
                line.kitchenPrinterIds.append(QString::fromStdString(entry.get_ref<const std::string&>()));
            }
        }
    }
    line.notes = object.optionalText("notes");
    line.sentQty = object.integer("sentQty");
    line.addonPiastres = object.integer("addonPiastres");
    // Runs once every number has been read. The key is joined to the line's place, so the error
    // points into the whole cart and not just into this line.
    if (const auto field = line.outOfBoundsKey()) {
        throw CartFormatError(object.path(*field), "is beyond the till's bounds");
    }
    return line;
}

const CartState CartState::empty{};

// Starts from a full copy, then sets, then clears. Fields that are not applied here, such as the
// tip, the cart's notes and fromCallCentre, carry over unchanged.
CartState CartState::copyWith(const Changes& changes) const
{
    CartState next = *this;
    apply(next.lines, changes.lines);
    apply(next.orderDiscountPiastres, changes.orderDiscountPiastres);
    if (changes.orderDiscountName) {
        next.orderDiscountName = changes.orderDiscountName;
    }
    apply(next.deliveryFeePiastres, changes.deliveryFeePiastres);
    apply(next.orderType, changes.orderType);
    // Pairs each optional text of the copy with its change. These cannot go through apply(),
    // because the field is itself optional: an empty change would be indistinguishable from a wish
    // to clear.
    const std::pair<std::optional<QString>*, const std::optional<QString>*> texts[] = {
        {&next.customerId, &changes.customerId},
        {&next.customerName, &changes.customerName},
        {&next.customerPhone, &changes.customerPhone},
        {&next.customerAddress, &changes.customerAddress},
        {&next.channelRef, &changes.channelRef},
        {&next.channelName, &changes.channelName},
        {&next.channelId, &changes.channelId},
        {&next.fireOrderId, &changes.fireOrderId},
        {&next.tableId, &changes.tableId},
    };
    for (const auto& [field, change] : texts) {
        if (*change) {
            *field = *change;
        }
    }
    apply(next.vatIncluded, changes.vatIncluded);
    apply(next.taxConfigured, changes.taxConfigured);
    apply(next.taxEnabled, changes.taxEnabled);
    apply(next.taxInclusive, changes.taxInclusive);
    apply(next.taxes, changes.taxes);
    apply(next.taxIsAr, changes.taxIsAr);
    apply(next.voidedLines, changes.voidedLines);
    apply(next.appliedPromos, changes.appliedPromos);
    // The clear flags come after the changes, so a flag wins when a caller both sets and clears
    // the same field.
    if (changes.clearDiscountName) {
        next.orderDiscountName.reset();
    }
    // Drops only the link to the customer; name, phone and address stay on the cart until
    // clearCustomerDetails. In the same way clearChannel below leaves channelRef alone.
    if (changes.clearCustomer) {
        next.customerId.reset();
    }
    if (changes.clearCustomerDetails) {
        next.customerName.reset();
        next.customerPhone.reset();
        next.customerAddress.reset();
    }
    if (changes.clearChannelRef) {
        next.channelRef.reset();
    }
    if (changes.clearChannel) {
        next.channelId.reset();
        next.channelName.reset();
    }
    // Every copy starts without customer tags, even one made with no changes, and toJson() does
    // not write them either.
    next.customerTags.clear();
    return next;
}

Piastres CartState::linesTotalPiastres() const
{
    Piastres total = 0;
    for (const CartLine& line : lines) {
        total = checkedAdd(total, line.amountPiastres());
    }
    return total;
}

// The order discount comes first and promotions share what it leaves. With lines of 10000 and an
// order discount of 3000 the room is 7000, so promotions of 5000 and 4000 count as 7000 instead of
// 9000. With no room left they count as 0.
Piastres CartState::promoDiscountPiastres() const
{
    const Piastres room = checkedSubtract(linesTotalPiastres(), orderDiscountPiastres);
    if (room < 1) {
        return 0;
    }
    Piastres promotions = 0;
    for (const AppliedPromo& promo : appliedPromos) {
        promotions = checkedAdd(promotions, promo.discountPiastres);
    }
    return std::min(room, promotions);
}

// The promotions cannot take this below zero, but the order discount can: lines of 2000 less 2500
// would give -500, which becomes 0 so that no tax is computed on a negative base.
Piastres CartState::basePiastres() const
{
    return std::max<Piastres>(
        0, checkedSubtract(checkedSubtract(linesTotalPiastres(), orderDiscountPiastres), promoDiscountPiastres()));
}

Piastres CartState::discountPiastres() const
{
    return checkedAdd(orderDiscountPiastres, promoDiscountPiastres());
}

// Computes the whole tax result on each call, and the getters below each call it once. A caller
// that needs several of these figures does the work once by keeping the outcome.
TaxOutcome CartState::taxOutcome() const
{
    return computeTaxRaw(basePiastres(), taxConfigured, taxEnabled, taxInclusive, taxes, taxIsAr, vatIncluded);
}

Piastres CartState::subtotalPiastres() const
{
    return taxOutcome().subtotalPiastres;
}

QList<TaxLineAmount> CartState::taxLines() const
{
    return taxOutcome().lines;
}

Piastres CartState::taxPiastres() const
{
    return taxOutcome().taxPiastres;
}

// Tip and delivery fee join after the tax, so they are neither taxed nor reduced by a discount. A
// taxed total of 11400 with a tip of 500 and a fee of 2000 gives 13900.
Piastres CartState::totalPiastres() const
{
    return checkedAdd(checkedAdd(taxOutcome().totalPiastres, tipPiastres), deliveryFeePiastres);
}

// Counts pieces, not lines: lines of 2 and 3 give 5.
std::int64_t CartState::itemCount() const
{
    std::int64_t count = 0;
    for (const CartLine& line : lines) {
        count = checkedAdd(count, line.quantity);
    }
    return count;
}

// Selects by unsentQty() and does not look at kitchenPrinterIds itself. The lines are copied
// whole, still with their full quantity, so the caller must ask unsentQty() for the part left to
// send.
QList<CartLine> CartState::unsentRoutedLines() const
{
    QList<CartLine> unsent;
    for (const CartLine& line : lines) {
        if (line.unsentQty() > 0) {
            unsent.append(line);
        }
    }
    return unsent;
}

// Uses the same test as unsentRoutedLines() and has to stay in step with it: true exactly when
// that list is not empty.
bool CartState::hasUnsentKitchenItems() const
{
    return std::any_of(lines.begin(), lines.end(), [](const CartLine& line) { return line.unsentQty() > 0; });
}

// Single fields are checked before the sums, so that the answer names the field at fault where
// there is one. The sums are reliable as a test because they saturate: an overflow lands at the
// end of the range, beyond the bound, where a wrapped value could look small.
std::optional<std::string> CartState::outOfBoundsKey() const
{
    if (auto field = firstLineOutOfBounds(lines, "lines")) {
        return field;
    }
    if (auto field = firstLineOutOfBounds(voidedLines, "voidedLines")) {
        return field;
    }
    if (auto field = firstAmountOutOfBounds({{"orderDiscountPiastres", orderDiscountPiastres},
                                             {"tipPiastres", tipPiastres},
                                             {"deliveryFeePiastres", deliveryFeePiastres}},
                                            "appliedPromos", appliedPromos, &AppliedPromo::discountPiastres,
                                            "discount_piastres")) {
        return field;
    }
    // Lines each within their bounds may still come to more than any order holds (thousands of them, and
    // taxes on top), and no cloud order or refund takes such a total. The total is weighed once the
    // tenant's tax settings are on the cart: a stored cart carries none.
    if (!moneyInBounds(linesTotalPiastres())) {
        return "linesTotalPiastres";
    }
    if (taxConfigured && !moneyInBounds(totalPiastres())) {
        return "totalPiastres";
    }
    return std::nullopt;
}

// Neither the tax settings nor the tax results are written, apart from vatIncluded, so a restored
// cart needs the settings put back before its total is right.
nlohmann::ordered_json CartState::toJson() const
{
    nlohmann::ordered_json json;
    json["lines"] = linesJson(lines);
    json["orderDiscountPiastres"] = orderDiscountPiastres;
    json["orderDiscountName"] = textOrNull(orderDiscountName);
    json["tipPiastres"] = tipPiastres;
    json["deliveryFeePiastres"] = deliveryFeePiastres;
    json["orderType"] = utf8(orderTypeWire(orderType));
    json["customerId"] = textOrNull(customerId);
    json["customerName"] = textOrNull(customerName);
    json["customerPhone"] = textOrNull(customerPhone);
    json["customerAddress"] = textOrNull(customerAddress);
    json["channelRef"] = textOrNull(channelRef);
    json["channelName"] = textOrNull(channelName);
    json["notes"] = textOrNull(notes);
    auto promos = nlohmann::ordered_json::array();
    for (const AppliedPromo& promo : appliedPromos) {
        promos.push_back(promo.toJson());
    }
    json["appliedPromos"] = std::move(promos);
    json["fireOrderId"] = textOrNull(fireOrderId);
    json["vatIncluded"] = vatIncluded;
    json["channelId"] = textOrNull(channelId);
    json["tableId"] = textOrNull(tableId);
    json["voidedLines"] = linesJson(voidedLines);
    // Written only when true; fromJson() passes false as the value for a missing key.
    if (fromCallCentre) {
        json["fromCallCentre"] = true;
    }
    return json;
}

// Only "lines" has to be present. Wrongly typed fields throw with their key, and so does any bad
// line in "lines", so a damaged cart is refused as a whole rather than restored with items
// missing.
CartState CartState::fromJson(const nlohmann::json& json)
{
    const StoredObject object(json, {});
    CartState cart;
    cart.lines = readLines(object, "lines", true);
    cart.orderDiscountPiastres = object.integer("orderDiscountPiastres");
    cart.orderDiscountName = object.optionalText("orderDiscountName");
    cart.tipPiastres = object.integer("tipPiastres");
    cart.deliveryFeePiastres = object.integer("deliveryFeePiastres");
    cart.orderType = orderTypeFromWire(object.optionalText("orderType").value_or(QString()));
    cart.customerId = object.optionalText("customerId");
    cart.customerName = object.optionalText("customerName");
    cart.customerPhone = object.optionalText("customerPhone");
    cart.customerAddress = object.optionalText("customerAddress");
    cart.channelRef = object.optionalText("channelRef");
    cart.channelName = object.optionalText("channelName");
    cart.notes = object.optionalText("notes");
    cart.appliedPromos = records<AppliedPromo>(object.array("appliedPromos"));
    cart.fireOrderId = object.optionalText("fireOrderId");
    cart.vatIncluded = object.boolean("vatIncluded");
    cart.channelId = object.optionalText("channelId");
    cart.tableId = object.optionalText("tableId");
    cart.voidedLines = readLines(object, "voidedLines", false);
    cart.fromCallCentre = object.boolean("fromCallCentre");
    // The lines have already passed their own check in CartLine::fromJson(). What this adds is the
    // cart's own amounts, the promotions and the sum of the lines.
    if (const auto field = cart.outOfBoundsKey()) {
        throw CartFormatError(*field, "is beyond the till's bounds");
    }
    return cart;
}

}  // namespace velbay
