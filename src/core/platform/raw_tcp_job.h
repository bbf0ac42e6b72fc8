#pragma once

// One job over raw TCP to a device that answers nothing (a "port 9100" printer), done with the system's
// sockets because the proof of delivery is something Qt's sockets cannot tell apart: after the last byte
// the sending side is shut, and the job counts only when the device then closes its side in order. Bytes
// in the system's buffers are not on paper, and a device that resets the connection (its buffer broke, it
// restarted) reads to Qt exactly like one that closed after taking everything.
//     const std::optional<QString> error = sendRawTcpJob(host, 9100, bytes, limits, handedOver);   // blocking
// Blocking with bounded waits: callers run it away from the GUI thread. Between the last byte and the
// device's close the job is already out of the till's hands (the system sends what it holds even if the
// till stops), so `handedOver` is told at that point, on the job's thread, before the wait for the close.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velbay {

struct RawTcpJobLimits {
    std::chrono::milliseconds connect{5'000};
    // Writing everything and waiting for the device's close, together.
    std::chrono::milliseconds write{10'000};
};

// None when every byte was written and the device then closed its side in order (whatever it sent back
// before that is read and dropped); otherwise why not: "connection timed out", "write timed out",
// "close timed out", "connection reset by the printer" or the system's message. `handedOver` (when given)
// is called once every byte was written to the socket and its sending side shut; never when the job
// failed before that.
std::optional<QString> sendRawTcpJob(const QString& host, quint16 port, const QByteArray& bytes,
                                     const RawTcpJobLimits& limits, const std::function<void()>& handedOver = {});

}  // namespace velbay
