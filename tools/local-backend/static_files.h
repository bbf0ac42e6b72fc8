#pragma once

#include "local-backend/http_exchange.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace velbay::backend {

// Files under /static/: menu images, the receipt logo and the installer of the release document.
class StaticFiles {
public:
    explicit StaticFiles(QString rootDirectory);

    // The file named by the segments after "static"; 404 for anything outside the folder or missing.
    HttpReply serve(const QStringList& segments) const;

    // Lower-case hex SHA-256 of the installer, as the release document announces it ("" when missing).
    QString installerSha256() const;

    static const QString kInstallerName;

private:
    QDir m_root;
};

}  // namespace velbay::backend
