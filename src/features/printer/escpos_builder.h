#pragma once

// Customer receipts and the printer test page in the printer's own font (code table 0), for documents
// that are not Arabic and carry no logo; those are drawn as one image (EscPosRasterBuilder).
//
//     const QByteArray job = EscPosBuilder(device.paperWidthChars, config.receiptTextScale).build(receipt);
//
// A builder is made per job and only produces bytes; sending them is the transports' job. Widths are
// counted in characters of the text (UTF-16 units), not in bytes.
#include "features/printer/print_content.h"

#include <QByteArray>
#include <QString>

namespace velbay {

class EscPosBuilder {
public:
    // A text scale of 1.1 or more prints in double width and height, so a line holds half the characters.
    EscPosBuilder(int paperWidthChars, double textScale);

    QByteArray build(const ReceiptContent& receipt) const;
    // The test page: the printer's name in bold, then its address ("USB <name>" or "<host>:<port>").
    QByteArray buildTest(const QString& addressText, const QString& printerName) const;

private:
    int m_paperWidthChars;
    double m_textScale;
};

}  // namespace velbay
