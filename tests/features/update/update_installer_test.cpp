// Downloading the release's installer from the local back end: only a checked file is handed to the
// platform, and every other outcome ends in an error with nothing started.
#include "features/update/update_installer.h"

#include "core/platform/installer_launcher.h"
#include "features/update/app_release.h"
#include "support/emulator_container.h"
#include "support/fake_clock.h"
#include "support/fake_installer_launcher.h"
#include "support/local_backend_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

#include "core/cloud/cloud_await.h"

namespace velbay {
namespace {

// Runs the update installer against real loopback servers and records how each download ends.
// track() turns a running task into an outcome that a test can poll, while the fixture's fake
// clock, fake launcher and temporary folder stand in for time, the platform and the disk. A
// successful run starts the file, pauses 700 ms and then calls the end callback, so the clock may
// only be moved once the launch has been seen. A failed run must leave an error, no launch and an
// empty folder.
struct Outcome {
    bool done = false;
    std::optional<std::string> error;
};

// Takes the task by value, so this coroutine owns it for as long as it runs. `done` is set last on
// both paths, so whoever sees it set can also rely on `error`. The outcome is shared because the
// test keeps reading it from outside.
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        outcome->error = error.what();
    }
    outcome->done = true;
}

// A loopback server that answers every request with `head` and `body` and then either closes the
// connection or, when `stallAfterBody`, keeps it open without another byte.
class ScriptedServer : public QObject {
public:
    // `head` holds the status line and headers, each with its own line end; the blank line before
    // the body is added here. The lambdas copy their arguments, since they run long after the
    // constructor has returned.
    ScriptedServer(QByteArray head, QByteArray body, bool stallAfterBody)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this, head, body, stallAfterBody] {
            // Counted on connecting and not on the request, so a count of 0 means that the server
            // was not even contacted.
            ++connections;
            QTcpSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, head, body, stallAfterBody] {
                // readyRead can fire more than once for a socket. The property on the socket keeps
                // it to one answer.
                if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool()) {
                    return;
                }
                socket->setProperty("answered", true);
                socket->write(head + "\r\n" + body);
                if (!stallAfterBody) {
                    socket->disconnectFromHost();
                }
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/OrvanePOSSetup.exe").arg(m_server.serverPort()); }

    int connections = 0;

private:
    QTcpServer m_server;
};

// A loopback https server with a certificate made for this run (by the openssl tool) that the test
// trusts for as long as the server lives. A request for "/hop" is redirected to `redirectTo`; any other
// path is answered with `body`.
class TlsServer : public QObject {
public:
    // Each step that fails returns early and leaves the server not listening, so a test has to ask
    // isListening() and skip itself where TLS or the openssl tool is missing.
    explicit TlsServer(QByteArray body) : m_body(std::move(body))
    {
        if (!QSslSocket::supportsSsl()) {
            return;
        }
        const QString key = m_folder.filePath(QStringLiteral("key.pem"));
        const QString certificate = m_folder.filePath(QStringLiteral("certificate.pem"));
        QProcess openssl;
        // The key is written without a passphrase so that it can be read back below. The address
        // is given as a subject alternative name because the client checks the host it connects
        // to, here an IP address, against the certificate.
        openssl.start(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
             QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
             QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate});
        if (!openssl.waitForFinished(60'000) || openssl.exitCode() != 0) {
            return;
        }
        QFile keyFile(key);
        QFile certificateFile(certificate);
        if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
            return;
        }
        // The certificate is self-signed, so the same one identifies the server and serves as the
        // authority that the client has to trust.
        const QSslCertificate trusted(certificateFile.readAll());
        QSslConfiguration serverSide = QSslConfiguration::defaultConfiguration();
        serverSide.setLocalCertificate(trusted);
        serverSide.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        m_server.setSslConfiguration(serverSide);
        // The default configuration belongs to the whole process, so the earlier one is kept for
        // the destructor. Connections made with the default from here on trust this certificate
        // too.
        m_previousDefault = QSslConfiguration::defaultConfiguration();
        QSslConfiguration clientSide = m_previousDefault;
        clientSide.addCaCertificate(trusted);
        QSslConfiguration::setDefaultConfiguration(clientSide);
        m_trusting = true;
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                // The request may have arrived before readyRead was connected, in which case no
                // further signal would come for it. Calling at once covers that.
                answer(socket);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    ~TlsServer() override
    {
        // When construction stopped early nothing was saved, and restoring would overwrite the
        // default with an unset configuration.
        if (m_trusting) {
            QSslConfiguration::setDefaultConfiguration(m_previousDefault);
        }
    }

    bool isListening() const { return m_server.isListening(); }
    QString url(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    // Set after construction, because a redirect back to this server needs the port it was given.
    QString redirectTo;
    // Paths in the order they were answered, one entry for each request.
    QStringList requested;

private:
    // Called directly and from readyRead, possibly with part of a request. What has arrived so far
    // is gathered on the socket until the blank line ends the headers, and a socket already
    // answered is left alone.
    void answer(QTcpSocket* socket)
    {
        QByteArray received = socket->property("received").toByteArray() + socket->readAll();
        socket->setProperty("received", received);
        if (!received.contains("\r\n\r\n") || socket->property("answered").toBool()) {
            return;
        }
        socket->setProperty("answered", true);
        // The path is the second word of the request line: "GET /hop HTTP/1.1" gives "/hop".
        const QString path = QString::fromLatin1(received.split(' ').value(1));
        requested.append(path);
        if (path == QLatin1String("/hop")) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirectTo.toLatin1() +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_body.size()) +
                          "\r\nConnection: close\r\n\r\n" + m_body);
        }
        // Closes only after the pending bytes have been written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    QTemporaryDir m_folder;
    QSslServer m_server;
    QByteArray m_body;
    QSslConfiguration m_previousDefault;
    bool m_trusting = false;
};

QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class UpdateInstallerTest : public test::LocalBackendTest {
protected:
    // Replaces the installer made before, so a reference from an earlier call is no longer valid
    // and no run may still be using it. The callback counts instead of ending the program.
    UpdateInstaller& installer(bool allowPlainHttp)
    {
        DownloadPolicy policy;
        policy.allowPlainHttp = allowPlainHttp;
        m_installer = std::make_unique<UpdateInstaller>(
            m_clock, m_launcher, policy, [this] { ++m_ended; }, m_temp.path());
        return *m_installer;
    }

    // The release as the local cloud publishes it: its own installer, with its checksum.
    AppRelease seededRelease()
    {
        // A missing release is reported as a failure but still gives an empty one back, so the
        // caller does not dereference nothing.
        const auto release = mapReleaseDoc(test::await(adminStore().get(releaseDocument())));
        EXPECT_TRUE(release);
        return release.value_or(AppRelease{});
    }

    // Starts the download and returns while it is still running. The task is kept in m_running,
    // which holds one at a time, so the next run should start only when this one is over. Progress
    // is added to m_progress and is not cleared between runs.
    std::shared_ptr<Outcome> run(UpdateInstaller& target, const QString& url, std::optional<QString> sha256)
    {
        auto outcome = std::make_shared<Outcome>();
        m_running = track(target.downloadAndRunInstaller(url, std::move(sha256),
                                                         [this](double fraction) { m_progress.append(fraction); }),
                          outcome);
        return outcome;
    }

    // Runs it to its end, moving the clock past the pause before the program ends.
    Outcome runToEnd(UpdateInstaller& target, const QString& url, std::optional<QString> sha256)
    {
        // Compared with the count before, so the wait also works in a test that has already
        // started an installer.
        const qsizetype launchedBefore = m_launcher.launched.size();
        const auto outcome = run(target, url, std::move(sha256));
        // Ends on a failure, which finishes the task, or on a launch, after which the task waits
        // on the clock.
        EXPECT_TRUE(test::waitUntil([&] { return outcome->done || m_launcher.launched.size() > launchedBefore; }));
        if (!outcome->done) {
            // Moved only after the launch, because the pause is measured from there; moving the
            // clock earlier would leave the task waiting.
            m_clock.advance(700);
            EXPECT_TRUE(test::waitUntil([&] { return outcome->done; }));
        }
        return *outcome;
    }

    QStringList leftovers() const { return QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    test::FakeClock m_clock;
    test::FakeInstallerLauncher m_launcher;
    QTemporaryDir m_temp;
    int m_ended = 0;
    QList<double> m_progress;
    std::unique_ptr<UpdateInstaller> m_installer;
    // Declared last and so destroyed first, before the installer, the launcher and the clock that
    // the task may still be using.
    QCoro::Task<> m_running;
};

TEST_F(UpdateInstallerTest, AMatchingInstallerIsStartedFromAPrivateFolderAndTheProgramEnds)
{
    const AppRelease release = seededRelease();
    // Conditions for the test to mean anything: the file comes from the local back end, and the
    // checksum is a full SHA-256, 32 bytes written as 64 hex digits.
    ASSERT_TRUE(release.downloadUrl.startsWith(QStringLiteral("http://127.0.0.1:")));
    ASSERT_TRUE(release.sha256 && release.sha256->size() == 64);
    UpdateInstaller& target = installer(true);

    const auto outcome = run(target, release.downloadUrl, release.sha256);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done || !m_launcher.launched.isEmpty(); }));
    ASSERT_EQ(m_launcher.launched.size(), 1) << outcome->error.value_or("");
    // One millisecond short of the pause of 700.
    m_clock.advance(699);
    // The condition is never true, so this only gives the event loop a moment in which an end that
    // came too early would show.
    test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(m_ended, 0);  // the installer gets its moment first
    m_clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->error, std::nullopt);
    EXPECT_EQ(m_ended, 1);

    const QFileInfo file(m_launcher.launched.first());
    EXPECT_EQ(file.fileName(), QStringLiteral("OrvanePOSSetup.exe"));
    // The file lies exactly one folder below the temporary one: a new folder was made for it.
    EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(), QFileInfo(m_temp.path()).absoluteFilePath());
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Nobody but the owner may read, change or enter the folder, so the file cannot be exchanged
    // between the check and the start.
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & others, QFileDevice::Permissions());
    QFile saved(file.absoluteFilePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(sha256Of(saved.readAll()), *release.sha256);
    ASSERT_FALSE(m_progress.isEmpty());
    EXPECT_DOUBLE_EQ(m_progress.last(), 1.0);
    // Progress may repeat a value but must not go backwards, and it ends at exactly 1.
    EXPECT_TRUE(std::is_sorted(m_progress.begin(), m_progress.end()));

    // A second update never reuses the first one's folder or file.
    const auto again = runToEnd(target, release.downloadUrl, release.sha256);
    EXPECT_EQ(again.error, std::nullopt);
    ASSERT_EQ(m_launcher.launched.size(), 2);
    EXPECT_NE(QFileInfo(m_launcher.launched[1]).absolutePath(), file.absolutePath());
}

TEST_F(UpdateInstallerTest, AMismatchingOrMissingInstallerStartsNothingAndLeavesNothing)
{
    const AppRelease release = seededRelease();
    UpdateInstaller& target = installer(true);
    // A checksum that is given but unusable fails like a wrong one. std::nullopt is different: it
    // means none was given, so the missing file fails on its HTTP status and not on a check.
    const struct {
        const char* name;
        QString url;
        std::optional<QString> sha256;
        const char* error;
    } cases[] = {
        {"other checksum", release.downloadUrl, QString(64, QLatin1Char('0')), "checksum"},
        {"unusable checksum", release.downloadUrl, QString(), "checksum"},
        {"missing file",
         QString(release.downloadUrl).replace(QStringLiteral("OrvanePOSSetup"), QStringLiteral("Missing")),
         std::nullopt, "Download failed (HTTP 404)"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runToEnd(target, c.url, c.sha256);
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_NE(outcome.error->find(c.error), std::string::npos) << c.name << ": " << *outcome.error;
    }
    EXPECT_TRUE(m_launcher.launched.isEmpty());
    EXPECT_EQ(m_ended, 0);
    // The download had been written to disk before its checksum was known, so the file and its
    // folder have to be removed again.
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(UpdateInstallerTest, OnlyHttpsAddressesAreFetchedOutsideTheEmulatorBuild)
{
    ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", "exe", false);
    const QString path = QUrl(server.url()).path();
    const QString plain = server.url();
    for (const bool emulatorBuild : {false, true}) {
        UpdateInstaller& target = installer(emulatorBuild);
        // Refused in both builds, which also pins down that the scheme must be written in lower
        // case and that an address without a host is not enough.
        QStringList refused = {QStringLiteral("HTTPS://127.0.0.1") + path, QStringLiteral("ftp://127.0.0.1") + path,
                               QStringLiteral("file:///bin/sh"), QStringLiteral("https://"), QString()};
        if (!emulatorBuild) {
            // Plain http is refused only outside the emulator build. There its upper-case form
            // must not slip through either.
            refused << plain << QString(plain).replace(QStringLiteral("http://"), QStringLiteral("HTTP://"));
        }
        for (const QString& url : refused) {
            const Outcome outcome = runToEnd(target, url, std::nullopt);
            ASSERT_TRUE(outcome.error) << url.toStdString();
            EXPECT_NE(outcome.error->find("https"), std::string::npos) << url.toStdString();
        }
    }
    EXPECT_EQ(server.connections, 0);  // refused before any traffic
    EXPECT_TRUE(m_launcher.launched.isEmpty());
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_FALSE(DownloadPolicy{}.allowPlainHttp);

    // The emulator build fetches plain http from its local back end.
    EXPECT_EQ(runToEnd(installer(true), plain, std::nullopt).error, std::nullopt);
    // The same server and address now work, so the count of 0 above came from the refusal and not
    // from a server that could not be reached.
    EXPECT_EQ(server.connections, 1);
}

TEST_F(UpdateInstallerTest, ARedirectFromHttpsToPlainHttpIsNotFollowed)
{
    const QByteArray body("installer");
    // Would serve the very bytes that the checksum expects, so a redirect wrongly followed would
    // succeed and be noticed.
    ScriptedServer plain("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n", body, false);
    TlsServer redirecting(body);
    if (!redirecting.isListening()) {
        GTEST_SKIP() << "no TLS on this machine (Qt's TLS plug-in or the openssl tool is missing)";
    }
    // Either build: even the emulator build, which may start on plain http, never steps down to it.
    redirecting.redirectTo = plain.url();
    for (const bool emulatorBuild : {false, true}) {
        const Outcome outcome =
            runToEnd(installer(emulatorBuild), redirecting.url(QStringLiteral("/hop")), sha256Of(body));
        // Only that there is an error is checked, not its text. The proof of the refusal is that
        // the plain server below was not contacted.
        ASSERT_TRUE(outcome.error) << "emulator build " << emulatorBuild;
    }
    EXPECT_EQ(plain.connections, 0);
    EXPECT_TRUE(m_launcher.launched.isEmpty());
    EXPECT_EQ(leftovers(), QStringList());

    // A redirect that stays on https is followed: the refusal above is the scheme's, not a TLS failure.
    redirecting.redirectTo = redirecting.url(QStringLiteral("/OrvanePOSSetup.exe"));
    const Outcome followed = runToEnd(installer(false), redirecting.url(QStringLiteral("/hop")), sha256Of(body));
    EXPECT_EQ(followed.error, std::nullopt);
    EXPECT_EQ(m_launcher.launched.size(), 1);
    // Skips the two "/hop" requests of the refused runs, one for each build, leaving the redirect
    // and its target.
    EXPECT_EQ(redirecting.requested.mid(2),
              (QStringList{QStringLiteral("/hop"), QStringLiteral("/OrvanePOSSetup.exe")}));
}

TEST_F(UpdateInstallerTest, ADownloadThatReceivesNothingForAMinuteFails)
{
    // Promises 1000 bytes, sends 10 and then falls silent, so the progress stops at 10 / 1000 =
    // 0.01.
    ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n", QByteArray(10, 'x'), true);
    UpdateInstaller& target = installer(true);
    const auto outcome = run(target, server.url(), std::nullopt);
    // The bytes must have arrived before the clock is moved, because the limit counts from the
    // last ones received.
    ASSERT_TRUE(test::waitUntil([&] { return !m_progress.isEmpty(); }));
    EXPECT_DOUBLE_EQ(m_progress.last(), 0.01);

    // One millisecond short of the minute the download must still be waiting; the next one ends
    // it.
    m_clock.advance(59'999);
    EXPECT_FALSE(test::waitUntil([&] { return outcome->done; }, 100));
    m_clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->error);
    EXPECT_NE(outcome->error->find("stalled"), std::string::npos) << *outcome->error;
    EXPECT_TRUE(m_launcher.launched.isEmpty());
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(UpdateInstallerTest, AServerThatGivesNoLengthStillCompletesWithoutProgress)
{
    const QByteArray body(5000, 'i');
    // Without a length the closed connection marks the end of the body. The checksum is then what
    // shows that the 5000 bytes came through whole.
    ScriptedServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n", body, false);
    const Outcome outcome = runToEnd(installer(true), server.url(), sha256Of(body));
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(m_launcher.launched.size(), 1);
    // With no total there is no fraction to report, not even a final 1.
    EXPECT_TRUE(m_progress.isEmpty());
    EXPECT_EQ(m_ended, 1);
}

TEST_F(UpdateInstallerTest, AnInstallerThePlatformRefusesEndsNothing)
{
    const AppRelease release = seededRelease();
    // Makes the fake launcher refuse with this text, which must reach the caller unchanged.
    m_launcher.refusal = QStringLiteral("not supported on this platform");
    const Outcome outcome = runToEnd(installer(true), release.downloadUrl, release.sha256);
    EXPECT_EQ(outcome.error, "not supported on this platform");
    // The program must keep running when no installer was started to replace it.
    EXPECT_EQ(m_ended, 0);
    EXPECT_EQ(leftovers(), QStringList());  // the checked installer and its private folder are gone
}

#ifndef Q_OS_WIN
TEST(SystemInstallerLauncher, RunsNothingWhereThereIsNoInstallerToRun)
{
    QTemporaryDir folder;
    QFile script(folder.filePath(QStringLiteral("OrvanePOSSetup.exe")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // If it were run, the script would leave a file named "ran" beside itself, which the last
    // check looks for.
    script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    script.close();
    // Made executable, so that only the launcher's own refusal can keep it from running, not a
    // missing permission.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    try {
        SystemInstallerLauncher().launch(script.fileName());
        FAIL() << "the launcher started something";
    } catch (const InstallerLaunchError& error) {
        EXPECT_STREQ(error.what(), "not supported on this platform");
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ran"))));
}
#endif

}  // namespace
}  // namespace velbay
