#include "core/db/file_healing.h"

#include "core/utils/datetime.h"

#include <QFile>

#include <sqlite3.h>

#include <stdexcept>

namespace velbay {

namespace {

bool libraryWorks()
{
    sqlite3* probe = nullptr;
    const int rc = sqlite3_open(":memory:", &probe);
    sqlite3_close(probe);
    return rc == SQLITE_OK;
}

// SQLITE_OK when the file opens and its user_version reads, else the primary result code of the failure.
int probeFile(const QString& path)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // Closing would otherwise checkpoint a "-wal" beside the file into it and delete it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_stmt* statement = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            rc = rc == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(db);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rc & 0xff;
}

}  // namespace

std::optional<QString> healIfCorrupt(const QString& path)
{
    // A missing or broken library must not cost the user the database.
    if (!libraryWorks()) {
        return std::nullopt;
    }
    const int rc = probeFile(path);
    if (rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT) {
        return std::nullopt;
    }
    const QString movedTo = moveAsideAsCorrupt(path);
    return QFile::exists(path) ? std::nullopt : std::optional<QString>(movedTo);
}

QString moveAsideAsCorrupt(const QString& path)
{
    const QString movedTo = path + QStringLiteral(".corrupt-%1").arg(nowMs());
    if (!QFile::rename(path, movedTo)) {
        // Not fatal: the file stays with its log, and the opening that follows reports the failure.
        return movedTo;
    }
    // The log keeps its file's name plus "-wal", so that opening the moved file still reads the sales
    // committed to the log and not yet copied into the file. A log left behind would be applied to the
    // new file that takes the name and corrupt it: one that cannot be moved is deleted, and one that
    // cannot be deleted either stops the new file from being made.
    for (const auto* suffix : {"-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFile::exists(companion) && !QFile::rename(companion, movedTo + QLatin1String(suffix)) &&
            !QFile::remove(companion)) {
            throw std::runtime_error("Cannot move aside " + companion.toStdString());
        }
    }
    return movedTo;
}

}  // namespace velbay
