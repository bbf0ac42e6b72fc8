/*
 * Relays bytes between clients and a loopback server through one Joint per connection. The link
 * owns the joints as child objects, and each joint asks the link on every chunk whether it is
 * frozen. Unplugging closes the listener and cuts the joints, while the port number is kept so
 * that plugging in can listen there again.
 */
#include "support/unpluggable_link.h"

#include <QTcpSocket>

#include <stdexcept>

namespace velbay::test {
namespace {

// One client connection joined to its own connection to the server; either end closing closes both.
// While the link is frozen, nothing passes either way: what the client sends is taken in and dropped.
class Joint : public QObject {
public:
    Joint(UnpluggableLink* link, QTcpSocket* client, const QHostAddress& host, quint16 port)
        : QObject(link), m_link(link), m_client(client), m_server(new QTcpSocket(this))
    {
        // The joint takes the socket over from the listening server, so both sockets end with the
        // joint.
        client->setParent(this);
        m_server->connectToHost(host, port);
        connect(client, &QTcpSocket::readyRead, this, [this] {
            const QByteArray sent = m_client->readAll();
            if (m_link->isFrozen()) {
                m_link->countHeld();
                return;
            }
            // Bytes that arrive before the upstream connection is made wait in the socket's
            // buffer.
            m_server->write(sent);
        });
        connect(m_server, &QTcpSocket::readyRead, this, [this] {
            const QByteArray answer = m_server->readAll();
            if (!m_link->isFrozen()) {
                m_client->write(answer);
            }
        });
        connect(client, &QTcpSocket::disconnected, this, &Joint::cut);
        connect(m_server, &QTcpSocket::disconnected, this, &Joint::cut);
        connect(m_server, &QTcpSocket::errorOccurred, this, &Joint::cut);
    }

    void cut()
    {
        // abort() can emit disconnected, which leads back here; the flag lets the first call alone
        // do the work.
        if (m_cut) {
            return;
        }
        m_cut = true;
        m_client->abort();
        m_server->abort();
        deleteLater();
    }

private:
    UnpluggableLink* m_link;
    QTcpSocket* m_client;
    QTcpSocket* m_server;
    bool m_cut = false;
};

}  // namespace

UnpluggableLink::UnpluggableLink(const QString& upstream)
{
    const qsizetype colon = upstream.lastIndexOf(QLatin1Char(':'));
    m_upstreamHost = QHostAddress(upstream.left(colon));
    m_upstreamPort = static_cast<quint16>(upstream.mid(colon + 1).toUInt());
    if (!m_upstreamHost.isLoopback() || m_upstreamPort == 0) {
        throw std::invalid_argument("UnpluggableLink forwards to a loopback HOST:PORT only");
    }
    connect(&m_server, &QTcpServer::newConnection, this, &UnpluggableLink::onConnection);
    // Port 0 lets the system pick a free one, which is read back below.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("UnpluggableLink could not listen on loopback");
    }
    m_port = m_server.serverPort();
}

QString UnpluggableLink::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void UnpluggableLink::unplug()
{
    m_frozen = false;
    m_server.close();
    // cut() deletes later, not at once, so the child list stays unchanged during this loop.
    for (QObject* child : children()) {
        if (auto* joint = dynamic_cast<Joint*>(child)) {
            joint->cut();
        }
    }
}

void UnpluggableLink::plugIn()
{
    if (!m_server.isListening() && !m_server.listen(QHostAddress::LocalHost, m_port)) {
        throw std::runtime_error("UnpluggableLink could not listen on its port again");
    }
}

void UnpluggableLink::freeze()
{
    m_frozen = true;
}

void UnpluggableLink::onConnection()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        new Joint(this, client, m_upstreamHost, m_upstreamPort);
    }
}

}  // namespace velbay::test
