/*
 * Walks each named folder with its subfolders and collects the paths in the order the folders are
 * given; a folder listed twice yields its files twice.
 */
#include "support/source_tree.h"

#include <QDirIterator>

namespace velbay::test {

QStringList sourceFilesUnder(const QDir& root, const QStringList& folders)
{
    QStringList files;
    for (const QString& folder : folders) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files.append(it.next());
        }
    }
    return files;
}

}  // namespace velbay::test
