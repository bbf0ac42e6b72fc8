#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <functional>

namespace velbay::test {

// A loopback HTTP/1.1 proxy in front of a real server (the emulator) that plays the network's faults on
// chosen requests, so that a client's handling of them is tested against the real server:
//   - fail: the request never reaches the server; the client gets "503 Service Unavailable";
//   - hold: the request reaches the server only after a delay of real time, even when the client gave
//     up on it meanwhile (a write stuck in the network and delivered late); its answer goes back to the
//     client if the client still listens;
//   - cut: the request reaches the server and is carried out, but the proxy closes the client's connection
//     before any byte of the answer (a peer that resets a reused connection): Qt then sends the same
//     request once more on a new connection, so the server receives it twice.
// Every other request and answer passes unchanged. Each client connection gets its own connection to
// the server, so a held request delays only what follows it on the same connection.
class FaultProxy : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
    };
    using Match = std::function<bool(const Request&)>;

    // `upstream` is "http://127.0.0.1:PORT".
    explicit FaultProxy(const QString& upstream);

    QString origin() const;  // "http://127.0.0.1:PORT", to put where the upstream origin was

    // The next `times` requests that `match` selects are failed / held for `delay`.
    void failNext(Match match, int times = 1);
    void holdNext(Match match, std::chrono::milliseconds delay, int times = 1);
    void cutAfterNext(Match match, int times = 1);

    int failed() const { return m_failed; }
    int held() const { return m_held; }
    int cut() const { return m_cut; }
    // Held requests already passed on to the server.
    int delivered() const { return m_delivered; }
    // Every request seen, in order of arrival.
    const QList<Request>& requests() const { return m_requests; }

private:
    struct Rule {
        enum class Kind { fail, hold, cut };
        Match match;
        Kind kind = Kind::fail;
        std::chrono::milliseconds delay{0};
        int remaining = 0;
    };
    class Session;

    void onConnection();
    // The rule that takes `request`, counting it; nullptr when it passes unchanged.
    const Rule* take(const Request& request);

    QTcpServer m_server;
    QHostAddress m_upstreamHost;
    quint16 m_upstreamPort = 0;
    QList<Rule> m_rules;
    QList<Request> m_requests;
    int m_failed = 0;
    int m_held = 0;
    int m_cut = 0;
    int m_delivered = 0;

    friend class Session;
};

}  // namespace velbay::test
