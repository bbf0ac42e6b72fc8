/*
 * Builds the content of a printed receipt from the raw map of a call-centre order, without
 * touching the printer. The order model reads the fields, withoutControlCharacters() cleans the
 * texts, and the tenant's default language picks labels and item names. Lines come first, since
 * the product count is summed from them; header, labels, totals, customer and footer follow. Sums
 * go through ticketSum(), which stops at the limits of the range instead of wrapping.
 */
#include "features/callcenter/incoming_ticket.h"

#include "core/models/incoming_order.h"
#include "features/callcenter/callcenter_texts.h"
#include "features/printer/printed_text.h"
#include "shared/l10n/texts.h"

#include <QStringList>
#include <QtNumeric>

#include <algorithm>
#include <limits>

namespace velbay {
namespace {

// Put together from plain numbers, so the digits and their order stay the same in every locale;
// month, day, hour and minute are padded, 9 becoming "09".
QString ticketDate(const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') +
           twoDigits(date.day()) + QLatin1Char(' ') + twoDigits(time.hour()) + QLatin1Char(':') +
           twoDigits(time.minute());
}

// Two amounts read from outside, held to the 64-bit range as the readers hold each of them.
Piastres ticketSum(Piastres a, Piastres b)
{
    Piastres sum = 0;
    if (qAddOverflow(a, b, &sum)) {
        // Two amounts can overflow only when they have the same sign, so the sign of a tells which
        // limit was passed: the maximum plus 1 stays the maximum.
        return a > 0 ? std::numeric_limits<Piastres>::max() : std::numeric_limits<Piastres>::min();
    }
    return sum;
}

}  // namespace

ReceiptContent buildIncomingTicket(const cloud::Map& data, const TenantConfig& config, const QDateTime& now)
{
    // The id stays empty because the ticket only reads fields of the data.
    const IncomingOrder order(QString(), data);
    const bool arabic = config.defaultLanguage == QLatin1String("ar");
    const auto clean = [&order](const char* key) { return withoutControlCharacters(order.text(QLatin1String(key))); };

    ReceiptContent ticket;
    ticket.locale = arabic ? QStringLiteral("ar") : QStringLiteral("en");
    for (const IncomingOrderItem& item : order.items()) {
        const QString& own = arabic ? item.nameAr : item.nameEn;
        const QString& other = arabic ? item.nameEn : item.nameAr;
        // An item named in one language only still gets a name: with nameAr empty, an Arabic
        // ticket prints nameEn.
        ticket.lines.append({.name = withoutControlCharacters(own.isEmpty() ? other : own),
                             .quantity = item.quantity,
                             .unitPricePiastres = item.unitPricePiastres,
                             .lineTotalPiastres = item.lineTotalPiastres});
    }
    // Counts pieces, not rows: lines with quantities 2 and 3 give 5.
    for (const ReceiptLine& line : ticket.lines) {
        ticket.productsCount = ticketSum(ticket.productsCount, line.quantity);
    }

    const QString area = clean("areaName");
    const QString address = clean("customerAddress");
    const QString reference = clean("channelRef");
    QStringList headerLines;
    if (!area.isEmpty()) {
        headerLines.append(printedLabel(callcenter_texts::area, arabic) + QStringLiteral(": ") + area);
    }
    if (!address.isEmpty()) {
        headerLines.append(printedLabel(texts::printedAddress, arabic) + QStringLiteral(": ") + address);
    }
    if (!reference.isEmpty()) {
        headerLines.append(QLatin1Char('#') + reference);
    }
    ticket.header = {.businessName = config.businessName,
                     .branchName = config.branchName,
                     .extraHeaderText = headerLines.isEmpty()
                                            ? std::nullopt
                                            : std::optional<QString>(headerLines.join(QLatin1Char('\n')))};
    const QString delivery = printedLabel(texts::receiptDelivery, arabic);
    // With the reference "CC-7" this is "#CC-7"; without one, the delivery label stands in its
    // place.
    ticket.orderNumberLabel = reference.isEmpty() ? delivery : QLatin1Char('#') + reference;
    ticket.orderTypeLabel = area.isEmpty() ? delivery : delivery + QStringLiteral(" · ") + area;
    ticket.dateLabel = ticketDate(now);

    // The fee is a row of the totals, not an item: the item rows add up to the subtotal printed under them.
    const Piastres fee = order.number(QStringLiteral("deliveryFee_piastres"));
    const Piastres itemsTotal = order.number(QStringLiteral("itemsTotal_piastres"));
    // A 0 here makes the total the sum of fee and items below: 2,500 and 18,000 give 20,500.
    const Piastres total = order.number(QStringLiteral("total_piastres"));
    ticket.totals.subtotalPiastres = itemsTotal;
    ticket.totals.deliveryFeePiastres = std::max<Piastres>(fee, 0);
    // A total the call centre left out is the order's own sum; saturating, as the readers are.
    ticket.totals.totalPiastres = total != 0 ? total : ticketSum(fee, itemsTotal);

    const QString phone = clean("customerPhone");
    ticket.customer = ReceiptCustomer{.name = clean("customerName"),
                                      .phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone)};
    const QString note = clean("note");
    ticket.footer = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    ticket.showTaxNumber = true;
    ticket.showCustomerBlock = true;
    return ticket;
}

}  // namespace velbay
