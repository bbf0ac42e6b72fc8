/*
 * Fetches an installer into a private temporary folder, verifies it, starts it and ends the
 * program. Bytes are written and hashed as they arrive, with a timer watching for silence.
 * Problems met during the transfer are recorded rather than thrown from a signal handler; the
 * coroutine wakes when the reply finishes, runs the remaining checks and throws once. Until the
 * download succeeds the folder deletes itself; after that, downloadAndRunInstaller removes it if
 * the launch fails.
 */
#include "features/update/update_installer.h"

#include "core/state/lifetime.h"
#include "core/state/owned_wait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace velbay {
namespace {

constexpr std::int64_t kExitDelayMs = 700;

struct ReplyDeleter {
    // Qt forbids deleting a reply directly inside a slot of its finished signal, so deletion is
    // left to the event loop.
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

int statusOf(const QNetworkReply& reply)
{
    // Gives 0 when no HTTP answer arrived, for example after a failed connection; the final checks
    // rely on that.
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

UpdateError refused(int status)
{
    return UpdateError("Download failed (HTTP " + std::to_string(status) + ")");
}

}  // namespace

DownloadPolicy DownloadPolicy::forBuild()
{
    DownloadPolicy policy;
#ifdef VELBAY_USE_EMULATOR
    policy.allowPlainHttp = true;
#endif
    return policy;
}

void endApplication()
{
    // Only tells the event loop to stop: the call returns, and the code after it still runs.
    QCoreApplication::exit(0);
}

UpdateInstaller::UpdateInstaller(Clock& clock, InstallerLauncher& launcher, DownloadPolicy policy,
                                 std::function<void()> endProgram, QString tempRoot)
    : m_clock(clock),
      m_launcher(launcher),
      m_policy(policy),
      m_endProgram(std::move(endProgram)),
      m_tempRoot(std::move(tempRoot))
{
}

void UpdateInstaller::checkAddress(const QString& url) const
{
    // The scheme is compared as written: a program is only ever fetched from an address that says https.
    const bool secure = url.startsWith(QLatin1String("https://"));
    const bool plainAllowed = m_policy.allowPlainHttp && url.startsWith(QLatin1String("http://"));
    const QUrl address(url, QUrl::StrictMode);
    if ((!secure && !plainAllowed) || !address.isValid() || address.host().isEmpty()) {
        throw UpdateError("the installer address is not an https address");
    }
}

QCoro::Task<void> UpdateInstaller::downloadAndRunInstaller(QString url, std::optional<QString> sha256,
                                                           Progress onProgress)
{
    // Any failure up to here leaves by exception, so launch is reached only with a file that
    // passed the checks.
    const QString installer = co_await downloadInstaller(std::move(url), std::move(sha256), std::move(onProgress));
    try {
        m_launcher.launch(installer);
    } catch (...) {
        // Nothing was started, so nothing will ever clear the installer's private folder but us.
        QDir(QFileInfo(installer).absolutePath()).removeRecursively();
        throw;
    }
    // Gives the installer a moment to show itself before the till goes away.
    co_await sleepOn(m_clock, kExitDelayMs);
    m_endProgram();
}

QCoro::Task<QString> UpdateInstaller::downloadInstaller(QString url, std::optional<QString> sha256, Progress onProgress)
{
    // Comes first, so a refused address leaves no folder behind and sends no request.
    checkAddress(url);

    // A folder no other user can write to, made for this download alone, and a file that must not exist
    // yet: nobody can slip another program in under the name that is about to be started.
    QTemporaryDir folder(m_tempRoot + QStringLiteral("/velbay-update-XXXXXX"));
    if (!folder.isValid()) {
        throw UpdateError("no folder for the installer: " + folder.errorString().toStdString());
    }
    QFile file(folder.filePath(kInstallerName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw UpdateError("the installer file cannot be created: " + file.errorString().toStdString());
    }

    QNetworkRequest request{QUrl(url)};
    // Redirects are followed, but not from https down to http, which would undo the address check
    // above.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_network.get(request));

    // The handlers below capture locals by reference. With this object as their context they are
    // disconnected when the coroutine's frame goes, though the reply itself lives on until its
    // deferred deletion.
    Lifetime owner;
    OwnedWait finished(owner);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    std::optional<std::string> failure;
    std::unique_ptr<ClockTimer> stallTimer;
    const auto fail = [&](std::string reason) {
        // The first reason is kept. The abort makes the reply finish with an error of its own,
        // which would otherwise hide the real cause.
        if (!failure) {
            failure = std::move(reason);
        }
        // Queued: the reply must not finish inside its own signal.
        QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto armStallTimer = [&] {
        // Replacing the timer restarts the limit, so it bounds silence and not total time: at 60
        // seconds, a chunk every 50 seconds never stalls.
        stallTimer = m_clock.startTimer(m_policy.stallLimitMs, false, [&] { fail("the download stalled"); });
    };
    const auto drain = [&] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || failure) {
            return;
        }
        armStallTimer();
        // Tested before writing, so the body of an error page never reaches the installer file.
        if (const int status = statusOf(*reply); status != 200) {
            fail(refused(status).what());
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            fail("the installer file cannot be written: " + file.errorString().toStdString());
            return;
        }
        // Hashed only after a complete write, so the digest covers exactly the bytes handed to the
        // file.
        hash.addData(chunk);
        received += chunk.size();
        const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // The total is 0 when the server announces no length, and no progress is reported then.
        // Otherwise 5 MB of 20 MB gives 0.25, capped at 1.0 should more arrive than announced.
        if (total > 0 && onProgress) {
            onProgress(std::min(1.0, static_cast<double>(received) / static_cast<double>(total)));
        }
    };
    QObject::connect(reply.get(), &QIODevice::readyRead, &owner, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &owner, [&] {
        // Picks up bytes still unread at the end; the timer is dropped before waking so that it
        // cannot fail a finished download.
        drain();
        stallTimer.reset();
        finished.wake();
    });
    // Armed before the first byte, so a server that never answers runs into the limit too.
    armStallTimer();
    co_await finished.untilOver();

    if (!failure) {
        const int status = statusOf(*reply);
        // The status goes first because Qt also sets an error for answers such as 404, and the
        // status is the clearer reason. The last branch is left with status 0 and no error, which
        // is not a success either. An empty 204 is caught here, as drain checks the status only
        // when bytes arrive.
        if (status != 0 && status != 200) {
            failure = refused(status).what();
        } else if (reply->error() != QNetworkReply::NoError) {
            failure = "the download failed: " + reply->errorString().toStdString();
        } else if (status != 200) {
            failure = refused(status).what();
        }
    }
    // Closing writes out what is still buffered, so a full disk may show only now; the error is
    // therefore read after it.
    file.close();
    if (!failure && file.error() != QFileDevice::NoError) {
        failure = "the installer file cannot be written: " + file.errorString().toStdString();
    }
    // toHex gives lower-case digits, which is why mapReleaseDoc lowers the published value.
    if (!failure && sha256 && QString::fromLatin1(hash.result().toHex()) != *sha256) {
        failure = "the installer does not match its published checksum";
    }
    if (failure) {
        throw UpdateError(*failure);  // the folder and the partial file go with it
    }
    // From here on the folder is the caller's to remove.
    folder.setAutoRemove(false);  // the installer runs after the till has gone
    co_return file.fileName();
}

}  // namespace velbay
