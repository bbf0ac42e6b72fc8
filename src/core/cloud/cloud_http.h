#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace velbay {
class Clock;
}

namespace velbay::cloud {

// The plain HTTP exchange under every cloud client.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// Takes a piece of an answer's body; the next piece is not read before the task it answers ends.
using BodySink = std::function<QCoro::Task<void>(QByteArray)>;

struct HttpRequest {
    QByteArray verb = "GET";
    QString url;  // already percent-encoded
    QByteArray contentType;
    QByteArray body;
    QString bearer;                // sent as "Authorization: Bearer …" when not empty
    bool sendEmptyBearer = false;  // "Authorization: Bearer " even when the token is empty
    qint64 maxBodyBytes = 0;       // above 0: a longer answer is dropped as soon as it is seen
    // When set, the body of a 2xx answer goes to it as it arrives, instead of into the answer, in pieces
    // of at most a quarter of a megabyte, and no more than that waits unread; a failure it throws aborts
    // the request and is thrown on. Other answers are read whole, as without it.
    BodySink onBodyPiece;
};

// Sends the request and waits for the whole answer, at most `deadline` (with onBodyPiece: at most
// `deadline` for the answer's start and then for each next piece). Any HTTP status is an answer.
// Throws CloudError: "deadline-exceeded" when the deadline passes, "unavailable" when no answer came
// (refused, no route, TLS, …, or a body above maxBodyBytes), "cancelled" when the network object went away
// meanwhile. A request whose deadline passes is aborted, writes included: one left running could still
// land after the caller has written something newer. Aborting cannot call back what the server already
// received, so a write whose outcome must never be in doubt carries a precondition as well. The deadline
// is measured on `clock` when one is given, else on the machine's own.
QCoro::Task<HttpAnswer> sendHttp(QNetworkAccessManager* network, HttpRequest request,
                                 std::chrono::milliseconds deadline, Clock* clock = nullptr);

}  // namespace velbay::cloud
