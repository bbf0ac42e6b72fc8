#pragma once

#include <QString>

namespace velbay {

// Before the database file at `path` is opened: if SQLite reports it as not a database or corrupt, the
// file and its "-wal" and "-shm" companions are renamed aside (".corrupt-<ms>" appended) so that a new,
// empty database can start while the old records stay rescuable. A file that is merely busy, locked,
// read-only or refused by permissions is left alone; the opening that follows then fails on its own.
// Never throws.
void healIfCorrupt(const QString& path);

// Renames the file and its "-wal" and "-shm" companions aside as above, whatever their state, and answers
// the file's new path. For a file that SQLite found corrupt or not a database only. Never throws.
QString moveAsideAsCorrupt(const QString& path);

}  // namespace velbay
