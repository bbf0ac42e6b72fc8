#pragma once

// Readers of the "data" members of a callable function. Each refuses a member of the wrong shape with
// 400 "invalid-argument" naming it, so a handler reads its arguments in a few plain lines.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace velbay::backend::args {

// A non-empty text that can name one document (checked as a path segment).
QString documentId(const nlohmann::json& data, const char* key);
// A text; "" when absent or null.
QString optionalText(const nlohmann::json& data, const char* key);
// A whole number within the 64-bit range; a real such as 5.0 is not one.
std::int64_t wholeNumber(const nlohmann::json& data, const char* key);
// A finite number, whole or real.
double number(const nlohmann::json& data, const char* key);

}  // namespace velbay::backend::args
