#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QTemporaryDir>

namespace velbay::test {

// A Firestore emulator of one test's own, for tests that take the cloud away and bring it back. It
// keeps its port across a restart, and what it held: stop() exports the documents first, start()
// imports the last export. Runs in its own process group, stopped by that group's id.
class PrivateEmulator {
public:
    PrivateEmulator();
    ~PrivateEmulator();

    // False when the emulator is not installed on this machine.
    static bool isInstalled();

    // Starts it and waits until it answers (at most 60 s); true when it does.
    bool start();
    // Exports every document, then kills the emulator at once, as a crash would.
    QCoro::Task<void> stop(QString projectId);

    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    void kill();

    QTemporaryDir m_exports;
    int m_port = 0;
    qint64 m_group = 0;
    int m_exportCount = 0;
};

}  // namespace velbay::test
