#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <optional>

namespace velbay::test {

// A one-answer HTTP server on loopback for tests of our HTTP clients: it records every request and
// answers each with the status and body set, or never answers (to test deadlines).
class HttpStub : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };

    HttpStub();

    QString origin() const;  // "http://127.0.0.1:PORT"

    // The answer to every request whose path no answerPath() names.
    void answer(int status, QByteArray body, QByteArray contentType = "application/json");
    // The answer to requests whose path starts with `pathPrefix`.
    void answerPath(QByteArray pathPrefix, int status, QByteArray body);
    void neverAnswer() { m_silent = true; }

    const QList<Request>& requests() const { return m_requests; }

private:
    void onConnection();

    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType;
    bool m_silent = false;
    QMap<QByteArray, QPair<int, QByteArray>> m_byPath;
    QList<Request> m_requests;
};

}  // namespace velbay::test
