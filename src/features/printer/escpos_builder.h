#pragma once

// Customer receipts and the printer test page in the printer's own font (its code page,
// printer_code_page.h), for documents that are not Arabic, carry no logo and whose texts all fit the code
// page; the others are drawn as one image (EscPosRasterBuilder).
//
//     const QByteArray job = EscPosBuilder(device.paperWidthChars, config.receiptTextScale).build(receipt);
//
// A builder is made per job and only produces bytes; sending them is the transports' job. Widths are
// counted in printer cells.
#include "features/printer/escpos_text_writer.h"
#include "features/printer/print_content.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velbay {

class EscPosBuilder {
public:
    // A text scale of 1.1 or more prints in double width and height, so a line holds half the characters.
    EscPosBuilder(int paperWidthChars, double textScale);

    // A character outside the code page prints as "?".
    QByteArray build(const ReceiptContent& receipt) const;
    // Nothing when a text of the receipt has a character outside the code page.
    std::optional<QByteArray> buildInCodePage(const ReceiptContent& receipt) const;
    // The test page: the printer's name in bold, then its address ("USB <name>" or "<host>:<port>").
    QByteArray buildTest(const QString& addressText, const QString& printerName) const;

private:
    EscPosTextWriter write(const ReceiptContent& receipt) const;

    int m_paperWidthChars;
    double m_textScale;
};

}  // namespace velbay
