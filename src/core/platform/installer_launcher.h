#pragma once

// Starting a downloaded installer. The update flow hands over a file it has downloaded and checked; the
// platform layer checks the file's signature where the platform has one (Windows: Authenticode) and starts
// it directly as a program - never through a shell - with no arguments, detached from the till so that it
// keeps running after the till exits. Tests supply a fake that records the call instead.
#include "core/state/container.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace velbay {

// The installer was not started; the message says why (unsigned, not supported, failed to start).
class InstallerLaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;

    // Checks and starts the installer at `path`; throws InstallerLaunchError when it does not start.
    virtual void launch(const QString& path) = 0;
};

// The launcher of the machine: on Windows a valid Authenticode signature is required before the program
// starts; other platforms have no installer to run and report "not supported on this platform".
class SystemInstallerLauncher final : public InstallerLauncher {
public:
    void launch(const QString& path) override;
};

inline const Provider<InstallerLauncher> installerLauncherProvider{
    "installerLauncherProvider",
    [](Container&) -> std::unique_ptr<InstallerLauncher> { return std::make_unique<SystemInstallerLauncher>(); }};

}  // namespace velbay
