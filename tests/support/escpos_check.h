#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>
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

// Whether every printed row of a text job fits its paper of `paperWidthChars` character cells, each
// character counted at the width it prints in (GS ! and ESC ! widen it to two cells or more, ESC @ goes back
// to one). A printer cuts a wider row at its last cell, in the middle of a word; the failure names each
// such row with its width.
testing::AssertionResult rowsFitThePaper(const QByteArray& job, int paperWidthChars);

}  // namespace velbay::test
