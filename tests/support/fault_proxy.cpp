/*
 * Plays network faults between a client and a loopback server. onConnection() gives each client a
 * session, which cuts the incoming bytes into requests and asks take() which rule, if any,
 * applies. A failed request is answered on the spot; the others join the session's queue, which
 * send() empties towards the server from the front. Answers are relayed as raw bytes and matched
 * to requests only by counting. Rules, the request log and the counters belong to the proxy and
 * are shared by its sessions.
 */
#include "support/fault_proxy.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <stdexcept>

namespace velbay::test {

// One client connection and its own connection to the server. Requests go out whole and in order; a held
// one keeps those behind it waiting. Once the client has gone, the session lives on until its held
// requests have reached the server and been answered.
class FaultProxy::Session : public QObject {
public:
    Session(FaultProxy& proxy, QTcpSocket* client) : QObject(&proxy), m_proxy(proxy), m_client(client)
    {
        // The server owned this socket until now; as a child of the session it is destroyed
        // together with it.
        client->setParent(this);
        m_upstream = new QTcpSocket(this);
        // This returns before the connection is up. Requests written meanwhile wait in the
        // socket's write buffer.
        m_upstream->connectToHost(proxy.m_upstreamHost, proxy.m_upstreamPort);
        connect(client, &QTcpSocket::readyRead, this, [this] {
            m_buffer += m_client->readAll();
            readRequests();
        });
        connect(client, &QTcpSocket::disconnected, this, [this] {
            m_clientGone = true;
            endWhenDone();
        });
        connect(m_upstream, &QTcpSocket::readyRead, this, [this] {
            const QByteArray answer = m_upstream->readAll();
            // Both numbers count from 0. If the second request on this connection is to be cut,
            // m_cutAtAnswer is 1: the first answer sees m_answered at 0 and passes, the second
            // sees 1 and the client is aborted before anything is written to it.
            if (!m_clientGone && m_cutAtAnswer == m_answered) {
                // Set before abort(), which can run the disconnected handler at once. That handler
                // does not close the server side yet, because this answer still counts as
                // unanswered until the decrement below.
                m_clientGone = true;
                m_client->abort();
            }
            ++m_answered;
            if (!m_clientGone) {
                m_client->write(answer);
            }
            --m_unanswered;
            endWhenDone();
        });
        // The end of the server's connection is what ends a session, whichever side closed first.
        // endWhenDone() therefore only disconnects upstream and leaves the deletion to this
        // handler.
        connect(m_upstream, &QTcpSocket::disconnected, this, [this] {
            if (!m_clientGone) {
                m_client->disconnectFromHost();
            }
            deleteLater();
        });
    }

private:
    struct Outgoing {
        QByteArray bytes;
        bool waiting = false;  // held, and its delay has not passed yet
        bool cut = false;      // the client's connection ends when its answer comes
    };

    void readRequests()
    {
        // One read may bring several requests or only part of one. The loop takes out each
        // complete request and leaves an incomplete rest in m_buffer for the next read.
        for (;;) {
            const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                return;
            }
            Request request;
            const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
            // Splitting at the line feed leaves a carriage return at the end of each line, which
            // trimmed() removes. value() gives an empty array where a malformed first line has too
            // few words.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0 && lines[i].left(colon).trimmed().toLower() == "content-length") {
                    length = lines[i].mid(colon + 1).trimmed().toLongLong();
                }
            }
            // The 4 is the blank-line separator: with headerEnd at 60 and a Content-Length of 10,
            // the request takes 74 bytes. Without that header the body counts as empty.
            const qsizetype total = headerEnd + 4 + length;
            if (m_buffer.size() < total) {
                return;
            }
            request.body = m_buffer.mid(headerEnd + 4, length);
            Outgoing outgoing{m_buffer.left(total)};
            m_buffer.remove(0, total);

            const Rule* rule = m_proxy.take(request);
            if (rule != nullptr && rule->kind == Rule::Kind::fail) {
                const QByteArray body =
                    R"({"error":{"code":503,"message":"The network failed.","status":"UNAVAILABLE"}})";
                m_client->write(
                    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // Bytes already written are still sent before the socket closes. The disconnected
                // handler then lets the session end once earlier requests are answered.
                m_client->disconnectFromHost();
                return;
            }
            outgoing.cut = rule != nullptr && rule->kind == Rule::Kind::cut;
            if (rule != nullptr && rule->kind == Rule::Kind::hold) {
                outgoing.waiting = true;
                ++m_holding;
                // The request's number on this connection, which stays valid while the queue
                // moves. With 3 sent and 2 queued it is 5; if those 2 have gone out when the timer
                // fires, m_sent is 5 and the request is at position 0.
                const qsizetype index = m_sent + static_cast<qsizetype>(m_queue.size());
                // The session is the timer's context object, so a timer still running when the
                // session is deleted never touches it.
                QTimer::singleShot(rule->delay, this, [this, index] {
                    m_queue[static_cast<std::size_t>(index - m_sent)].waiting = false;
                    --m_holding;
                    ++m_proxy.m_delivered;
                    send();
                });
            }
            m_queue.push_back(std::move(outgoing));
            send();
        }
    }

    void send()
    {
        while (!m_queue.empty() && !m_queue.front().waiting) {
            // m_sent is still the number of the request about to be written. Only the first cut is
            // noted, since the client is gone after it.
            if (m_queue.front().cut && m_cutAtAnswer < 0) {
                m_cutAtAnswer = m_sent;
            }
            m_upstream->write(m_queue.front().bytes);
            m_queue.pop_front();
            ++m_sent;
            ++m_unanswered;
        }
    }

    void endWhenDone()
    {
        // m_unanswered drops once per read, so an answer that comes in two reads can take it below
        // zero; hence the comparison with <= 0.
        if (m_clientGone && m_queue.empty() && m_holding == 0 && m_unanswered <= 0) {
            m_upstream->disconnectFromHost();
        }
    }

    FaultProxy& m_proxy;
    QTcpSocket* m_client;
    QTcpSocket* m_upstream;
    QByteArray m_buffer;
    std::deque<Outgoing> m_queue;
    qsizetype m_sent = 0;  // requests written to the server so far: the index of m_queue's front
    int m_holding = 0;
    int m_unanswered = 0;
    // Answers are taken to come one read each, in order: the answer numbered m_cutAtAnswer ends the client.
    qsizetype m_answered = 0;
    qsizetype m_cutAtAnswer = -1;
    bool m_clientGone = false;
};

FaultProxy::FaultProxy(const QString& upstream)
{
    const QUrl url(upstream);
    // QHostAddress parses numeric addresses and looks up no names, so "localhost" gives a null
    // address and is refused below.
    m_upstreamHost = QHostAddress(url.host());
    m_upstreamPort = static_cast<quint16>(url.port());
    if (m_upstreamHost.isNull() || !m_upstreamHost.isLoopback() || m_upstreamPort == 0) {
        throw std::invalid_argument("FaultProxy: the server must be on loopback");
    }
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("FaultProxy: cannot listen on loopback");
    }
    connect(&m_server, &QTcpServer::newConnection, this, &FaultProxy::onConnection);
}

QString FaultProxy::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void FaultProxy::failNext(Match match, int times)
{
    m_rules.append({std::move(match), Rule::Kind::fail, std::chrono::milliseconds{0}, times});
}

void FaultProxy::holdNext(Match match, std::chrono::milliseconds delay, int times)
{
    m_rules.append({std::move(match), Rule::Kind::hold, delay, times});
}

void FaultProxy::cutAfterNext(Match match, int times)
{
    m_rules.append({std::move(match), Rule::Kind::cut, std::chrono::milliseconds{0}, times});
}

void FaultProxy::onConnection()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        new Session(*this, client);
    }
}

const FaultProxy::Rule* FaultProxy::take(const Request& request)
{
    // Logged before the rules are tried, so requests that never reach the server are in the list
    // too.
    m_requests.append(request);
    for (Rule& rule : m_rules) {
        // Rules are tried in the order they were added, and only one applies. After failNext(m)
        // and holdNext(m, delay), the first match fails and the second is held. Used-up rules stay
        // in the list with remaining at 0.
        if (rule.remaining > 0 && rule.match(request)) {
            --rule.remaining;
            switch (rule.kind) {
            case Rule::Kind::fail:
                ++m_failed;
                break;
            case Rule::Kind::hold:
                ++m_held;
                break;
            case Rule::Kind::cut:
                ++m_cut;
                break;
            }
            // This points into m_rules, so it must be used before another rule is appended.
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace velbay::test
