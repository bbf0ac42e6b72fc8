/*
 * Turns a kitchen ticket into one text job of ESC/POS bytes. write() does all the work and both
 * public methods go through it; they differ only in what they do with a character the code page
 * lacks. The writer collects commands and text in order, so a size or alignment command holds for
 * the lines after it until another one replaces it.
 */
#include "features/printer/escpos_kitchen_builder.h"

#include "features/printer/escpos_commands.h"
#include "features/printer/printed_text.h"
#include "features/printer/printer_code_page.h"
#include "features/printer/printer_settings.h"
#include "shared/l10n/texts.h"

namespace velbay {
namespace {

// ESC ! sets width and height together, so each mode replaces the last: kDoubleHeight after
// kDoubleHeightAndWidth also returns the width to normal.
constexpr char kDoubleHeightAndWidth = 0x30;
constexpr char kDoubleHeight = 0x10;
constexpr char kNormal = 0x00;

// The order type with its table or channel, as the text rendering words it: " - " where the image has " · ".
QString typeLabel(const KitchenTicketContent& ticket, bool arabic)
{
    const QString separator = QStringLiteral(" - ");
    const QString tablePart = ticket.tableLabel ? separator + *ticket.tableLabel : QString();
    const QString channelPart =
        ticket.channelName && !ticket.channelName->isEmpty() ? separator + *ticket.channelName : QString();
    const QString type = ticket.orderType.value_or(QString());
    if (type == QStringLiteral("dine_in")) {
        return printedLabel(texts::printedDineIn, arabic) + tablePart;
    }
    if (type == QStringLiteral("takeaway")) {
        return printedLabel(texts::printedTakeaway, arabic);
    }
    if (type == QStringLiteral("delivery")) {
        return printedLabel(texts::printedDelivery, arabic) + channelPart;
    }
    // An absent or unknown type leaves the table label alone, without the separator, or an empty
    // text.
    return ticket.tableLabel.value_or(QString());
}

}  // namespace

EscPosKitchenBuilder::EscPosKitchenBuilder(int paperWidthChars)
    : m_paperWidthChars(paperWidthCharsOrDefault(paperWidthChars))
{
}

QByteArray EscPosKitchenBuilder::build(const KitchenTicketContent& ticket) const
{
    return write(ticket).bytes();
}

std::optional<QByteArray> EscPosKitchenBuilder::buildInCodePage(const KitchenTicketContent& ticket) const
{
    // The whole ticket is written before the answer is known, since even the last line may hold a
    // character that rules out the text form.
    return write(ticket).bytesInCodePage();
}

EscPosTextWriter EscPosKitchenBuilder::write(const KitchenTicketContent& ticket) const
{
    const bool arabic = isArabicDocument(ticket.locale);
    const int width = m_paperWidthChars;

    EscPosTextWriter out;
    out.command(escpos::initialise());
    out.command(escpos::codeTable(kPrinterCodeTable));
    out.command(escpos::alignCentre());
    out.command(escpos::printMode(kDoubleHeightAndWidth));
    // Double width: half as many characters to a line.
    out.line(ticket.stationName, width / 2);
    if (ticket.channelRef && !ticket.channelRef->isEmpty()) {
        out.command(escpos::printMode(kDoubleHeight));
        out.line(QStringLiteral("#") + *ticket.channelRef, width);
    }
    // Outside the if: without a channel reference the double width is still in force here, and a
    // rule as wide as the paper would take two lines.
    out.command(escpos::printMode(kNormal));
    out.rule(width);
    out.twoColumns(ticket.orderLabel, ticket.timeLabel, width);

    // With no cashier the type takes a line of its own, but only if the ticket has a type or
    // table: line() prints a blank line for an empty text.
    if (ticket.cashierName) {
        out.twoColumns(*ticket.cashierName, typeLabel(ticket, arabic), width);
    } else if (ticket.orderType || ticket.tableLabel) {
        out.line(typeLabel(ticket, arabic), width);
    }

    const struct {
        const TextPair& label;
        const std::optional<QString>& value;
    } customerLines[] = {
        {texts::printedCustomer, ticket.customerName},
        {texts::printedPhone, ticket.customerPhone},
        {texts::printedAddress, ticket.customerAddress},
    };
    for (const auto& customerLine : customerLines) {
        if (customerLine.value && !customerLine.value->isEmpty()) {
            out.line(printedLabel(customerLine.label, arabic) + QStringLiteral(": ") + *customerLine.value, width);
        }
    }

    out.rule(width);
    out.command(escpos::alignLeft());
    for (const KitchenTicketLine& line : ticket.lines) {
        out.command(escpos::printMode(kDoubleHeight));
        out.line(QString::number(line.quantity) + QStringLiteral(" x ") + line.name, width);
        out.command(escpos::printMode(kNormal));
        if (line.modifiers && !line.modifiers->isEmpty()) {
            // line() repeats the three leading blanks on wrapped lines: at a width of 48 cells
            // each piece gets 45.
            out.line(QStringLiteral("   ") + *line.modifiers, width);
        }
        if (line.notes && !line.notes->isEmpty()) {
            out.line(QStringLiteral("   ! ") + *line.notes, width);
        }
    }
    out.command(escpos::feedAndCut());
    return out;
}

}  // namespace velbay
