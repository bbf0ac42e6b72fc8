#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>

namespace velbay::test {

// The job as the independent parser of tests/escpos-check (npos) reads it: {"error": null | text, "items":
// [...]} in the form of EscPosDecoding::toJson. Nothing when the checker is not installed here (no Node.js
// or no node_modules: scripts/install-deps installs both); tests then skip the comparison.
std::optional<nlohmann::json> decodeWithNpos(const QByteArray& job);

}  // namespace velbay::test
