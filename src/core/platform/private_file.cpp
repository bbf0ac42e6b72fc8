#include "core/platform/private_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velbay {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

}  // namespace

bool makePrivateFolder(const QString& path)
{
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    for (QString folder = target; !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    for (const QString& folder : missing) {
        // Another process may make the same folder meanwhile: what counts is that it is there.
        if (!QDir().mkdir(folder, kOwnerOnlyFolder) && !QFileInfo(folder).isDir()) {
            return false;
        }
    }
    return QFileInfo(target).isDir();
}

bool makePrivateFile(const QString& path)
{
    QFile file(path);
    // NewOnly: the file is created with its final mode or not at all, never opened if someone was first.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
        return true;
    }
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    const auto permissions = QFile::permissions(path);
    return (permissions & kOthers) == QFileDevice::Permissions() || QFile::setPermissions(path, permissions & ~kOthers);
}

std::unique_ptr<QFile> openPrivateFileToAppend(const QString& path)
{
#ifdef Q_OS_UNIX
    // O_NOFOLLOW refuses a symbolic link; O_NONBLOCK keeps a planted pipe from holding the caller.
    const QByteArray native = QFile::encodeName(path);
    const int descriptor =
        ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    // A second name (a hard link) would let someone else read the lines through a name of theirs.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        status.st_nlink != 1 || ((status.st_mode & 077) != 0 && ::fchmod(descriptor, 0600) != 0)) {
        ::close(descriptor);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(descriptor, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return nullptr;
    }
    return file;
#else
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction() || (info.exists() && !info.isFile())) {
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly)) {
        return nullptr;
    }
    return file;
#endif
}

QString createFreshPrivateFile(const QString& folder, const QString& nameTemplate)
{
    // A temporary file is made with a new name that nobody else can have taken, owner-only.
    QTemporaryFile file(QDir(folder).filePath(nameTemplate));
    file.setAutoRemove(false);
    if (!file.open()) {
        return {};
    }
    return file.fileName();
}

}  // namespace velbay
