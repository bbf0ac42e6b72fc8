/*
 * Turns product and category documents into local table rows. Each reader first drops documents
 * that are hidden, deleted or lack a required member, and only then reads the optional members,
 * some of which throw on a wrong type. Because of that order, a bad optional member fails the copy
 * only for a document that would have become a row. Nested lists and price maps are stored in the
 * row as JSON text.
 */
#include "core/repositories/menu_documents.h"

#include "core/cloud/value.h"
#include "core/models/menu.h"
#include "core/repositories/document_fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace velbay {
namespace {

using document_fields::optionalArray;
using document_fields::present;

bool isDeleted(const cloud::DocumentSnapshot& document)
{
    // Whatever non-null value the member holds marks the document as deleted, even false or 0; its
    // type is not looked at.
    return present(document, QStringLiteral("deletedAt")) != nullptr;
}

// The object entries of an array member read by a menu record's reader; those it cannot form are
// dropped. Answers the records' stored JSON text.
template <class Record, class Encode>
QString recordsText(const cloud::DocumentSnapshot& document, const QString& key, Encode encode)
{
    QList<Record> records;
    // An absent or null member leaves the list empty and still goes through encode, so the column
    // gets the encoder's text for no records. A member that is not an array throws.
    if (const cloud::Array* entries = optionalArray(document, key)) {
        for (const cloud::Value& entry : *entries) {
            if (entry.mapValue() == nullptr) {
                continue;
            }
            if (auto record = Record::fromJson(cloud::valueToJson(entry))) {
                records.append(*std::move(record));
            }
        }
    }
    return encode(records);
}

// Keeps the text entries in their order and drops the others: ["k1", 5, "k2"] is stored as
// ["k1","k2"]. Unlike pricesText, it lets a member of the wrong type throw.
QString textEntriesText(const cloud::DocumentSnapshot& document, const QString& key)
{
    nlohmann::json texts = nlohmann::json::array();
    if (const cloud::Array* entries = optionalArray(document, key)) {
        for (const cloud::Value& entry : *entries) {
            if (const auto text = entry.stringValue()) {
                texts.push_back(text->toStdString());
            }
        }
    }
    return QString::fromStdString(texts.dump());
}

// The numeric entries of a map member (channel or branch prices), truncated; "{}" for a non-map.
QString pricesText(const cloud::DocumentSnapshot& document, const QString& key)
{
    nlohmann::json prices = nlohmann::json::object();
    const cloud::Value* value = document.field(key);
    if (const cloud::Map* entries = value == nullptr ? nullptr : value->mapValue()) {
        for (const auto& [id, price] : *entries) {
            // One unusable price costs only its own entry: {"a": 1250.9, "b": "x"} becomes
            // {"a":1250}. The JSON object sorts its keys, so equal prices give equal text.
            if (const auto piastres = document_fields::truncated(price)) {
                prices[id.toStdString()] = *piastres;
            }
        }
    }
    return QString::fromStdString(prices.dump());
}

// An integer member ("updatedAt"): absent or null gives the fallback, any other type fails the copy.
std::int64_t integerOr(const cloud::DocumentSnapshot& document, const QString& key, std::int64_t fallback)
{
    const cloud::Value* value = present(document, key);
    if (value == nullptr) {
        return fallback;
    }
    const auto whole = value->intValue();
    if (!whole) {
        throw DocumentTypeError(document, key, "an integer");
    }
    return *whole;
}

}  // namespace

bool visibleToBranch(const cloud::DocumentSnapshot& document, const QString& branchId)
{
    const cloud::Value* branchIds = present(document, QStringLiteral("branchIds"));
    if (branchIds == nullptr) {
        return true;
    }
    const cloud::Array* ids = branchIds->arrayValue();
    // The id is wrapped in a Value so that entries are compared whole; an entry that is not a text
    // simply fails to match.
    return ids != nullptr && std::find(ids->begin(), ids->end(), cloud::Value(branchId)) != ids->end();
}

std::optional<ProductRow> productRowFrom(const cloud::DocumentSnapshot& document, const QString& tenantId,
                                         const QString& branchId, std::int64_t nowMs)
{
    // This has to stay ahead of the throwing readers below, or a malformed product of another
    // branch, or a deleted one, would fail the copy for this branch.
    if (!visibleToBranch(document, branchId) || isDeleted(document)) {
        return std::nullopt;
    }
    const auto nameAr = document_fields::text(document, QStringLiteral("name_ar"));
    const auto nameEn = document_fields::text(document, QStringLiteral("name_en"));
    const cloud::Value* price = document.field(QStringLiteral("price_piastres"));
    // The base price must already be an integer. It is not truncated as channel and branch prices
    // are, so a product priced with a text is skipped.
    const auto pricePiastres = price == nullptr ? std::nullopt : price->intValue();
    const auto categoryId = document_fields::text(document, QStringLiteral("categoryId"));
    if (!nameAr || !nameEn || !pricePiastres || !categoryId) {
        return std::nullopt;
    }

    ProductRow row;
    row.id = document.id();
    row.tenantId = tenantId;
    row.branchId = branchId;
    row.nameAr = *nameAr;
    row.nameEn = *nameEn;
    row.pricePiastres = *pricePiastres;
    row.categoryId = *categoryId;
    // An empty barcode is kept as an empty text, whereas an empty imageUrl below is read as none.
    row.barcode = document_fields::text(document, QStringLiteral("barcode"));
    // An absent or null stock leaves the row's default quantity in place.
    if (const cloud::Value* stock = present(document, QStringLiteral("stockQty"))) {
        // A non-finite real would reach the NOT NULL column as NULL.
        const auto quantity = stock->numberValue();
        if (!quantity || !std::isfinite(*quantity)) {
            throw DocumentTypeError(document, QStringLiteral("stockQty"), "a number");
        }
        row.stockQty = *quantity;
    }
    // Availability needs an explicit true: a product without "active" is stored as not available.
    // The reference lists work the other way round and leave a record out only on an explicit
    // false.
    row.isAvailable = document_fields::isTrue(document, QStringLiteral("active"));
    row.variantsJson = recordsText<ProductVariant>(document, QStringLiteral("variants"), encodeVariants);
    row.modifierGroupsJson =
        recordsText<ModifierGroup>(document, QStringLiteral("modifierGroups"), encodeModifierGroups);
    row.kitchenPrinterIdsJson = textEntriesText(document, QStringLiteral("kitchenPrinterIds"));
    row.channelPricesJson = pricesText(document, QStringLiteral("channelPrices"));
    row.branchPricesJson = pricesText(document, QStringLiteral("branchPrices"));
    row.imageUrl = document_fields::nonEmptyText(document, QStringLiteral("imageUrl"));
    row.updatedAtUtcMs = integerOr(document, QStringLiteral("updatedAt"), nowMs);
    return row;
}

std::optional<CategoryRow> categoryRowFrom(const cloud::DocumentSnapshot& document, const QString& tenantId,
                                           const QString& branchId, std::int64_t nowMs)
{
    // The branch only decides whether the category is taken. It is not stored in the row, which
    // belongs to the tenant as a whole.
    if (isDeleted(document) || !visibleToBranch(document, branchId)) {
        return std::nullopt;
    }
    const auto nameAr = document_fields::text(document, QStringLiteral("name_ar"));
    const auto nameEn = document_fields::text(document, QStringLiteral("name_en"));
    if (!nameAr || !nameEn) {
        return std::nullopt;
    }
    CategoryRow row;
    row.id = document.id();
    row.tenantId = tenantId;
    row.nameAr = *nameAr;
    row.nameEn = *nameEn;
    if (const cloud::Value* sortOrder = present(document, QStringLiteral("sortOrder"))) {
        // Reals are accepted here, so 3.7 sorts as 3, but a text or an out-of-range real throws
        // instead of falling back to the default order.
        const auto order = document_fields::truncated(*sortOrder);
        if (!order) {
            throw DocumentTypeError(document, QStringLiteral("sortOrder"), "a number");
        }
        row.sortOrder = *order;
    }
    row.isActive = document_fields::isTrue(document, QStringLiteral("active"));
    row.imageUrl = document_fields::nonEmptyText(document, QStringLiteral("imageUrl"));
    // An empty parent id counts as no parent, so that no category points at a blank id.
    row.parentId = document_fields::nonEmptyText(document, QStringLiteral("parentId"));
    row.updatedAtUtcMs = integerOr(document, QStringLiteral("updatedAt"), nowMs);
    return row;
}

}  // namespace velbay
