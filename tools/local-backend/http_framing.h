#pragma once

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <variant>

namespace velbay::backend {

// What one connection may send. Anyone on the machine can reach the back end, so a request is read
// only as far as these allow before it is refused: no client holds the back end's memory or a
// connection for long.
struct HttpLimits {
    qsizetype headBytes = 64 * 1024;
    qsizetype bodyBytes = 1024 * 1024;              // functions, auth and everything but the admin surface
    qsizetype adminBodyBytes = 16 * 1024 * 1024;    // /emulator/…: seeds and documents written by tests
    std::chrono::milliseconds requestTime{10'000};  // from a request's first byte to its last
    std::chrono::milliseconds idleTime{60'000};     // a connection that starts no request
    // Open connections from one address and from everyone. A new connection beyond them first closes a
    // kept-alive one that waits between requests (its client opens another when it needs one); only
    // when there is none is it refused at once (503), so that one client cannot hold the memory and the
    // turns of all the others.
    int connectionsPerPeer = 128;
    int connections = 512;
};

// The head of a request, once all of it has arrived.
struct HttpHead {
    QByteArray method;                      // "GET", "POST", ...
    QByteArray target;                      // "/path?query", as sent
    QHash<QByteArray, QByteArray> headers;  // names in lower case; a repeated header keeps its last value
    qsizetype headLength = 0;               // bytes up to and including the empty line
    qsizetype contentLength = 0;            // the body's bytes, which follow the head
    bool expectsContinue = false;           // "Expect: 100-continue": the client waits for a go-ahead
    bool keepAlive = true;
};

// The answer to a request that is not read any further; the connection closes after it.
struct HttpRefusal {
    int status = 400;
    QByteArray message;
};

struct HttpNeedMore {};

// Reads the head at the start of `received`: HttpNeedMore while it is incomplete, the head when it is
// whole and acceptable, else the refusal. Bodies come only with a Content-Length, within the limit of
// the path; a Transfer-Encoding is refused (501), as are heads over the limit (431), malformed heads
// (400), versions other than HTTP/1.0 and 1.1 (505) and expectations other than 100-continue (417).
std::variant<HttpNeedMore, HttpHead, HttpRefusal> readHttpHead(const QByteArray& received, const HttpLimits& limits);

// A whole response. `withBody` false (HEAD) sends the length without the body.
QByteArray httpResponse(int status, const QByteArray& contentType, const QByteArray& body, bool withBody,
                        bool keepAlive);

}  // namespace velbay::backend
