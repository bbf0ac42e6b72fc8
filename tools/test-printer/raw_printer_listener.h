#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

namespace velbay::testprinter {

// A network printer on a loopback port: every connection is one job, taken whole when the sender closes.
class RawPrinterListener : public QTcpServer {
    Q_OBJECT
public:
    enum class Mode {
        Record,       // reads every job
        NeverRead,    // accepts connections and reads nothing, like a printer whose buffer is full
        ResetMidJob,  // reads kResetAfterBytes of a job, then resets the connection and records nothing
    };
    static constexpr qint64 kResetAfterBytes = 2'000;

    explicit RawPrinterListener(Mode mode = Mode::Record, QObject* parent = nullptr);

signals:
    void jobReceived(quint16 port, const QByteArray& bytes);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Mode m_mode;
};

}  // namespace velbay::testprinter
