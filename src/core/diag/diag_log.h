#pragma once

#include <QString>

#include <cstdint>

namespace velbay {

// The sign-in events of the till, one line each, in "orvane_diag.log" in the temporary folder: the one
// named by TEMP, else by TMP, else the system's. The file is its user's only. When that name is taken
// by anything but a plain file of the user's own (a link, a folder, someone else's file), the lines
// go to a new "orvane_diag-XXXXXX.log" of the user's own in the same folder for the rest of the run.
// Appends synchronously (the line is on disk when the call returns) and never fails. Callers never
// pass PINs or tokens.
void diagLog(const QString& event);

// The log file: the folder as above, then "orvane_diag.log".
QString diagLogPath();

// "2026-01-31T09:05:07.123" for local time, with three more digits when the microseconds are not zero.
QString diagTimestamp(std::int64_t microsSinceEpoch);

}  // namespace velbay
