#pragma once

#include "core/platform/clock.h"
#include "core/platform/installer_launcher.h"
#include "core/platform/platform_providers.h"
#include "core/state/container.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace velbay {

// The update did not go through; the message is for the log, never for the cashier.
class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an installer download accepts.
struct DownloadPolicy {
    // Plain "http://" addresses, for the emulator build only: its local back end serves the installer
    // without TLS. Everywhere else an installer travels over "https://" alone.
    bool allowPlainHttp = false;
    // A download that receives nothing for this long fails instead of hanging on.
    std::int64_t stallLimitMs = 60'000;

    static DownloadPolicy forBuild();
};

// Downloads the release's installer, checks it and hands it to the platform to start, then ends the
// program so that the installer can replace it.
class UpdateInstaller {
public:
    using Progress = std::function<void(double fraction)>;
    static inline const QString kInstallerName = QStringLiteral("OrvanePOSSetup.exe");

    // `endProgram` ends the program with exit code 0; `tempRoot` is the system's temporary folder.
    UpdateInstaller(Clock& clock, InstallerLauncher& launcher, DownloadPolicy policy, std::function<void()> endProgram,
                    QString tempRoot);

    // Downloads `url` into a new folder of its own under the temporary folder, checks it against
    // `sha256` (lower-case hex) when the release gives one, starts it and, 700 ms later, ends the program.
    // `onProgress` gets the fraction received when the server announces the length. Throws UpdateError
    // (or InstallerLaunchError) when anything fails; nothing is started then.
    QCoro::Task<void> downloadAndRunInstaller(QString url, std::optional<QString> sha256, Progress onProgress);

    // The download and its checks alone; answers the path of the checked installer.
    QCoro::Task<QString> downloadInstaller(QString url, std::optional<QString> sha256, Progress onProgress);

private:
    void checkAddress(const QString& url) const;

    Clock& m_clock;
    InstallerLauncher& m_launcher;
    DownloadPolicy m_policy;
    std::function<void()> m_endProgram;
    QString m_tempRoot;
    QNetworkAccessManager m_network;
};

// Ends the application's event loop with exit code 0, so that the program shuts down in order.
void endApplication();

inline const Provider<UpdateInstaller> updateInstallerProvider{
    "updateInstallerProvider", [](Container& c) {
        return std::make_unique<UpdateInstaller>(c.read(clockProvider), c.read(installerLauncherProvider),
                                                 DownloadPolicy::forBuild(), endApplication, QDir::tempPath());
    }};

}  // namespace velbay
