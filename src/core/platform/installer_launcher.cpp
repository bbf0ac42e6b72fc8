#include "core/platform/installer_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <softpub.h>
#include <windows.h>
#include <wintrust.h>
#ifdef _MSC_VER
#pragma comment(lib, "wintrust")
#endif
#endif

namespace velbay {
namespace {

#ifdef Q_OS_WIN
// Whether the file carries a valid Authenticode signature that chains to a trusted root. No window is
// ever shown to the cashier, and no revocation list is fetched, so a network that blocks those lists
// does not stop every update.
bool hasTrustedSignature(const QString& path)
{
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();

    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof(trust);
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &fileInfo;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    return status == ERROR_SUCCESS;
}
#endif

}  // namespace

void SystemInstallerLauncher::launch(const QString& path)
{
#ifdef Q_OS_WIN
    const QFileInfo installer(path);
    if (!installer.isFile()) {
        throw InstallerLaunchError("the installer file is missing");
    }
    if (!hasTrustedSignature(installer.absoluteFilePath())) {
        throw InstallerLaunchError("the installer has no valid signature");
    }
    // startDetached creates the process itself (no command interpreter), so nothing in the path is
    // ever read as a command.
    if (!QProcess::startDetached(installer.absoluteFilePath(), {}, installer.absolutePath())) {
        throw InstallerLaunchError("the installer could not be started");
    }
#else
    Q_UNUSED(path);
    throw InstallerLaunchError("not supported on this platform");
#endif
}

}  // namespace velbay
