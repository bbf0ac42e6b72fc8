/*
 * Reads an order out of a loosely typed cloud map through small lookup helpers that turn an absent
 * or wrongly typed member into a neutral value instead of failing. The accessors apply them to the
 * order's own map, and the item reader applies the same ones to each map inside "items", so an
 * order and its lines follow one set of conversions. Nothing is cached: each call reads the map
 * again.
 */
#include "core/models/incoming_order.h"

#include "core/utils/lenient_number.h"

namespace velbay {
namespace {

// The pointer refers into the map, so it holds only while that map lives unchanged.
const cloud::Value* incomingMember(const cloud::Map& map, const QString& key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

std::int64_t incomingNumberOf(const cloud::Map& map, const QString& key)
{
    const cloud::Value* value = incomingMember(map, key);
    if (value == nullptr) {
        return 0;
    }
    // Integers are tried before doubles so that large ones stay exact: a double cannot hold every
    // whole number above 2^53.
    if (const std::optional<std::int64_t> whole = value->intValue()) {
        return *whole;
    }
    if (const std::optional<double> real = value->doubleValue()) {
        return saturatingTruncate(*real);
    }
    return 0;
}

QString incomingTextOf(const cloud::Map& map, const QString& key)
{
    const cloud::Value* value = incomingMember(map, key);
    return value == nullptr ? QString() : value->stringValue().value_or(QString());
}

const cloud::Array* incomingItems(const cloud::Map& map)
{
    const cloud::Value* items = incomingMember(map, QStringLiteral("items"));
    return items == nullptr ? nullptr : items->arrayValue();
}

}  // namespace

std::int64_t IncomingOrder::number(const QString& key) const
{
    return incomingNumberOf(m_data, key);
}

QString IncomingOrder::text(const QString& key) const
{
    return incomingTextOf(m_data, key);
}

std::optional<QString> IncomingOrder::nonEmptyText(const QString& key) const
{
    QString value = text(key);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(std::move(value));
}

QList<IncomingOrderItem> IncomingOrder::items() const
{
    QList<IncomingOrderItem> read;
    const cloud::Array* entries = incomingItems(m_data);
    if (entries == nullptr) {
        return read;
    }
    for (const cloud::Value& entry : *entries) {
        const cloud::Map* item = entry.mapValue();
        if (item == nullptr) {
            continue;
        }
        // A map with none of these members still yields a line, with empty texts and zeros.
        read.append({.productId = incomingTextOf(*item, QStringLiteral("productId")),
                     .nameAr = incomingTextOf(*item, QStringLiteral("name_ar")),
                     .nameEn = incomingTextOf(*item, QStringLiteral("name_en")),
                     .quantity = incomingNumberOf(*item, QStringLiteral("quantity")),
                     .unitPricePiastres = incomingNumberOf(*item, QStringLiteral("unitPrice_piastres")),
                     .lineTotalPiastres = incomingNumberOf(*item, QStringLiteral("lineTotal_piastres"))});
    }
    return read;
}

// Can exceed items().size(): a list of two maps and one text counts 3 here but gives two lines
// there.
int IncomingOrder::itemEntryCount() const
{
    const cloud::Array* entries = incomingItems(m_data);
    return entries == nullptr ? 0 : static_cast<int>(entries->size());
}

}  // namespace velbay
