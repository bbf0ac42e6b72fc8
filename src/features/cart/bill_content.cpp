/*
 * Turns a cart into the content of an unpaid bill, in Arabic or English as billIsAr says.
 * buildBillContent() takes the header, footer and display switches from the tenant's config, the
 * lines and amounts from the cart, and the order-type line from billTypeLabel(). The amounts are
 * the cart's own figures except the subtotal, which is worked back from the total. The time comes
 * in as nowMs and is shown in the machine's local zone.
 */
#include "features/cart/bill_content.h"

#include "shared/l10n/texts.h"

#include <QDateTime>

namespace velbay {
namespace {

QString inLanguage(const TextPair& text, bool isAr)
{
    return QString::fromUtf8(isAr ? text.ar : text.en);
}

// Absent and empty count alike, so a label never ends in a bare dot or "#". A true answer also
// means the optional may be dereferenced.
bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

}  // namespace

QString billTypeLabel(OrderType type, const std::optional<QString>& tableLabel, bool billIsAr,
                      const std::optional<QString>& channelName, const std::optional<QString>& channelRef)
{
    const QString dot = QStringLiteral(" · ");
    switch (type) {
    // Name and reference are added independently: with only the reference 4471 the label is the
    // delivery word, then " · #4471". The table label is ignored here.
    case OrderType::delivery: {
        QString label = inLanguage(texts::printedDelivery, billIsAr);
        if (hasText(channelName)) {
            label += dot + *channelName;
        }
        if (hasText(channelRef)) {
            label += dot + QLatin1Char('#') + *channelRef;
        }
        return label;
    }
    case OrderType::takeaway:
        return inLanguage(texts::printedTakeaway, billIsAr);
    case OrderType::dineIn:
        break;
    }
    QString label = inLanguage(texts::printedDineIn, billIsAr);
    if (hasText(tableLabel)) {
        label += dot + inLanguage(texts::printedTablePrefix, billIsAr) + *tableLabel;
    }
    return label;
}

ReceiptContent buildBillContent(const CartState& cart, const TenantConfig& config, bool billIsAr,
                                const QString& cashierName, const std::optional<QString>& tableLabel,
                                std::int64_t nowMs)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs).toLocalTime();
    const QString time = now.toString(QStringLiteral("HH:mm"));

    ReceiptContent bill;
    bill.header =
        ReceiptHeader{.businessName = config.businessName,
                      .branchName = config.branchName,
                      .taxRegistrationNumber = config.showTaxNumber ? config.taxRegistrationNumber : std::nullopt,
                      .extraHeaderText = config.receiptHeader};
    bill.orderNumberLabel = QString();
    // Hours and minutes only; the day and month appear in printedAtLabel below.
    bill.dateLabel = time;
    bill.locale = billIsAr ? QStringLiteral("ar") : QStringLiteral("en");
    for (const CartLine& line : cart.lines) {
        bill.lines.append({.name = billIsAr ? line.nameAr : line.nameEn,
                           .quantity = line.quantity,
                           .unitPricePiastres = line.unitPricePiastres,
                           .lineTotalPiastres = line.amountPiastres(),
                           .modifierSummary = line.configurationSummary(billIsAr),
                           .notes = line.notes});
    }
    // The figure the receipt prints under the same word: the lines before the discount and the tax, so that
    // subtotal, discount, tax and fee add up to the total on paper.
    bill.totals.subtotalPiastres = cart.totalPiastres() + cart.discountPiastres() - cart.deliveryFeePiastres -
                                   cart.tipPiastres - cart.taxPiastres();
    // For a total of 12400 with a discount of 1000, tax of 1400, a fee of 2000 and no tip, the
    // subtotal above is 12400 + 1000 - 2000 - 0 - 1400 = 10000. A tip is taken out of the subtotal
    // as well, so it needs its own figure here.
    bill.totals.discountPiastres = cart.discountPiastres();
    bill.totals.taxPiastres = cart.taxPiastres();
    bill.totals.tipPiastres = cart.tipPiastres;
    bill.totals.deliveryFeePiastres = cart.deliveryFeePiastres;
    bill.totals.totalPiastres = cart.totalPiastres();
    // The named taxes are listed beside the single tax figure and are not added to it.
    for (const TaxLineAmount& tax : cart.taxLines()) {
        bill.totals.taxLines.append({.label = tax.label, .amountPiastres = tax.amountPiastres});
    }
    // An order that came through a channel gets no customer block even when it has a name, and a
    // phone or address without a name is not enough for one.
    if (cart.orderType == OrderType::delivery && !cart.channelId && hasText(cart.customerName)) {
        bill.customer =
            ReceiptCustomer{.name = *cart.customerName, .phone = cart.customerPhone, .address = cart.customerAddress};
    }
    bill.footer = config.receiptFooter;
    bill.showInvoiceTitle = false;
    bill.showTaxNumber = config.showTaxNumber;
    bill.showVatLine = config.showVatLine;
    bill.showBarcode = config.showBarcode;
    // Follows the customer set just above, so it has to come after that step.
    bill.showCustomerBlock = bill.customer.has_value();
    bill.logoUrl = config.showLogo ? config.logoUrl : std::nullopt;
    bill.logoInvert = config.logoInvert;
    bill.openCashDrawer = false;
    bill.orderTypeLabel = billTypeLabel(cart.orderType, tableLabel, billIsAr, cart.channelName, cart.channelRef);
    bill.cashierName = cashierName;
    // Day and month have no leading zeros and there is no year: 5 March at 14:05 gives "5/3 14:05"
    // after the label.
    bill.printedAtLabel = inLanguage(texts::printedAtLabel, billIsAr) + QStringLiteral(": ") +
                          QString::number(now.date().day()) + QLatin1Char('/') + QString::number(now.date().month()) +
                          QLatin1Char(' ') + time;
    bill.productsCount = 0;
    // Voided lines appear as text such as "2 x" and the name, without a price, and stay out of
    // bill.lines.
    for (const CartLine& voided : cart.voidedLines) {
        bill.voidedItemLabels.append(QString::number(voided.quantity) + QStringLiteral(" x ") +
                                     (billIsAr ? voided.nameAr : voided.nameEn));
    }
    return bill;
}

}  // namespace velbay
