/*
 * Converts a receipt to JSON and back, and wraps both directions for cloud maps. Writing builds
 * the tree from small helpers for header and totals, with absent optional values as explicit
 * nulls. Reading goes through helpers of two kinds: the lenient ones replace a missing or odd
 * value with a default, the strict ones throw JsonFieldError with the key's name. Which helper a
 * field uses therefore decides whether a damaged value is tolerated or the whole read fails. The
 * keys are spelled out separately on each side, so a renamed or added field needs both changed
 * together.
 */
#include "features/printer/receipt_content_json.h"

#include "core/models/json_fields.h"
#include "core/utils/lenient_number.h"

namespace velbay {
namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;
using json_fields::JsonFieldError;
using json_fields::textOrNull;
using json_fields::utf8;

// Keeps an unset number apart from a real 0: unset is written as null, 0 as 0.
ordered numberOrNull(const std::optional<std::int64_t>& number)
{
    return number ? ordered(*number) : ordered(nullptr);
}

// A text that falls back to "" when missing or of another kind.
QString lenientText(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return {};
    }
    return QString::fromStdString(it->get_ref<const std::string&>());
}

// A missing key counts as 0; a value that is there, of whatever type, is left to lenientInt to
// turn into a number.
std::int64_t lenientInteger(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? 0 : lenientInt(*it);
}

// A number or null: a number reads as its integer part, any other kind fails the read.
std::optional<std::int64_t> optionalNumber(const json& object, const char* key)
{
    // Null and absent both have to end up as "no value" here, because the writer puts null for an
    // unset number. Falling through to the type check would reject the program's own output.
    const json* value = json_fields::present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        throw JsonFieldError(key, "must be a number");
    }
    return lenientInt(*value);
}

// False only for the boolean false.
bool unlessFalse(const json& object, const char* key)
{
    // The stored value must be a boolean before it is read as one. So a missing key, null, 0 or
    // the text "false" all give true.
    const auto it = object.find(key);
    return !(it != object.end() && it->is_boolean() && !it->get<bool>());
}

// The reference points into the caller's JSON, which must outlive its use. A missing key and a
// value of another type, null included, raise the same error.
const json& requiredObject(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object()) {
        throw JsonFieldError(key, "must be an object");
    }
    return *it;
}

// The objects of a list member; absent or null gives none.
std::vector<const json*> objectEntries(const json& object, const char* key)
{
    // The entries are pointers into the caller's document, not copies, so that document must stay
    // alive and unchanged while they are used. The first entry that is no object ends the read
    // with an exception naming the list's key, not the entry's position.
    std::vector<const json*> entries;
    const json* array = json_fields::optionalArray(object, key);
    if (array == nullptr) {
        return entries;
    }
    for (const json& entry : *array) {
        if (!entry.is_object()) {
            throw JsonFieldError(key, "must hold only objects");
        }
        entries.push_back(&entry);
    }
    return entries;
}

// The two names are plain texts and are written even when empty; the other four are optional and
// become null when unset.
ordered headerToJson(const ReceiptHeader& header)
{
    return ordered{{"businessName", utf8(header.businessName)},
                   {"branchName", utf8(header.branchName)},
                   {"address", textOrNull(header.address)},
                   {"phone", textOrNull(header.phone)},
                   {"taxRegistrationNumber", textOrNull(header.taxRegistrationNumber)},
                   {"extraHeaderText", textOrNull(header.extraHeaderText)}};
}

// A business or branch name of the wrong type becomes an empty text, whereas the four optional
// fields go through optionalText and fail the read on another type.
ReceiptHeader headerFromJson(const json& object)
{
    return ReceiptHeader{.businessName = lenientText(object, "businessName"),
                         .branchName = lenientText(object, "branchName"),
                         .address = json_fields::optionalText(object, "address"),
                         .phone = json_fields::optionalText(object, "phone"),
                         .taxRegistrationNumber = json_fields::optionalText(object, "taxRegistrationNumber"),
                         .extraHeaderText = json_fields::optionalText(object, "extraHeaderText")};
}

ordered totalsToJson(const ReceiptTotals& totals)
{
    // Started as an array on purpose: a default-constructed JSON value is null, so a receipt
    // without tax lines would otherwise write null instead of an empty list.
    ordered taxLines = ordered::array();
    for (const ReceiptTaxLine& line : totals.taxLines) {
        taxLines.push_back(ordered{{"label", utf8(line.label)}, {"amountPiastres", line.amountPiastres}});
    }
    return ordered{{"subtotalPiastres", totals.subtotalPiastres},
                   {"discountPiastres", totals.discountPiastres},
                   {"serviceChargePiastres", totals.serviceChargePiastres},
                   {"taxPiastres", totals.taxPiastres},
                   {"tipPiastres", totals.tipPiastres},
                   {"deliveryFeePiastres", totals.deliveryFeePiastres},
                   {"totalPiastres", totals.totalPiastres},
                   {"taxLabel", textOrNull(totals.taxLabel)},
                   {"taxLines", std::move(taxLines)}};
}

// The amounts are taken over as they stand: nothing here checks that the parts add up to
// totalPiastres, and a missing amount reads as 0. Tax lines keep the order of the list.
ReceiptTotals totalsFromJson(const json& object)
{
    ReceiptTotals totals{.subtotalPiastres = lenientInteger(object, "subtotalPiastres"),
                         .discountPiastres = lenientInteger(object, "discountPiastres"),
                         .serviceChargePiastres = lenientInteger(object, "serviceChargePiastres"),
                         .taxPiastres = lenientInteger(object, "taxPiastres"),
                         .tipPiastres = lenientInteger(object, "tipPiastres"),
                         .deliveryFeePiastres = lenientInteger(object, "deliveryFeePiastres"),
                         .totalPiastres = lenientInteger(object, "totalPiastres"),
                         .taxLabel = json_fields::optionalText(object, "taxLabel")};
    for (const json* line : objectEntries(object, "taxLines")) {
        totals.taxLines.append({lenientText(*line, "label"), lenientInteger(*line, "amountPiastres")});
    }
    return totals;
}

}  // namespace

// The result is an ordered_json, so its keys come out in the order they are written here. The
// lists and the customer are built first as locals and then moved into the final object, which
// leaves those locals unusable afterwards.
nlohmann::ordered_json receiptContentToJson(const ReceiptContent& receipt)
{
    ordered lines = ordered::array();
    for (const ReceiptLine& line : receipt.lines) {
        lines.push_back(ordered{{"name", utf8(line.name)},
                                {"quantity", line.quantity},
                                {"unitPricePiastres", line.unitPricePiastres},
                                {"lineTotalPiastres", line.lineTotalPiastres},
                                {"modifierSummary", textOrNull(line.modifierSummary)},
                                {"notes", textOrNull(line.notes)}});
    }
    ordered payments = ordered::array();
    for (const ReceiptPayment& payment : receipt.payments) {
        payments.push_back(ordered{{"methodLabel", utf8(payment.methodLabel)},
                                   {"amountPiastres", payment.amountPiastres},
                                   {"changePiastres", payment.changePiastres}});
    }
    // Begins as null so that the "customer" key is written even when the receipt has no customer.
    ordered customer = nullptr;
    if (receipt.customer) {
        customer = ordered{{"name", utf8(receipt.customer->name)},
                           {"phone", textOrNull(receipt.customer->phone)},
                           {"address", textOrNull(receipt.customer->address)},
                           {"pointsEarned", numberOrNull(receipt.customer->pointsEarned)},
                           {"pointsBalance", numberOrNull(receipt.customer->pointsBalance)}};
    }
    return ordered{{"header", headerToJson(receipt.header)},
                   {"orderNumberLabel", utf8(receipt.orderNumberLabel)},
                   {"dateLabel", utf8(receipt.dateLabel)},
                   {"locale", utf8(receipt.locale)},
                   {"lines", std::move(lines)},
                   {"totals", totalsToJson(receipt.totals)},
                   {"payments", std::move(payments)},
                   {"customer", std::move(customer)},
                   {"footer", textOrNull(receipt.footer)},
                   {"showTaxNumber", receipt.showTaxNumber},
                   {"showVatLine", receipt.showVatLine},
                   {"showCustomerBlock", receipt.showCustomerBlock},
                   {"showBarcode", receipt.showBarcode},
                   {"showInvoiceTitle", receipt.showInvoiceTitle},
                   {"logoUrl", textOrNull(receipt.logoUrl)},
                   {"logoInvert", receipt.logoInvert},
                   {"orderTypeLabel", textOrNull(receipt.orderTypeLabel)},
                   {"cashierName", textOrNull(receipt.cashierName)},
                   {"printedAtLabel", textOrNull(receipt.printedAtLabel)},
                   {"productsCount", receipt.productsCount},
                   {"voidedItemLabels", json_fields::textArray(receipt.voidedItemLabels)}};
}

// Everything is gathered in a local receipt, so when a field throws, the caller gets the exception
// and no half-filled receipt. The order of the reads matters only for which error is reported
// first when several fields are bad.
ReceiptContent receiptContentFromJson(const nlohmann::json& object)
{
    // The document itself has no key, so the error carries the name "billRequest" instead.
    if (!object.is_object()) {
        throw JsonFieldError("billRequest", "must be an object");
    }
    ReceiptContent receipt;
    receipt.header = headerFromJson(requiredObject(object, "header"));
    receipt.totals = totalsFromJson(requiredObject(object, "totals"));
    receipt.orderNumberLabel = lenientText(object, "orderNumberLabel");
    receipt.dateLabel = lenientText(object, "dateLabel");
    // Anything but the exact text falls to Arabic: "EN", "en-US", a number or a missing key all
    // give "ar".
    receipt.locale =
        lenientText(object, "locale") == QStringLiteral("en") ? QStringLiteral("en") : QStringLiteral("ar");
    for (const json* line : objectEntries(object, "lines")) {
        receipt.lines.append(ReceiptLine{.name = lenientText(*line, "name"),
                                         .quantity = lenientInteger(*line, "quantity"),
                                         .unitPricePiastres = lenientInteger(*line, "unitPricePiastres"),
                                         .lineTotalPiastres = lenientInteger(*line, "lineTotalPiastres"),
                                         .modifierSummary = json_fields::optionalText(*line, "modifierSummary"),
                                         .notes = json_fields::optionalText(*line, "notes")});
    }
    for (const json* payment : objectEntries(object, "payments")) {
        receipt.payments.append(ReceiptPayment{.methodLabel = lenientText(*payment, "methodLabel"),
                                               .amountPiastres = lenientInteger(*payment, "amountPiastres"),
                                               .changePiastres = lenientInteger(*payment, "changePiastres")});
    }
    // Without a customer the optional stays empty. An empty object still makes a customer, one
    // with an empty name, so the two cases remain distinct.
    if (const json* customer = json_fields::present(object, "customer")) {
        if (!customer->is_object()) {
            throw JsonFieldError("customer", "must be an object");
        }
        receipt.customer = ReceiptCustomer{.name = lenientText(*customer, "name"),
                                           .phone = json_fields::optionalText(*customer, "phone"),
                                           .address = json_fields::optionalText(*customer, "address"),
                                           .pointsEarned = optionalNumber(*customer, "pointsEarned"),
                                           .pointsBalance = optionalNumber(*customer, "pointsBalance")};
    }
    receipt.footer = json_fields::optionalText(object, "footer");
    // The flags differ in what a missing key means: those read through unlessFalse stay on, while
    // showBarcode and logoInvert are read through isTrue and have to be switched on. Swapping the
    // helpers would change how incomplete documents print.
    receipt.showTaxNumber = unlessFalse(object, "showTaxNumber");
    receipt.showVatLine = unlessFalse(object, "showVatLine");
    receipt.showCustomerBlock = unlessFalse(object, "showCustomerBlock");
    receipt.showBarcode = json_fields::isTrue(object, "showBarcode");
    receipt.showInvoiceTitle = unlessFalse(object, "showInvoiceTitle");
    receipt.logoUrl = json_fields::optionalText(object, "logoUrl");
    receipt.logoInvert = json_fields::isTrue(object, "logoInvert");
    receipt.orderTypeLabel = json_fields::optionalText(object, "orderTypeLabel");
    receipt.cashierName = json_fields::optionalText(object, "cashierName");
    receipt.printedAtLabel = json_fields::optionalText(object, "printedAtLabel");
    receipt.productsCount = lenientInteger(object, "productsCount");
    // An entry that is not text becomes an empty label rather than an error, unlike the object
    // lists above. It keeps its place, so three entries with a number in the middle still give
    // three labels.
    if (const json* labels = json_fields::optionalArray(object, "voidedItemLabels")) {
        for (const json& label : *labels) {
            receipt.voidedItemLabels.append(
                label.is_string() ? QString::fromStdString(label.get_ref<const std::string&>()) : QString());
        }
    }
    // Set without looking at the input: an "openCashDrawer" key in the document has no effect.
    receipt.openCashDrawer = false;
    return receipt;
}

// The ordered JSON is copied into a plain nlohmann::json, which sorts its keys, so the written
// order is lost here. The reader finds fields by key and does not depend on it.
cloud::Map receiptContentToCloud(const ReceiptContent& receipt)
{
    return cloud::mapFromJson(nlohmann::json(receiptContentToJson(receipt)));
}

// The map is wrapped in a cloud::Value because the conversion to JSON starts from a value. Errors
// about the receipt's shape pass through to the caller as JsonFieldError.
ReceiptContent receiptContentFromCloud(const cloud::Map& map)
{
    return receiptContentFromJson(cloud::valueToJson(cloud::Value(map)));
}

}  // namespace velbay
