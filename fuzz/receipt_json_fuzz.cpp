// A receipt one till hands another in an order's bill request, and the tenders stored with a local order
// for its reprint: reading never crashes, and a receipt read is written and read back unchanged.
#include "core/repositories/order_document.h"
#include "features/printer/receipt_content_json.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velbay;
    (void)storedTenders(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    try {
        (void)receiptContentFromCloud(cloud::mapFromJson(json));
    } catch (const std::runtime_error&) {
    }
    ReceiptContent receipt;
    try {
        receipt = receiptContentFromJson(json);
    } catch (const std::runtime_error&) {
        return 0;  // a bill request the relay refuses
    }
    if (receiptContentFromJson(nlohmann::json::parse(receiptContentToJson(receipt).dump())) != receipt) {
        std::abort();
    }
    return 0;
}
