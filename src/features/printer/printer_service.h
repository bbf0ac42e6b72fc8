#pragma once

// The one way anything prints. A caller hands over a content record; the service picks the printer from
// the branch's settings as they stand at that moment (never waiting for them to load), lays the document
// out as printer text or as one image, sends it and answers how it went:
//     const PrintResult result = co_await container.read(printerServiceProvider).printReceipt(receipt);
//
//   receipt        the first enabled receipt printer, else kitchen printer, else any enabled printer;
//                  an image when the receipt is Arabic, has a logo or a text beyond the printer's code
//                  page, text otherwise
//   kitchen ticket the printer the ticket names (enabled or not: a disabled one refuses it), or the first
//                  enabled kitchen printer when no printer has that id; an image when Arabic or with a
//                  text beyond the printer's code page
//   shift report   the first enabled receipt printer only; always an image
//   test page      the device given, saved or not, enabled or not; always text
//
// A printer is reached over raw TCP when it is a network printer with a host, and through the print
// bridge when it is a USB printer with a system name and the bridge has an address. Any other printer
// cannot print: its job fails ("printer has no address", "no print bridge configured") instead of
// counting as printed, since the relays and the kitchen records trust a success to mean paper.
// A document beyond the bounds of printed_bounds.h fails as "too long to print", and one whose image could
// not be made fails too; images are drawn off the GUI thread. Delivery failures are results, never
// exceptions; calls may overlap.
//
// A receipt's logo is fetched anew for every receipt, but a receipt never waits on a network that hangs:
// it prints with the logo the last fetch of that address brought, else with whatever a fetch brings within
// kLogoWaitMs on the till's clock, else without one; the fetch goes on for the receipts after it.
#include "core/platform/platform_providers.h"
#include "core/session/tenant_config_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/printer/print_content.h"
#include "features/printer/printer_network.h"
#include "features/printer/printer_settings.h"
#include "features/printer/printer_settings_notifier.h"
#include "features/printer/printer_transport.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace velbay {

// Why `device` cannot print with `settings`, or nothing when it can. The relays count only the printers
// that can.
std::optional<QString> whyCannotPrint(const PrinterSettings& settings, const PrinterDevice& device);

class PrinterService {
public:
    static inline const QString kNoReceiptPrinter = QStringLiteral("no receipt printer configured");
    static inline const QString kPrinterNotConfigured = QStringLiteral("printer not configured");
    static inline const QString kNoAddress = QStringLiteral("printer has no address");
    static inline const QString kNoBridge = QStringLiteral("no print bridge configured");
    // Beyond the bounds of printed_bounds.h: nothing is laid out or sent.
    static inline const QString kTooLongToPrint = QStringLiteral("too long to print");
    static inline const QString kImageNotMade = QStringLiteral("the document's image could not be made");
    static inline const QString kStopped = QStringLiteral("printing stopped");

    static constexpr std::int64_t kLogoWaitMs = 500;

    struct Parts {
        QNetworkAccessManager& network;  // logos and the print bridge
        Clock& clock;
        PrinterSettingsNotifier& settings;
        TenantConfigNotifier& tenantConfig;  // the text scale
    };

    explicit PrinterService(Parts parts) : m_parts(parts) {}

    QCoro::Task<PrintResult> printReceipt(ReceiptContent receipt);
    // Strictly one ticket after another, in list order. Each result is filed under the ticket's printer
    // id (also when a fallback printer printed it); of two tickets for one id a failure of either stays.
    // `handedOver` is told the index of each ticket its printer was handed whole (see PrinterTransport).
    QCoro::Task<QMap<QString, PrintResult>> printKitchenTickets(QList<RoutedKitchenTicket> tickets,
                                                                std::function<void(qsizetype)> handedOver = {});
    QCoro::Task<PrintResult> printShiftReport(ShiftReportContent report);
    QCoro::Task<PrintResult> testDevice(PrinterDevice device);

private:
    // The loaded settings, or settings without printers while they load.
    PrinterSettings settings() const;
    // The logo at `url` for a receipt printed now (see above); a null image for none.
    QCoro::Task<QImage> logoFor(QString url);
    // Fetches the logo at `url` and keeps it for the receipts after this one.
    QCoro::Task<QImage> fetchLogo(QString url);
    QCoro::Task<PrintResult> sendTo(PrinterSettings settings, PrinterDevice device, QByteArray bytes,
                                    PrinterTransport::HandedOver handedOver = {});

    Parts m_parts;
    // The last logo each address gave.
    QHash<QString, QImage> m_logos;
    Lifetime m_lifetime;
};

inline const Provider<PrinterService> printerServiceProvider{
    "printerServiceProvider", [](Container& c) {
        return std::make_unique<PrinterService>(PrinterService::Parts{.network = c.read(printerNetworkProvider),
                                                                      .clock = c.read(clockProvider),
                                                                      .settings = c.read(printerSettingsProvider),
                                                                      .tenantConfig = c.read(tenantConfigProvider)});
    }};

}  // namespace velbay
