/*
 * Damages one page of a SQLite file from outside SQLite. The page number usually comes from
 * rootPageOf, which reads it from the schema table, and goes to damagePage, which writes the raw
 * bytes.
 */
#include "support/damaged_file.h"

#include <QFile>

#include <SQLiteCpp/Database.h>

#include <stdexcept>

namespace velbay::test {

int rootPageOf(const QString& path, const char* tableOrIndex)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement root(file, "SELECT rootpage FROM sqlite_master WHERE name = ?");
    root.bind(1, tableOrIndex);
    if (!root.executeStep()) {
        throw std::runtime_error(std::string("no table or index ") + tableOrIndex);
    }
    return root.getColumn(0).getInt();
}

void damagePage(const QString& path, int page)
{
    int pageSize = 0;
    {
        // The block closes this connection before the file is opened for writing.
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
        pageSize = file.execAndGet("PRAGMA page_size").getInt();
    }
    QFile file(path);
    // Pages count from 1: with 4096-byte pages, page 3 starts at 2 * 4096 = 8192.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(static_cast<qint64>(page - 1) * pageSize)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    QByteArray noise(pageSize, '\0');
    for (int i = 0; i < pageSize; ++i) {
        // A fixed pattern (7, 138, 18, ...) keeps the damage the same on each run.
        noise[i] = static_cast<char>((i * 131 + 7) % 251);
    }
    file.write(noise);
}

}  // namespace velbay::test
