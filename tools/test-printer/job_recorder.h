#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

namespace velbay::testprinter {

// Saves every job of a test printer run in one folder as NNNN-<source>.bin (the exact bytes), .txt (the
// decoded commands and the text lines with their style) and, when the job holds a raster, .png.
class JobRecorder {
public:
    explicit JobRecorder(const QString& directory);

    // `source` names where the job came from (a port, a printer id); anything but letters, digits, ".",
    // "_" and "-" becomes "_", so no id can name a path outside the folder. Answers the .bin path.
    QString record(const QByteArray& bytes, const QString& source);

    static QString safeFileName(const QString& source);

private:
    QDir m_directory;
    int m_count = 0;
};

}  // namespace velbay::testprinter
