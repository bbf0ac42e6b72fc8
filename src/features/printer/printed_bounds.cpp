#include "features/printer/printed_bounds.h"

#include <initializer_list>

namespace velbay {
namespace {

bool textsFit(std::initializer_list<const QString*> texts)
{
    for (const QString* text : texts) {
        if (text->size() > kMostPrintedTextChars) {
            return false;
        }
    }
    return true;
}

bool optionalTextsFit(std::initializer_list<const std::optional<QString>*> texts)
{
    for (const std::optional<QString>* text : texts) {
        if (*text && (*text)->size() > kMostPrintedTextChars) {
            return false;
        }
    }
    return true;
}

bool countFits(qsizetype count)
{
    return count <= kMostPrintedLines;
}

bool headerFits(const ReceiptHeader& header)
{
    return textsFit({&header.businessName, &header.branchName}) &&
           optionalTextsFit({&header.address, &header.phone, &header.taxRegistrationNumber, &header.extraHeaderText});
}

}  // namespace

bool fitsOnPaper(const ReceiptContent& receipt)
{
    if (!countFits(receipt.lines.size()) || !countFits(receipt.voidedItemLabels.size()) ||
        !countFits(receipt.payments.size()) || !countFits(receipt.totals.taxLines.size())) {
        return false;
    }
    if (!headerFits(receipt.header) || !textsFit({&receipt.orderNumberLabel, &receipt.dateLabel, &receipt.locale}) ||
        !optionalTextsFit({&receipt.orderTypeLabel, &receipt.cashierName, &receipt.printedAtLabel, &receipt.footer,
                           &receipt.totals.taxLabel})) {
        return false;
    }
    for (const QString& label : receipt.voidedItemLabels) {
        if (!textsFit({&label})) {
            return false;
        }
    }
    for (const ReceiptLine& line : receipt.lines) {
        if (!textsFit({&line.name}) || !optionalTextsFit({&line.modifierSummary, &line.notes})) {
            return false;
        }
    }
    for (const ReceiptTaxLine& tax : receipt.totals.taxLines) {
        if (!textsFit({&tax.label})) {
            return false;
        }
    }
    for (const ReceiptPayment& payment : receipt.payments) {
        if (!textsFit({&payment.methodLabel})) {
            return false;
        }
    }
    return !receipt.customer || (textsFit({&receipt.customer->name}) &&
                                 optionalTextsFit({&receipt.customer->phone, &receipt.customer->address}));
}

bool fitsOnPaper(const KitchenTicketContent& ticket)
{
    if (!countFits(ticket.lines.size()) ||
        !textsFit({&ticket.stationName, &ticket.orderLabel, &ticket.timeLabel, &ticket.locale}) ||
        !optionalTextsFit({&ticket.cashierName, &ticket.orderType, &ticket.tableLabel, &ticket.channelRef,
                           &ticket.channelName, &ticket.customerName, &ticket.customerPhone,
                           &ticket.customerAddress})) {
        return false;
    }
    for (const KitchenTicketLine& line : ticket.lines) {
        if (!textsFit({&line.name}) || !optionalTextsFit({&line.modifiers, &line.notes})) {
            return false;
        }
    }
    return true;
}

bool fitsOnPaper(const ShiftReportContent& report)
{
    if (!countFits(report.rows.size()) || !headerFits(report.header) ||
        !textsFit({&report.title, &report.subtitle, &report.locale, &report.totalLabel, &report.totalValue})) {
        return false;
    }
    for (const ShiftReportRow& row : report.rows) {
        if (!textsFit({&row.label, &row.value})) {
            return false;
        }
    }
    return true;
}

}  // namespace velbay
