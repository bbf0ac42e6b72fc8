#pragma once

// How much one printed document may hold. Anyone of the tenant may write an order, and the relays print
// what other tills wrote: a name of a million characters or ten thousand lines would take minutes and
// gigabytes to lay out and metres of paper. Beyond these bounds a document is "too long to print" and is
// never counted as printed; every real receipt, ticket and report lies far inside them.
//     if (!fitsOnPaper(ticket)) co_return PrintResult::failure(PrinterService::kTooLongToPrint);
#include "features/printer/print_content.h"

namespace velbay {

inline constexpr qsizetype kMostPrintedLines = 500;             // of any one list: lines, payments, taxes, rows
inline constexpr qsizetype kMostPrintedTextChars = 2'000;       // any one text: a name, a note, the footer
inline constexpr qsizetype kMostPrintedDocumentChars = 20'000;  // all its texts together
inline constexpr int kMostPrintedImageDots = 16'000;            // 2 m of paper at 8 dots a millimetre

bool fitsOnPaper(const ReceiptContent& receipt);
bool fitsOnPaper(const KitchenTicketContent& ticket);
bool fitsOnPaper(const ShiftReportContent& report);

}  // namespace velbay
