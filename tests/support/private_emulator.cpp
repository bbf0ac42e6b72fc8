/*
 * Runs a Firestore emulator as a detached process group on a port chosen once per object. stop()
 * exports into a new numbered folder and then kills the group; the next start() looks for the
 * export with that number and imports it. The destructor kills without exporting. The exports and
 * the log share one temporary directory that goes with the object.
 */
#include "support/private_emulator.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

namespace velbay::test {
namespace {

const QString kLauncher =
    QStringLiteral("/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator");

int freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port; the probe gives it up on return, so that the
    // emulator can bind it.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool answers(const QString& hostPort)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://%1/").arg(hostPort))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Runs a nested event loop until the reply finishes, so other events of the test are handled
    // meanwhile.
    loop.exec();
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

}  // namespace

PrivateEmulator::PrivateEmulator() : m_port(freePort()) {}

PrivateEmulator::~PrivateEmulator()
{
    kill();
}

bool PrivateEmulator::isInstalled()
{
    return QFile::exists(kLauncher);
}

bool PrivateEmulator::start()
{
    QStringList arguments = {kLauncher, QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=%1").arg(m_port)};
    QDirIterator found(m_exports.path(), {QStringLiteral("*.overall_export_metadata")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QString latest;
    while (found.hasNext()) {
        const QString path = found.next();
        // Before the first stop() the count is 0 and no folder matches, so the emulator starts
        // empty. The slashes on both sides keep export1 from matching export10.
        if (path.contains(QStringLiteral("/export%1/").arg(m_exportCount))) {
            latest = path;
        }
    }
    if (!latest.isEmpty()) {
        arguments.append(QStringLiteral("--import-data=") + latest);
    }
    // setsid makes the launcher the leader of a new process group, so the java child goes with it.
    QProcess process;
    process.setProgram(QStringLiteral("setsid"));
    process.setArguments(arguments);
    process.setStandardOutputFile(m_exports.filePath(QStringLiteral("emulator.log")), QIODevice::Append);
    process.setStandardErrorFile(m_exports.filePath(QStringLiteral("emulator.log")), QIODevice::Append);
    // Detached, so the emulator outlives this local QProcess. The process id stored here is the
    // group id that kill() uses.
    if (!process.startDetached(&m_group)) {
        return false;
    }
    // 240 waits of 250 ms make the 60 s, with the requests' own time on top. After a timeout
    // m_group stays set, so the destructor still ends the process.
    for (int attempt = 0; attempt < 240; ++attempt) {
        if (answers(hostPort())) {
            return true;
        }
        QTest::qWait(250);
    }
    return false;
}

QCoro::Task<void> PrivateEmulator::stop(QString projectId)
{
    ++m_exportCount;
    const QString folder = m_exports.filePath(QStringLiteral("export%1").arg(m_exportCount));
    QDir().mkpath(folder);
    QNetworkAccessManager network;
    QNetworkRequest request(
        QUrl(QStringLiteral("http://%1/emulator/v1/projects/%2:export").arg(hostPort(), projectId)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QString json =
        QStringLiteral(R"json({"database":"projects/%1/databases/(default)","export_directory":"%2"})json");
    // Both values go in with one arg() call, so a percent sign in the first is not taken for a
    // marker of the second.
    const QByteArray body = json.arg(projectId, folder).toUtf8();
    // The export must be answered before the kill, or the process could die while still writing
    // it.
    std::unique_ptr<QNetworkReply> reply(co_await network.post(request, body));
    kill();
}

void PrivateEmulator::kill()
{
    // The group id is 0 when nothing runs, so the destructor does nothing after stop().
    if (m_group > 0) {
        // The minus before the id addresses the whole group, and "--" keeps it from being read as
        // an option.
        QProcess::execute(QStringLiteral("kill"),
                          {QStringLiteral("-KILL"), QStringLiteral("--"), QStringLiteral("-%1").arg(m_group)});
        m_group = 0;
        // The port is free again once the group is gone.
        for (int attempt = 0; attempt < 100 && answers(hostPort()); ++attempt) {
            QTest::qWait(50);
        }
    }
}

}  // namespace velbay::test
