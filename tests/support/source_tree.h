#pragma once

// The repository's own source files, for tests that hold every file to a rule of the house.
#include <QDir>
#include <QStringList>

namespace velbay::test {

// Every *.cpp and *.h file under `folders` (relative to `root`), as paths under `root`.
QStringList sourceFilesUnder(const QDir& root, const QStringList& folders);

}  // namespace velbay::test
