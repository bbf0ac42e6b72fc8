#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace velbay {

// Files that hold what other users of the computer must not read (orders with customers' names,
// phones and addresses, the cached staff list, sign-in events), kept to their own user.

// Creates the folder `path` and every missing folder above it owner-only (0700), each with its final mode
// from the start; folders that exist already are left as they are (the user's Documents is theirs to
// set). False when the folder is not there afterwards.
bool makePrivateFolder(const QString& path);

// Creates `path` empty and owner-only (0600) when it is missing, so no other user can open it in the
// moment before its mode is set; an existing file loses any access for others. False when neither works.
bool makePrivateFile(const QString& path);

// Opens `path` to append to it, creating it owner-only when missing. Only a regular file of the
// user's own with no other name is opened, and never through a symbolic link: in a shared folder a
// path planted by someone else would otherwise have the lines written wherever it leads. An existing
// file that others may read is made owner-only. Nothing when any of that fails.
std::unique_ptr<QFile> openPrivateFileToAppend(const QString& path);

// A new owner-only file in `folder` named after `nameTemplate`, whose "XXXXXX" becomes random
// characters; its path, or "" when none could be made.
QString createFreshPrivateFile(const QString& folder, const QString& nameTemplate);

}  // namespace velbay
