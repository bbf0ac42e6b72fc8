#pragma once

// The input of a fuzz target of cloud documents, read as the store answers a document (REST JSON).
#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_codec.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velbay::fuzz {

// The document, or nothing when the input is not one the store could answer.
inline std::optional<cloud::DocumentSnapshot> documentOf(const std::uint8_t* data, std::size_t size)
{
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) {
        return std::nullopt;
    }
    try {
        return cloud::firestore::decodeDocument(json);
    } catch (const cloud::CloudError&) {
        return std::nullopt;
    }
}

}  // namespace velbay::fuzz
