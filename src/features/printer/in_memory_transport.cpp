#include "features/printer/in_memory_transport.h"

namespace velbay {

QCoro::Task<PrintResult> InMemoryTransport::send(QByteArray bytes)
{
    m_jobs.append(std::move(bytes));
    co_return PrintResult::success();
}

}  // namespace velbay
