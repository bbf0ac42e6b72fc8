// A branch's printer settings as the cloud or the device's cached copy holds them: reading never
// crashes, and what is read is written and read back unchanged.
#include "features/printer/printer_settings.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using velbay::PrinterSettings;
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    PrinterSettings settings;
    try {
        settings = PrinterSettings::fromJson(json);
    } catch (const std::runtime_error&) {
        return 0;  // not settings at all: the till keeps its cached copy
    }
    if (PrinterSettings::fromJson(nlohmann::json::parse(settings.toJson().dump())) != settings) {
        std::abort();
    }
    return 0;
}
