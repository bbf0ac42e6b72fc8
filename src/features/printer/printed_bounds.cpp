/*
 * Adds up the sizes of the texts a receipt, a kitchen ticket or a shift report would print and
 * refuses the document once a bound is passed. Each fitsOnPaper starts a fresh TextBudget and
 * sends header, labels and list entries through it, so one running total spans the whole document.
 * List lengths are tested before a list is walked, which keeps every loop to at most 500 rounds.
 * Sizes are UTF-16 units, as QString counts them.
 */
#include "features/printer/printed_bounds.h"

#include <initializer_list>

namespace velbay {
namespace {

// The texts of one document against the bound of each text and of all of them together.
class TextBudget {
public:
    // Both bounds are inclusive: ten texts of 2,000 units reach 20,000 and pass, and one more unit
    // fails. A refused text stays in the total, so the budget is of no use after the first false
    // and callers must stop there.
    bool take(std::initializer_list<const QString*> texts)
    {
        for (const QString* text : texts) {
            m_total += text->size();
            if (text->size() > kMostPrintedTextChars || m_total > kMostPrintedDocumentChars) {
                return false;
            }
        }
        return true;
    }

    // A braced list holds one pointer type, so plain and optional texts go in separate calls, and
    // the type picks the overload.
    bool take(std::initializer_list<const std::optional<QString>*> texts)
    {
        for (const std::optional<QString>* text : texts) {
            // An absent text costs nothing. The inner call passes a QString pointer, so it lands
            // in the other overload and does not recurse.
            if (*text && !take({&**text})) {
                return false;
            }
        }
        return true;
    }

    bool takeHeader(const ReceiptHeader& header)
    {
        return take({&header.businessName, &header.branchName}) &&
               take({&header.address, &header.phone, &header.taxRegistrationNumber, &header.extraHeaderText});
    }

private:
    qsizetype m_total = 0;
};

bool countFits(qsizetype count)
{
    return count <= kMostPrintedLines;
}

}  // namespace

bool fitsOnPaper(const ReceiptContent& receipt)
{
    if (!countFits(receipt.lines.size()) || !countFits(receipt.voidedItemLabels.size()) ||
        !countFits(receipt.payments.size()) || !countFits(receipt.totals.taxLines.size())) {
        return false;
    }
    TextBudget budget;
    if (!budget.takeHeader(receipt.header) ||
        !budget.take({&receipt.orderNumberLabel, &receipt.dateLabel, &receipt.locale}) ||
        !budget.take({&receipt.orderTypeLabel, &receipt.cashierName, &receipt.printedAtLabel, &receipt.footer,
                      &receipt.totals.taxLabel})) {
        return false;
    }
    for (const QString& label : receipt.voidedItemLabels) {
        if (!budget.take({&label})) {
            return false;
        }
    }
    for (const ReceiptLine& line : receipt.lines) {
        if (!budget.take({&line.name}) || !budget.take({&line.modifierSummary, &line.notes})) {
            return false;
        }
    }
    for (const ReceiptTaxLine& tax : receipt.totals.taxLines) {
        if (!budget.take({&tax.label})) {
            return false;
        }
    }
    for (const ReceiptPayment& payment : receipt.payments) {
        if (!budget.take({&payment.methodLabel})) {
            return false;
        }
    }
    // Without a customer the answer rests on the texts already taken; with one, the name and
    // contact texts still have to fit into what is left.
    return !receipt.customer || (budget.take({&receipt.customer->name}) &&
                                 budget.take({&receipt.customer->phone, &receipt.customer->address}));
}

bool fitsOnPaper(const KitchenTicketContent& ticket)
{
    TextBudget budget;
    // The count stands first because || stops at the first true operand: an overlong ticket is
    // refused before any text is measured.
    if (!countFits(ticket.lines.size()) ||
        !budget.take({&ticket.stationName, &ticket.orderLabel, &ticket.timeLabel, &ticket.locale}) ||
        !budget.take({&ticket.cashierName, &ticket.orderType, &ticket.tableLabel, &ticket.channelRef,
                      &ticket.channelName, &ticket.customerName, &ticket.customerPhone, &ticket.customerAddress})) {
        return false;
    }
    for (const KitchenTicketLine& line : ticket.lines) {
        if (!budget.take({&line.name}) || !budget.take({&line.modifiers, &line.notes})) {
            return false;
        }
    }
    return true;
}

bool fitsOnPaper(const ShiftReportContent& report)
{
    TextBudget budget;
    if (!countFits(report.rows.size()) || !budget.takeHeader(report.header) ||
        !budget.take({&report.title, &report.subtitle, &report.locale, &report.totalLabel, &report.totalValue})) {
        return false;
    }
    for (const ShiftReportRow& row : report.rows) {
        if (!budget.take({&row.label, &row.value})) {
            return false;
        }
    }
    return true;
}

}  // namespace velbay
