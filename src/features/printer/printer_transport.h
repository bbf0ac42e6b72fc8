#pragma once

#include "features/printer/print_content.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>

namespace velbay {

// Delivers one finished ESC/POS job to one printer. A transport keeps no state between jobs and never
// throws for a delivery failure: every failure is a PrintResult that is not ok, with its message.
class PrinterTransport {
public:
    // Told on the caller's thread, at most once and before the result, as soon as the printer has been
    // handed the job's last byte: from then on a stop of the till can no longer keep the job from paper,
    // even when the printer's answer is still to come (or then fails). A transport that learns it only with
    // its answer tells it with a success.
    using HandedOver = std::function<void()>;

    virtual ~PrinterTransport() = default;

    virtual QCoro::Task<PrintResult> send(QByteArray bytes, HandedOver handedOver) = 0;
    QCoro::Task<PrintResult> send(QByteArray bytes) { return send(std::move(bytes), HandedOver{}); }
};

}  // namespace velbay
