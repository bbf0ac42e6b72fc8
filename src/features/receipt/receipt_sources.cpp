/*
 * Supplies the receipt screen with the live order row, its standing and the product names.
 * StoredOrder turns the signals of a watched query into ready or failed values; the other
 * functions derive their answers from the values they are given.
 */
#include "features/receipt/receipt_sources.h"

#include "features/receipt/receipt_content.h"

namespace velbay {

StoredOrder::StoredOrder(OrdersRepository& orders, const QString& orderId) : m_watched(orders.watchById(orderId))
{
    // Passing `this` as context ends the connection with this object, so the lambda cannot run on
    // a destroyed holder.
    QObject::connect(m_watched.get(), &WatchedQuery::changed, this,
                     [this] { setValue(AsyncValue<std::optional<OrderRow>>::ready(m_watched->value())); });
    // A failure replaces the value published before it; the next change publishes a ready one
    // again.
    QObject::connect(m_watched.get(), &WatchedQuery::failed, this, [this](const QString& message) {
        setValue(AsyncValue<std::optional<OrderRow>>::failed(message));
    });
}

ReceiptStanding receiptStandingOf(const std::optional<OrderRow>& order)
{
    if (!order) {
        return ReceiptStanding::unknown;
    }
    if (order->status == OrderStatus::paid) {
        return ReceiptStanding::paid;
    }
    if (order->status == OrderStatus::voided) {
        return ReceiptStanding::voided;
    }
    if (order->status == OrderStatus::refunded) {
        return ReceiptStanding::refunded;
    }
    if (order->status == OrderStatus::partiallyRefunded) {
        return ReceiptStanding::partiallyRefunded;
    }
    // A status not matched above counts as open, so a newly added status lands here too.
    return ReceiptStanding::open;
}

bool isArabicReceipt(const TenantConfig& config)
{
    return config.defaultLanguage == QLatin1String("ar");
}

QCoro::Task<ReceiptNames> receiptNamesOf(AsyncValue<std::vector<OrderItemRow>> items, TenantConfig config,
                                         AppDatabase& db, PosSessionNotifier& session)
{
    if (!items.isReady() || !items.data) {
        // Loading and failed items both give an empty map, which makes lookups fall back to the
        // product id.
        co_return ReceiptNames{};
    }
    auto resolving = resolveReceiptProductNames(isArabicReceipt(config), *items.data, db, session);
    co_return co_await std::move(resolving);
}

}  // namespace velbay
