#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace velbay::testprinter {

// A stand-in for the print bridge on a loopback port:
//     GET  /health          {"lanUrl": its own URL}
//     GET  /system-printers {"printers": [{"name": "POS-80", "isDefault": true}, "Kitchen-USB"]}
//     POST /print/{id}      records the job; answers 200, or the status and body a test sets
class PrintBridgeListener : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct PrintRequest {
        QString path;                          // as sent, percent-encoding kept
        QString printerId;                     // the decoded last segment
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };

    explicit PrintBridgeListener(QObject* parent = nullptr);

    // The base URL of the listener, "http://127.0.0.1:PORT"; set once it listens.
    void setOwnUrl(const QString& url) { m_ownUrl = url; }

    // The answer to every print request from now on.
    void answerPrints(int status, QByteArray body);
    // Print requests are recorded and never answered, as by a bridge that hangs.
    void neverAnswerPrints() { m_silent = true; }

    const QList<PrintRequest>& printRequests() const { return m_requests; }

signals:
    void jobReceived(const QString& printerId, const QByteArray& bytes);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    QString m_ownUrl;
    int m_status = 200;
    QByteArray m_body = "{}";
    bool m_silent = false;
    QList<PrintRequest> m_requests;
};

}  // namespace velbay::testprinter
