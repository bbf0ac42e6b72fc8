/*
 * Lays out receipts, kitchen tickets and shift reports as a RasterColumn, paints that to an image
 * and frames the image as one ESC/POS job. The layout methods decide what is printed and in which
 * order, and framed() alone adds the printer commands around the picture. A receipt first waits
 * for its logo in build() and then goes through receiptJob(); the other two documents run straight
 * through.
 */
#include "features/printer/escpos_raster_builder.h"

#include "features/printer/escpos_commands.h"
#include "features/printer/printed_text.h"
#include "features/printer/printer_settings.h"
#include "features/printer/raster_dots.h"
#include "shared/l10n/texts.h"

namespace velbay {
namespace {

using Align = RasterColumn::Align;

bool isPresent(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

bool isNotBlank(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

Qt::LayoutDirection directionOf(bool arabic)
{
    return arabic ? Qt::RightToLeft : Qt::LeftToRight;
}

// The order type with its table, as the image words it; the table part reads "Table 5" here.
QString kitchenTypeLabel(const KitchenTicketContent& ticket, bool arabic)
{
    // An empty table label counts as absent here, so no bare prefix or dangling separator is
    // printed.
    const QString tablePart =
        isPresent(ticket.tableLabel) ? printedLabel(texts::printedTablePrefix, arabic) + *ticket.tableLabel : QString();
    const QString type = ticket.orderType.value_or(QString());
    if (type == QStringLiteral("dine_in")) {
        const QString dineIn = printedLabel(texts::printedDineIn, arabic);
        return tablePart.isEmpty() ? dineIn : dineIn + QStringLiteral(" · ") + tablePart;
    }
    if (type == QStringLiteral("takeaway")) {
        return printedLabel(texts::printedTakeaway, arabic);
    }
    if (type == QStringLiteral("delivery")) {
        return printedLabel(texts::printedDelivery, arabic);
    }
    return tablePart;
}

// Nothing when there is no image (too tall for paper, or no memory for it): a job of the framing alone
// would print a blank cut and count as printed.
QByteArray framed(const QImage& image, bool openCashDrawer)
{
    // The early return leaves out the drawer kick too: a receipt without an image opens no drawer.
    if (image.isNull()) {
        return {};
    }
    QByteArray job = escpos::initialise();
    // The kick stands before the image, so the printer reaches it ahead of the long raster data.
    if (openCashDrawer) {
        job += escpos::cashDrawerKick();
    }
    job += escpos::alignCentre();
    appendRaster(job, image);
    job += escpos::feedAndCut();
    return job;
}

}  // namespace

// The width is settled here, so the layout methods use it as it stands. m_network is a QPointer
// and reads null if the manager is destroyed before build() uses it.
EscPosRasterBuilder::EscPosRasterBuilder(int paperWidthChars, double textScale, QNetworkAccessManager* network,
                                         std::chrono::milliseconds logoDeadline)
    : m_paperWidthChars(paperWidthCharsOrDefault(paperWidthChars)),
      m_textScale(textScale),
      m_network(network),
      m_logoDeadline(logoDeadline)
{
}

// The receipt is taken by value so that it lives in the coroutine's frame across the wait. A QCoro
// task starts running at once, so the copy below is made before the call returns, while the
// builder still exists. After the co_await only that copy may be used, not a member of this
// object.
QCoro::Task<QByteArray> EscPosRasterBuilder::build(ReceiptContent receipt) const
{
    // A copy in this frame: the builder itself may be gone by the time the logo arrives.
    const EscPosRasterBuilder builder = *this;
    QImage logo;
    if (isPresent(receipt.logoUrl)) {
        logo = co_await tryLoadLogo(*receipt.logoUrl, builder.m_network, builder.m_logoDeadline);
    }
    co_return builder.receiptJob(receipt, logo);
}

// The same logo decides the layout and is painted, so the room left at the top and the picture
// agree.
QByteArray EscPosRasterBuilder::receiptJob(const ReceiptContent& receipt, const QImage& logo) const
{
    const RasterColumn column = receiptColumn(receipt, !logo.isNull());
    return framed(column.paint(logo, receipt.logoInvert), receipt.openCashDrawer);
}

QByteArray EscPosRasterBuilder::buildKitchen(const KitchenTicketContent& ticket) const
{
    return framed(kitchenColumn(ticket).paint(), false);
}

QByteArray EscPosRasterBuilder::buildShiftReport(const ShiftReportContent& report) const
{
    return framed(shiftReportColumn(report).paint(), false);
}

// Adds the blocks in printing order: header, order details, items, totals, payments, voided items,
// customer, footer. Moving a call moves its row on the paper. withLogo must match the image later
// given to paint().
RasterColumn EscPosRasterBuilder::receiptColumn(const ReceiptContent& receipt, bool withLogo) const
{
    const bool arabic = isArabicDocument(receipt.locale);
    const auto label = [arabic](const TextPair& pair) { return printedLabel(pair, arabic); };
    const auto money = [arabic](Piastres amount) { return printedMoney(amount, arabic); };
    RasterColumn column(m_paperWidthChars, m_textScale, directionOf(arabic));

    if (withLogo) {
        column.space(6);
    }
    const ReceiptHeader& header = receipt.header;
    column.centred(header.businessName, 36, true);
    column.centred(header.branchName, 22);
    column.centred(header.address.value_or(QString()), 19);
    column.centred(header.phone.value_or(QString()), 19);
    if (receipt.showTaxNumber && header.taxRegistrationNumber) {
        column.centred(label(texts::printedTaxNumber) + *header.taxRegistrationNumber, 19);
    }
    column.centred(header.extraHeaderText.value_or(QString()), 19);

    if (receipt.showInvoiceTitle) {
        column.space(4);
        column.centred(label(texts::printedInvoiceTitle), 22, true);
    }
    if (!receipt.orderNumberLabel.isEmpty()) {
        column.space(6);
        column.boxedCenter(receipt.orderNumberLabel);
        column.space(4);
    }
    column.centred(receipt.printedAtLabel.value_or(QString()), 18);
    column.space(2);
    column.rule();

    // dateLabel is a plain text; wrapping it lets it stand in the table beside the two optional
    // ones. The table holds references, so this optional must live as long as the table.
    const std::optional<QString> date = receipt.dateLabel;
    const struct {
        const TextPair& label;
        const std::optional<QString>& value;
    } details[] = {
        {texts::printedOrderType, receipt.orderTypeLabel},
        {texts::printedCashier, receipt.cashierName},
        {texts::printedDate, date},
    };
    for (const auto& detail : details) {
        if (isNotBlank(detail.value)) {
            column.twoColumns(label(detail.label) + u':', *detail.value, 20);
        }
    }

    column.rule();
    // One quantity column for the heading and every row, as wide as the widest of them.
    column.fitQuantityColumn(label(texts::printedQuantityHead), 20, true);
    for (const ReceiptLine& line : receipt.lines) {
        column.fitQuantityColumn(QString::number(line.quantity), 23);
    }
    column.threeColumns(label(texts::printedQuantityHead), label(texts::printedItemHead),
                        label(texts::printedPriceHead), 20, true);
    column.rule();
    for (const ReceiptLine& line : receipt.lines) {
        column.threeColumns(QString::number(line.quantity), line.name, money(line.lineTotalPiastres), 23);
        if (isPresent(line.modifierSummary)) {
            column.single(QStringLiteral("  ") + *line.modifierSummary, Align::Start, 18);
        }
        column.space(8);
    }

    const ReceiptTotals& totals = receipt.totals;
    column.rule();
    column.twoColumns(label(texts::printedSubtotal), money(totals.subtotalPiastres), 24);
    // The discount is held as a positive amount and gets its minus sign here: 500 prints as "- "
    // and the money text of 500. Zero or less prints no row; the same test guards service, tip and
    // delivery fee.
    if (totals.discountPiastres > 0) {
        column.twoColumns(label(texts::printedImageDiscount), QStringLiteral("- ") + money(totals.discountPiastres),
                          24);
    }
    if (totals.serviceChargePiastres > 0) {
        column.twoColumns(label(texts::printedImageService), money(totals.serviceChargePiastres), 24);
    }
    // Separate tax lines replace the single tax row instead of adding to it: with lines of 900 and
    // 500 and a taxPiastres of 1400, two rows print and the 1400 does not. Tax lines print even at
    // zero, the single row only above it.
    if (receipt.showVatLine) {
        if (!totals.taxLines.isEmpty()) {
            for (const ReceiptTaxLine& tax : totals.taxLines) {
                column.twoColumns(tax.label, money(tax.amountPiastres), 24);
            }
        } else if (totals.taxPiastres > 0) {
            column.twoColumns(totals.taxLabel.value_or(label(texts::printedTax)), money(totals.taxPiastres), 24);
        }
    }
    if (totals.tipPiastres > 0) {
        column.twoColumns(label(texts::printedTip), money(totals.tipPiastres), 24);
    }
    if (totals.deliveryFeePiastres > 0) {
        column.twoColumns(label(texts::printedDeliveryFee), money(totals.deliveryFeePiastres), 24);
    }

    column.rule();
    column.twoColumns(label(texts::printedImageTotal), money(totals.totalPiastres), 32, true);
    column.space(4);
    // A split payment gives one row per entry, with its change directly below. A bill has no
    // payments, so the loop adds nothing.
    for (const ReceiptPayment& payment : receipt.payments) {
        column.twoColumns(label(texts::printedPaymentOpen) + payment.methodLabel + u')', money(payment.amountPiastres),
                          24, true);
        if (payment.changePiastres >= 1) {
            column.twoColumns(label(texts::printedImageChange), money(payment.changePiastres), 24, true);
        }
    }
    if (receipt.productsCount > 0) {
        column.space(4);
        column.twoColumns(label(texts::printedProductsCount), QString::number(receipt.productsCount), 24, true);
    }

    // The rule and heading sit inside the condition, so a receipt with nothing voided shows no
    // empty block.
    if (!receipt.voidedItemLabels.isEmpty()) {
        column.space(4);
        column.rule();
        column.centred(label(texts::printedVoidedHeading), 19, true);
        for (const QString& voided : receipt.voidedItemLabels) {
            column.centred(voided + QStringLiteral("  (") + label(texts::printedVoidMark) + u')', 18);
        }
    }

    if (receipt.customer && receipt.showCustomerBlock) {
        const ReceiptCustomer& customer = *receipt.customer;
        column.rule();
        column.twoColumns(label(texts::printedCustomer), customer.name, 24);
        if (customer.phone) {
            column.twoColumns(label(texts::printedPhone), *customer.phone, 24);
        }
        if (isPresent(customer.address)) {
            column.twoColumns(label(texts::printedAddress), *customer.address, 24);
        }
        // The points are optional, so 0 is a real value and prints as "+0", while an absent number
        // prints no row.
        if (customer.pointsEarned) {
            column.twoColumns(label(texts::printedPointsEarned),
                              QStringLiteral("+") + QString::number(*customer.pointsEarned), 24);
        }
        if (customer.pointsBalance) {
            column.twoColumns(label(texts::printedPointsBalance), QString::number(*customer.pointsBalance), 24);
        }
    }

    if (isPresent(receipt.footer)) {
        column.space(4);
        column.rule();
        column.centred(*receipt.footer, 21);
        column.space(4);
    }
    return column;
}

RasterColumn EscPosRasterBuilder::kitchenColumn(const KitchenTicketContent& ticket) const
{
    const bool arabic = isArabicDocument(ticket.locale);
    RasterColumn column(m_paperWidthChars, m_textScale, directionOf(arabic));
    column.centred(ticket.stationName, 40, true);
    column.rule();
    if (!ticket.orderLabel.isEmpty()) {
        column.boxedCenter(ticket.orderLabel);
        column.space(4);
    }
    column.centred(kitchenTypeLabel(ticket, arabic), 30, true);
    // Joining a list puts the separator only between two texts: with no cashier, "12:05" stands
    // alone, and with neither the text is empty.
    QStringList meta;
    if (isPresent(ticket.cashierName)) {
        meta.append(*ticket.cashierName);
    }
    if (!ticket.timeLabel.isEmpty()) {
        meta.append(ticket.timeLabel);
    }
    column.centred(meta.join(QStringLiteral(" · ")), 20);
    column.rule();
    // Measured over all lines first, with the size and weight of the rows below, so that
    // quantities 2 and 12 share one column.
    for (const KitchenTicketLine& line : ticket.lines) {
        column.fitQuantityColumn(QString::number(line.quantity), 30, true);
    }
    for (const KitchenTicketLine& line : ticket.lines) {
        column.threeColumns(QString::number(line.quantity), line.name, QString(), 30, true);
        if (isPresent(line.modifiers)) {
            column.single(QStringLiteral("  + ") + *line.modifiers, Align::Start, 22);
        }
        if (isPresent(line.notes)) {
            column.single(QStringLiteral("  ! ") + *line.notes, Align::Start, 22, true);
        }
        column.space(8);
    }
    return column;
}

// The texts arrive in their final wording, so the locale only sets the direction of the layout.
RasterColumn EscPosRasterBuilder::shiftReportColumn(const ShiftReportContent& report) const
{
    RasterColumn column(m_paperWidthChars, m_textScale, directionOf(isArabicDocument(report.locale)));
    column.centred(report.header.businessName, 34, true);
    column.centred(report.header.branchName, 24);
    column.rule();
    column.centred(report.title, 30, true);
    column.centred(report.subtitle, 22);
    column.rule();
    for (const ShiftReportRow& row : report.rows) {
        if (row.isRule) {
            column.rule();
        } else {
            column.twoColumns(row.label, row.value, 24, row.bold);
        }
    }
    column.rule();
    column.twoColumns(report.totalLabel, report.totalValue, 30, true);
    return column;
}

}  // namespace velbay
