// Request heads as anyone on the machine may send them to the local back end: reading one never
// crashes, and an accepted head stays within the limits and is read the same however it arrives.
#include "local-backend/http_framing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velbay::backend;
    HttpLimits limits;
    limits.headBytes = 4096;
    limits.bodyBytes = 1000;
    limits.adminBodyBytes = 2000;
    const QByteArray received(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto whole = readHttpHead(received, limits);
    const auto* head = std::get_if<HttpHead>(&whole);
    if (head == nullptr) {
        return 0;
    }
    if (head->headLength > received.size() || head->headLength > limits.headBytes || head->contentLength < 0 ||
        head->contentLength > limits.adminBodyBytes || !head->target.startsWith('/')) {
        std::abort();
    }
    // Any shorter part of the head is not yet a head.
    const auto part = readHttpHead(received.left(head->headLength - 1), limits);
    if (std::holds_alternative<HttpHead>(part)) {
        std::abort();
    }
    return 0;
}
