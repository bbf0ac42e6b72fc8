/*
 * Lays out a receipt, or a short test page, as ESC/POS commands and text lines in an
 * EscPosTextWriter. Both receipt outputs go through write(), so they share one layout and differ
 * only in how the writer hands over its bytes. Amounts are printed as the receipt gives them;
 * nothing is added up or checked here. Printer modes such as bold and alignment stay on until
 * changed, so the order of the commands is part of the layout.
 */
#include "features/printer/escpos_builder.h"

#include "features/printer/escpos_commands.h"
#include "features/printer/printed_text.h"
#include "features/printer/printer_code_page.h"
#include "features/printer/printer_settings.h"
#include "shared/l10n/texts.h"

namespace velbay {
namespace {

// Scales below 1.1 print at normal size; there is no step between normal and large.
bool isLarge(double textScale)
{
    return textScale >= 1.1;
}

}  // namespace

EscPosBuilder::EscPosBuilder(int paperWidthChars, double textScale)
    : m_paperWidthChars(paperWidthCharsOrDefault(paperWidthChars)), m_textScale(textScale)
{
}

QByteArray EscPosBuilder::build(const ReceiptContent& receipt) const
{
    return write(receipt).bytes();
}

// Whether there is a result is decided by the writer, from the same content that build() would
// send.
std::optional<QByteArray> EscPosBuilder::buildInCodePage(const ReceiptContent& receipt) const
{
    return write(receipt).bytesInCodePage();
}

EscPosTextWriter EscPosBuilder::write(const ReceiptContent& receipt) const
{
    // The receipt's locale picks the language of the labels and the money format. Texts already in
    // the receipt, such as the order number label and the payment method, are printed as they
    // stand.
    const bool arabic = isArabicDocument(receipt.locale);
    const auto label = [arabic](const TextPair& pair) { return printedLabel(pair, arabic); };
    const auto money = [arabic](Piastres amount) { return printedMoney(amount, arabic); };
    // Double-width characters halve the line.
    const int width = m_paperWidthChars / (isLarge(m_textScale) ? 2 : 1);

    EscPosTextWriter out;
    const auto row = [&out, width](const QString& left, const QString& right) { out.twoColumns(left, right, width); };
    // Initialising clears the modes an earlier job left behind, so it must precede the code table
    // and the character size, which it would otherwise reset.
    out.command(escpos::initialise());
    out.command(escpos::codeTable(kPrinterCodeTable));
    out.command(escpos::characterSize(isLarge(m_textScale)));
    if (receipt.openCashDrawer) {
        out.command(escpos::cashDrawerKick());
    }

    const ReceiptHeader& header = receipt.header;
    out.command(escpos::alignCentre());
    out.command(escpos::bold(true));
    out.line(header.businessName, width);
    out.command(escpos::bold(false));
    out.line(header.branchName, width);
    if (header.address) {
        out.line(*header.address, width);
    }
    if (header.phone) {
        out.line(*header.phone, width);
    }
    // Needs both the setting and a number; an enabled setting without a number prints no empty
    // label.
    if (receipt.showTaxNumber && header.taxRegistrationNumber) {
        out.line(label(texts::printedTaxNumber) + *header.taxRegistrationNumber, width);
    }
    if (header.extraHeaderText) {
        out.line(*header.extraHeaderText, width);
    }

    out.rule(width);
    out.command(escpos::alignLeft());
    row(receipt.orderNumberLabel, receipt.dateLabel);
    out.rule(width);

    for (const ReceiptLine& line : receipt.lines) {
        // " x ", as every text document has always printed it.
        row(QString::number(line.quantity) + QStringLiteral(" x ") + line.name, money(line.lineTotalPiastres));
        // Indented by two spaces to show that the modifiers belong to the item above.
        if (line.modifierSummary) {
            out.line(QStringLiteral("  ") + *line.modifierSummary, width);
        }
    }

    const ReceiptTotals& totals = receipt.totals;
    out.rule(width);
    row(label(texts::printedSubtotal), money(totals.subtotalPiastres));
    // The discount is held as a positive amount and the minus sign is added here. Like the other
    // optional totals, it gets no row at zero, while the subtotal and the total are printed
    // regardless.
    if (totals.discountPiastres > 0) {
        row(label(texts::printedTextDiscount), QStringLiteral("- ") + money(totals.discountPiastres));
    }
    if (totals.serviceChargePiastres > 0) {
        row(label(texts::printedTextService), money(totals.serviceChargePiastres));
    }
    // The receipt's own tax label takes the place of the standard one. Hiding this row leaves the
    // total unchanged, since that comes ready-made.
    if (receipt.showVatLine && totals.taxPiastres > 0) {
        row(totals.taxLabel.value_or(label(texts::printedTax)), money(totals.taxPiastres));
    }
    if (totals.tipPiastres > 0) {
        row(label(texts::printedTip), money(totals.tipPiastres));
    }
    if (totals.deliveryFeePiastres > 0) {
        row(label(texts::printedDeliveryFee), money(totals.deliveryFeePiastres));
    }

    out.rule(width);
    out.command(escpos::bold(true));
    row(label(texts::printedTextTotal), money(totals.totalPiastres));
    out.command(escpos::bold(false));

    // A split bill gives one row per payment, each followed by its own change when that is at
    // least one piastre.
    for (const ReceiptPayment& payment : receipt.payments) {
        row(payment.methodLabel, money(payment.amountPiastres));
        if (payment.changePiastres >= 1) {
            row(label(texts::printedTextChange), money(payment.changePiastres));
        }
    }

    if (receipt.customer && receipt.showCustomerBlock) {
        const ReceiptCustomer& customer = *receipt.customer;
        out.rule(width);
        row(label(texts::printedCustomer), customer.name);
        if (customer.phone) {
            row(label(texts::printedPhone), *customer.phone);
        }
        // An empty address counts as none. The points below are tested only for presence, so zero
        // points earned still print as "+0".
        if (customer.address && !customer.address->isEmpty()) {
            row(label(texts::printedAddress), *customer.address);
        }
        if (customer.pointsEarned) {
            row(label(texts::printedPointsEarned), QStringLiteral("+") + QString::number(*customer.pointsEarned));
        }
        if (customer.pointsBalance) {
            row(label(texts::printedPointsBalance), QString::number(*customer.pointsBalance));
        }
    }

    if (receipt.footer) {
        out.rule(width);
        out.command(escpos::alignCentre());
        out.line(*receipt.footer, width);
    }
    // Stays last, so that the footer is on the paper before the cut.
    out.command(escpos::feedAndCut());
    return out;
}

// Sets no character size, so the full paper width applies whatever the text scale is.
QByteArray EscPosBuilder::buildTest(const QString& addressText, const QString& printerName) const
{
    EscPosTextWriter out;
    out.command(escpos::initialise());
    out.command(escpos::codeTable(kPrinterCodeTable));
    out.command(escpos::alignCentre());
    out.command(escpos::bold(true));
    out.line(printerName, m_paperWidthChars);
    out.command(escpos::bold(false));
    out.line(addressText, m_paperWidthChars);
    out.command(escpos::feedAndCut());
    return out.bytes();
}

}  // namespace velbay
