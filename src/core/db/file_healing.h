#pragma once

#include <QString>

#include <optional>

namespace velbay {

// Before the database file at `path` is opened: if SQLite reports it as not a database or corrupt, the
// file and its "-wal" and "-shm" companions are moved aside (see moveAsideAsCorrupt) so that a new,
// empty database can start while the old records stay rescuable. A file that is merely busy, locked,
// read-only or refused by permissions is left alone; the opening that follows then fails on its own.
// Answers where the file went when it was moved. Throws only as moveAsideAsCorrupt does.
std::optional<QString> healIfCorrupt(const QString& path);

// Renames the file to "<path>.corrupt-<ms>" and its "-wal" and "-shm" companions to that name plus
// their suffix (so that SQLite opening the moved file reads its log), whatever their state, and answers
// the file's new path. For a file that SQLite found corrupt or not a database only. A file that cannot be
// renamed stays where it is with its companions (the opening then fails on its own). Throws when a
// companion can be neither moved nor deleted: a new file beside an old log would be corrupted by it.
QString moveAsideAsCorrupt(const QString& path);

}  // namespace velbay
