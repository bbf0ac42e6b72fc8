/*
 * Takes a document from its content record to a printer. Each job reads a copy of the settings,
 * and the receipt, kitchen and shift report jobs pick a device from it, check the bounds and lay
 * the content out as bytes, as code page text where that is possible or as an image drawn on a
 * pool thread. All jobs end in sendTo(), which makes a new transport for each. The service may be
 * destroyed while a job is suspended, so the coroutines that use members after an await hold a
 * Guard on m_lifetime and test it first.
 */
#include "features/printer/printer_service.h"

#include "core/state/first_within.h"
#include "features/printer/bridge_http_transport.h"
#include "features/printer/escpos_builder.h"
#include "features/printer/escpos_kitchen_builder.h"
#include "features/printer/escpos_raster_builder.h"
#include "features/printer/printed_bounds.h"
#include "features/printer/tcp_printer_transport.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace velbay {
namespace {

bool isArabic(const QString& locale)
{
    return locale == QStringLiteral("ar");
}

QString testPageAddress(const PrinterDevice& device)
{
    if (device.connection == PrinterConnection::Usb) {
        return QStringLiteral("USB ") + device.usbName;
    }
    return device.host + QLatin1Char(':') + QString::number(device.port);
}

}  // namespace

std::optional<QString> whyCannotPrint(const PrinterSettings& settings, const PrinterDevice& device)
{
    // The address is judged before the bridge, so a USB printer lacking both reports kNoAddress. A
    // network printer never needs the bridge.
    if (!device.isAddressable()) {
        return PrinterService::kNoAddress;
    }
    if (device.connection == PrinterConnection::Usb && settings.bridgeBaseUrl.trimmed().isEmpty()) {
        return PrinterService::kNoBridge;
    }
    return std::nullopt;
}

QCoro::Task<QImage> PrinterService::fetchLogo(QString url)
{
    const Guard alive(&m_lifetime);
    auto loading = tryLoadLogo(url, &m_parts.network);
    QImage logo = co_await std::move(loading);
    // A fetch that brings no image leaves the logo kept from an earlier one in place. The Guard is
    // tested first because m_logos goes with the service.
    if (alive && !logo.isNull()) {
        m_logos.insert(url, logo);
    }
    co_return logo;
}

QCoro::Task<QImage> PrinterService::logoFor(QString url)
{
    const QImage kept = m_logos.value(url);
    // A QCoro task starts running when it is called and is not cancelled when its handle is
    // dropped, so the fetch is under way whichever way this function returns.
    auto fetching = fetchLogo(url);
    if (!kept.isNull()) {
        co_return kept;  // the fetch runs on for the next receipt
    }
    auto waiting = firstWithin(m_parts.clock, kLogoWaitMs, std::move(fetching));
    // Nothing here means the wait ran out; like a failed fetch it becomes a null image, and the
    // receipt prints without a logo.
    const std::optional<QImage> fetched = co_await std::move(waiting);
    co_return fetched.value_or(QImage());
}

PrinterSettings PrinterService::settings() const
{
    if (auto loaded = m_parts.settings.current()) {
        return *std::move(loaded);
    }
    return PrinterSettings{};
}

QCoro::Task<PrintResult> PrinterService::printReceipt(ReceiptContent receipt)
{
    // A copy, so the device and the bridge address used at the end come from the same state even
    // when the settings change while the job is suspended.
    const PrinterSettings current = settings();
    std::optional<PrinterDevice> device = current.firstEnabledByRole(PrinterRole::Receipt);
    if (!device) {
        device = current.firstEnabledByRole(PrinterRole::Kitchen);
    }
    if (!device) {
        // The role no longer counts here, so a label printer can be given the receipt.
        device = current.firstEnabled();
    }
    if (!device) {
        co_return PrintResult::failure(kNoReceiptPrinter);
    }
    if (!fitsOnPaper(receipt)) {
        co_return PrintResult::failure(kTooLongToPrint);
    }
    const Guard alive(&m_lifetime);
    // Read before the first await and handed to the worker by value, so the drawing thread never
    // touches the service.
    const double textScale = m_parts.tenantConfig.value().textScale;
    QByteArray bytes;
    std::optional<QByteArray> text;
    const bool withLogo = receipt.logoUrl && !receipt.logoUrl->isEmpty();
    if (!isArabic(receipt.locale) && !withLogo) {
        // A name or note beyond the printer's code page (Arabic on an English receipt) prints as an image.
        text = EscPosBuilder(device->paperWidthChars, textScale).buildInCodePage(receipt);
    }
    if (text) {
        bytes = *std::move(text);
    } else {
        QImage logo;
        if (withLogo) {
            auto loading = logoFor(*receipt.logoUrl);
            logo = co_await std::move(loading);
            // sendTo() reads m_parts, so the job must end here once the service is gone.
            if (!alive) {
                co_return PrintResult::failure(kStopped);
            }
        }
        // The worker owns its receipt; after this line the local one is moved from and must not be
        // read. That is why the logo is loaded first.
        QFuture<QByteArray> drawing =
            QtConcurrent::run([width = device->paperWidthChars, textScale, receipt = std::move(receipt), logo] {
                return EscPosRasterBuilder(width, textScale).receiptJob(receipt, logo);
            });
        bytes = co_await drawing;
        if (!alive) {
            co_return PrintResult::failure(kStopped);
        }
    }
    auto sending = sendTo(current, *device, std::move(bytes));
    co_return co_await std::move(sending);
}

QCoro::Task<QMap<QString, PrintResult>> PrinterService::printKitchenTickets(QList<RoutedKitchenTicket> tickets,
                                                                            std::function<void(qsizetype)> handedOver)
{
    const Guard alive(&m_lifetime);
    QMap<QString, PrintResult> results;
    // One copy serves the whole list, so tickets with the same printer id resolve to the same
    // device even if the settings are edited between them.
    const PrinterSettings current = settings();
    for (qsizetype index = 0; index < tickets.size(); ++index) {
        const RoutedKitchenTicket& ticket = tickets.at(index);
        std::optional<PrinterDevice> device = current.deviceById(ticket.printerId);
        // Only an unknown id falls back to another printer; a known but disabled one is refused
        // below.
        if (!device) {
            device = current.firstEnabledByRole(PrinterRole::Kitchen);
        }
        if (!device || !device->enabled) {
            // This can replace only an equal failure, as earlier tickets with this id met the same
            // device or none.
            results.insert(ticket.printerId, PrintResult::failure(kPrinterNotConfigured));
            continue;
        }
        // Stands as the result when the content is out of bounds; otherwise the answer of sendTo()
        // replaces it.
        PrintResult sent = PrintResult::failure(kTooLongToPrint);
        if (fitsOnPaper(ticket.content)) {
            std::optional<QByteArray> bytes;
            if (!isArabic(ticket.content.locale)) {
                bytes = EscPosKitchenBuilder(device->paperWidthChars).buildInCodePage(ticket.content);
            }
            if (!bytes) {
                // Arabic, or a name or note beyond the printer's code page: one image, drawn off the GUI thread.
                QFuture<QByteArray> drawing =
                    QtConcurrent::run([width = device->paperWidthChars, content = ticket.content] {
                        return EscPosRasterBuilder(width, 1.0).buildKitchen(content);
                    });
                bytes = co_await drawing;
                // The ticket in hand is not filed, so a caller can find no entry for a printer
                // whose tickets were not finished.
                if (!alive) {
                    co_return results;
                }
            }
            PrinterTransport::HandedOver ticketHandedOver;
            // An empty callback stays empty instead of being wrapped in a lambda that would throw
            // when called. The reference capture holds because handedOver lives in this
            // coroutine's frame until the send below has ended.
            if (handedOver) {
                ticketHandedOver = [&handedOver, index] { handedOver(index); };
            }
            auto sending = sendTo(current, *device, *std::move(bytes), ticketHandedOver);
            sent = co_await std::move(sending);
            if (!alive) {
                co_return results;
            }
        }
        // A printer that lost one of its tickets has failed, whatever its later tickets did: the kitchen
        // send must not mark that ticket's items printed.
        if (const auto earlier = results.constFind(ticket.printerId); earlier == results.cend() || earlier->ok) {
            // Reached for the first ticket of an id, or while its earlier ones succeeded: the
            // outcomes ok, failed, ok leave the failure of the second ticket.
            results.insert(ticket.printerId, sent);
        }
    }
    co_return results;
}

QCoro::Task<PrintResult> PrinterService::printShiftReport(ShiftReportContent report)
{
    const PrinterSettings current = settings();
    const std::optional<PrinterDevice> device = current.firstEnabledByRole(PrinterRole::Receipt);
    if (!device) {
        co_return PrintResult::failure(kNoReceiptPrinter);
    }
    if (!fitsOnPaper(report)) {
        co_return PrintResult::failure(kTooLongToPrint);
    }
    const Guard alive(&m_lifetime);
    // The tenant's text scale is applied to receipts only; the report is drawn at 1.0.
    QFuture<QByteArray> drawing = QtConcurrent::run([width = device->paperWidthChars, report = std::move(report)] {
        return EscPosRasterBuilder(width, 1.0).buildShiftReport(report);
    });
    const QByteArray bytes = co_await drawing;
    if (!alive) {
        co_return PrintResult::failure(kStopped);
    }
    co_return co_await sendTo(current, *device, bytes);
}

QCoro::Task<PrintResult> PrinterService::testDevice(PrinterDevice device)
{
    // The page is laid out before the device is checked; a missing address or bridge is reported
    // by sendTo().
    const QByteArray bytes = EscPosBuilder(device.paperWidthChars, 1.0).buildTest(testPageAddress(device), device.name);
    co_return co_await sendTo(settings(), device, bytes);
}

// The parameters are values because the coroutine outlives the expressions that made them, such as
// the temporary settings() of testDevice().
QCoro::Task<PrintResult> PrinterService::sendTo(PrinterSettings settings, PrinterDevice device, QByteArray bytes,
                                                PrinterTransport::HandedOver handedOver)
{
    if (const std::optional<QString> reason = whyCannotPrint(settings, device)) {
        co_return PrintResult::failure(*reason);
    }
    // Empty bytes stand for a drawing that failed. They must not reach a transport, where a job
    // without content could pass for a printed one.
    if (bytes.isEmpty()) {
        co_return PrintResult::failure(kImageNotMade);
    }
    std::unique_ptr<PrinterTransport> transport;
    if (device.connection == PrinterConnection::Network) {
        transport = std::make_unique<TcpPrinterTransport>(device.host.trimmed(), device.port);
    } else {
        transport = std::make_unique<BridgeHttpTransport>(
            &m_parts.network,
            BridgeHttpTransport::Target{settings.bridgeBaseUrl, device.id, device.host, device.port, device.usbName});
    }
    // The transport belongs to this frame and so stays alive until its send has finished.
    co_return co_await transport->send(std::move(bytes), std::move(handedOver));
}

}  // namespace velbay
