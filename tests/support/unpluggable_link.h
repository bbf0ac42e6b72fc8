#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace velbay::test {

// A loopback TCP forwarder in front of a server (the emulator, the local back end) that can be unplugged:
// unplugged, it drops every open connection and refuses new ones, as when that server has stopped, while
// the server itself goes on for the other tests. Plugged in again, it listens on the same port.
//     UnpluggableLink firestore(QStringLiteral("127.0.0.1:8080"));
//     settings = CloudSettings::local(firestore.hostPort(), ...);
//     firestore.unplug();   // "connection refused" from now on
//     firestore.freeze();   // or: connections accepted, requests taken in, never answered
class UnpluggableLink : public QObject {
    Q_OBJECT
public:
    // `upstream` is "HOST:PORT".
    explicit UnpluggableLink(const QString& upstream);

    QString hostPort() const;  // "127.0.0.1:PORT", to put where the server's address was

    void unplug();
    void plugIn();
    bool isPlugged() const { return m_server.isListening(); }
    // A network that hangs: from now on every connection, open or new, is kept open and what is sent on it
    // is taken in, but nothing reaches the server and nothing comes back, until unplug(). `held()` counts
    // the requests' chunks taken in meanwhile.
    void freeze();
    bool isFrozen() const { return m_frozen; }
    int held() const { return m_held; }
    void countHeld() { ++m_held; }

private:
    void onConnection();

    QTcpServer m_server;
    QHostAddress m_upstreamHost;
    quint16 m_upstreamPort = 0;
    quint16 m_port = 0;
    bool m_frozen = false;
    int m_held = 0;
};

}  // namespace velbay::test
