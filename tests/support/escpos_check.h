#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velbay::test {

// The job as the independent parser of tests/escpos-check (npos) reads it: {"error": null | text, "items":
// [...]} in the form of EscPosDecoding::toJson. Nothing when the checker is not installed here (no Node.js
// or no node_modules: scripts/install-deps installs both); tests then skip the comparison. Under CI (CI set
// to anything but empty, "false", "0", "no" or "off") a missing checker is no reason to skip: it throws, and
// the test fails.
std::optional<nlohmann::json> decodeWithNpos(const QByteArray& job);
// The same with the checker looked for in `checkerDir`.
std::optional<nlohmann::json> decodeWithNposIn(const QString& checkerDir, const QByteArray& job);

}  // namespace velbay::test
