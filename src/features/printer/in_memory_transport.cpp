/*
 * Stores the job first, then calls handedOver if one was given, and reports success.
 */
#include "features/printer/in_memory_transport.h"

namespace velbay {

QCoro::Task<PrintResult> InMemoryTransport::send(QByteArray bytes, HandedOver handedOver)
{
    m_jobs.append(std::move(bytes));
    if (handedOver) {
        handedOver();
    }
    co_return PrintResult::success();
}

}  // namespace velbay
