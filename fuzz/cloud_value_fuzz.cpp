// Cloud values and documents as the store answers them (REST JSON): reading never crashes, never takes
// more than the store's nesting, and what is read writes back to the same form.
#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_codec.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace velbay::cloud;

std::string canonical(const Value& value)
{
    return firestore::encodeValue(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void checkValue(const nlohmann::json& json)
{
    Value value;
    try {
        value = firestore::decodeValue(json);
    } catch (const CloudError&) {
        return;  // refused, as the store never sends it
    }
    std::string written;
    try {
        written = canonical(value);
    } catch (const CloudError&) {
        return;  // a timestamp the store cannot hold is refused before sending
    }
    // Read back, the written form reads the same and writes the same again.
    if (canonical(firestore::decodeValue(nlohmann::json::parse(written))) != written) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    checkValue(json);
    try {
        firestore::decodeFields(json);
    } catch (const CloudError&) {
    }
    try {
        firestore::decodeDocument(json);
    } catch (const CloudError&) {
    }
    firestore::errorFromAnswer(400, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
