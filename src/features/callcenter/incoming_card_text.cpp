#include "features/callcenter/incoming_card_text.h"

#include "features/callcenter/callcenter_texts.h"

#include <QStringList>

namespace velbay {

QString incomingCardTitle(const IncomingOrder& order, const AppLocalizations& text)
{
    const QString name = order.customerName();
    return name.isEmpty() ? text(callcenter_texts::deliveryCustomer) : name;
}

QString incomingCardDetails(const IncomingOrder& order, const AppLocalizations& text)
{
    QStringList parts;
    if (const QString area = order.areaName(); !area.isEmpty()) {
        parts.append(area);
    }
    if (const QString reference = order.channelRef(); !reference.isEmpty()) {
        parts.append(QLatin1Char('#') + reference);
    }
    // Every entry counts, as the call centre sent it; only the map entries become cart lines.
    parts.append(QString::number(order.itemEntryCount()) + text(callcenter_texts::itemsSuffix));
    return parts.join(QStringLiteral(" · "));
}

}  // namespace velbay
