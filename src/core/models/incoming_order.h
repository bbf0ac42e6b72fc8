#pragma once

// A call-centre order as the till reads it: a document written outside the till, addressed to one
// branch. Every reader of it (the list card, the delivery cart, the printed ticket) goes through this one
// reader, so that a malformed document reads the same everywhere:
//     const IncomingOrder order{snapshot.id(), snapshot.data};
//     for (const IncomingOrderItem& item : order.items()) { ... }
// Money and quantities are any number truncated toward zero (held to the 64-bit range), anything else 0.
// A text that is absent or not a text reads as "". "items" that is absent, null or not a list gives no
// lines; entries of it that are not maps are skipped.
#include "core/cloud/value.h"
#include "core/utils/money.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

struct IncomingOrderItem {
    QString productId;
    QString nameAr;
    QString nameEn;
    std::int64_t quantity = 0;
    Piastres unitPricePiastres = 0;
    Piastres lineTotalPiastres = 0;

    friend bool operator==(const IncomingOrderItem&, const IncomingOrderItem&) = default;
};

class IncomingOrder {
public:
    IncomingOrder() = default;
    IncomingOrder(QString id, cloud::Map data) : m_id(std::move(id)), m_data(std::move(data)) {}

    const QString& id() const { return m_id; }
    const cloud::Map& data() const { return m_data; }

    // The member as money or a quantity: see above.
    std::int64_t number(const QString& key) const;
    // The member as a text, "" unless it is one.
    QString text(const QString& key) const;
    // The member when it is a non-empty text, none otherwise.
    std::optional<QString> nonEmptyText(const QString& key) const;

    Piastres totalPiastres() const { return number(QStringLiteral("total_piastres")); }
    QString customerName() const { return text(QStringLiteral("customerName")); }
    QString channelRef() const { return text(QStringLiteral("channelRef")); }
    QString areaName() const { return text(QStringLiteral("areaName")); }

    // The map entries of "items", in order.
    QList<IncomingOrderItem> items() const;
    // Every entry of "items", maps or not (0 when it is not a list): what the list card counts.
    int itemEntryCount() const;

    friend bool operator==(const IncomingOrder&, const IncomingOrder&) = default;

private:
    QString m_id;
    cloud::Map m_data;
};

}  // namespace velbay
