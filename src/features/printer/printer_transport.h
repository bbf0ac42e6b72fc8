#pragma once

#include "features/printer/print_content.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

namespace velbay {

// Delivers one finished ESC/POS job to one printer. A transport keeps no state between jobs and never
// throws for a delivery failure: every failure is a PrintResult that is not ok, with its message.
class PrinterTransport {
public:
    virtual ~PrinterTransport() = default;

    virtual QCoro::Task<PrintResult> send(QByteArray bytes) = 0;
};

}  // namespace velbay
