#pragma once

// What the receipt screen's buttons do with a stored order, without a window: print it again on the
// receipt printer, or put a link that shares its text through the messaging service on the clipboard.
// Each reads the order afresh and answers one outcome; the screen picks the words:
//     const ReceiptPrintOutcome printed = co_await actions.print(orderId, payments);
//     const ReceiptShareOutcome shared = co_await actions.share(orderId);
// The logo of the on-screen receipt is loaded here too, as the printer loads it.
#include "core/cloud/cloud_providers.h"
#include "core/cloud/cloud_settings.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/order_document.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/printer/printer_network.h"
#include "features/printer/printer_service.h"
#include "features/receipt/stored_receipt.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>

#include <optional>

namespace velbay {

struct ReceiptPrintOutcome {
    enum class Kind {
        printed,
        printFailed,  // the printer's answer in `message` when it gave one
        readFailed,   // the order, its items or what the receipt names could not be read: nothing printed
    };
    Kind kind = Kind::readFailed;
    std::optional<QString> message = std::nullopt;
};

struct ReceiptShareOutcome {
    enum class Kind {
        copied,        // `link` is on the clipboard
        unusableLink,  // the deployment's share address is not one to hand out: nothing copied
        readFailed,    // nothing copied
    };
    Kind kind = Kind::readFailed;
    QString link{};
};

class ReceiptActions {
public:
    struct Parts {
        StoredReceiptParts receipt;
        PrinterService& printer;
        Clipboard& clipboard;
        const cloud::CloudSettings& cloudSettings;
        QNetworkAccessManager& network;

        static Parts of(Container& c);
    };

    explicit ReceiptActions(Parts parts) : m_parts(parts) {}
    ReceiptActions(const ReceiptActions&) = delete;
    ReceiptActions& operator=(const ReceiptActions&) = delete;

    // The customer receipt of the stored order as its sale printed it, with `payments` as its tenders (the
    // order's stored ones when none are given, as from the history), without opening the drawer; the order
    // number unless the branch hides it.
    QCoro::Task<ReceiptPrintOutcome> print(QString orderId, QList<PaymentInput> payments);
    // The order's text as a share link, on the clipboard.
    QCoro::Task<ReceiptShareOutcome> share(QString orderId);
    // The logo at `url`, or a null image when it cannot be had (see tryLoadLogo).
    QCoro::Task<QImage> logo(QString url);

private:
    Parts m_parts;
    Lifetime m_lifetime;  // ends with the container: an action that finishes later touches nothing
};

inline const Provider<ReceiptActions> receiptActionsProvider{
    "receiptActionsProvider",
    [](Container& c) { return std::make_unique<ReceiptActions>(ReceiptActions::Parts::of(c)); }};

}  // namespace velbay
