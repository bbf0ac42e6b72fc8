#pragma once

// The benchmark process's own memory as Linux reports it; nothing where /proc is not there:
//     resetPeakMemory();                                   // the peak from here on
//     ... the work measured ...
//     const std::optional<double> peakKb = processStatusKb("VmHWM");
#include <QByteArray>
#include <QFile>

#include <optional>

namespace velbay::bench {

// One member of /proc/self/status in kB: "VmRSS" the resident memory now, "VmHWM" its peak since the last
// resetPeakMemory(). A key may be given with or without its colon.
inline std::optional<double> processStatusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble();
        }
    }
    return std::nullopt;
}

// Starts the peak over from the resident memory now.
inline void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

}  // namespace velbay::bench
