#pragma once

// Documents printed as one image: every Arabic receipt or kitchen ticket, every receipt with a logo, every
// receipt or ticket with a text beyond the printer's code page, and every shift report. The document is laid out as a
// column of elements (RasterColumn), drawn into a white image, turned into 1-bit dots and framed as one ESC/POS job:
//     receipt:                ESC @, ESC p (only with openCashDrawer), ESC a 1, GS v 0 …, LF LF LF, GS V B 0
//     kitchen ticket, report: ESC @, ESC a 1, GS v 0 …, LF LF LF, GS V B 0
// When the image cannot be made (taller than kMostPrintedImageDots, or no memory for it) the job is empty:
// there is nothing to print. Building takes a while for a long document: callers do it off the GUI thread.
//
//     const QByteArray job = co_await EscPosRasterBuilder(device.paperWidthChars, scale, network).build(receipt);
//
// Only a receipt awaits anything (its logo); kitchen tickets and reports are built at once. Build a receipt
// from a builder that outlives the await, or from a temporary in the awaiting statement: the build keeps
// copies of what it needs.
#include "features/printer/print_content.h"
#include "features/printer/raster_column.h"
#include "features/printer/receipt_logo.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QPointer>

namespace velbay {

class EscPosRasterBuilder {
public:
    // The text scale is the tenant's for receipts and 1 for kitchen tickets and shift reports. `network`
    // fetches http/https logos; without it only "data:" logos load.
    EscPosRasterBuilder(int paperWidthChars, double textScale, QNetworkAccessManager* network = nullptr,
                        std::chrono::milliseconds logoDeadline = kLogoDeadline);

    QCoro::Task<QByteArray> build(ReceiptContent receipt) const;
    QByteArray buildKitchen(const KitchenTicketContent& ticket) const;
    QByteArray buildShiftReport(const ShiftReportContent& report) const;

    // The stages, for the benchmark and the tests of pictures: the laid-out documents, and a receipt's job
    // from its (already loaded, possibly null) logo.
    RasterColumn receiptColumn(const ReceiptContent& receipt, bool withLogo) const;
    RasterColumn kitchenColumn(const KitchenTicketContent& ticket) const;
    RasterColumn shiftReportColumn(const ShiftReportContent& report) const;
    QByteArray receiptJob(const ReceiptContent& receipt, const QImage& logo) const;

private:
    int m_paperWidthChars;
    double m_textScale;
    QPointer<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_logoDeadline;
};

}  // namespace velbay
