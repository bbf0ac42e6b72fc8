#pragma once

#include "core/platform/installer_launcher.h"

#include <QStringList>

#include <optional>

namespace velbay::test {

// Records the installers it is asked to start instead of starting them; fails with `refusal` when set.
class FakeInstallerLauncher final : public InstallerLauncher {
public:
    void launch(const QString& path) override
    {
        if (refusal) {
            throw InstallerLaunchError(refusal->toStdString());
        }
        launched.append(path);
    }

    QStringList launched;
    std::optional<QString> refusal;
};

}  // namespace velbay::test
