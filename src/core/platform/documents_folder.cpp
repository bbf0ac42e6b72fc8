/*
 * Asks Qt for the writable Documents location, an empty text when none can be determined.
 */
#include "core/platform/documents_folder.h"

#include <QStandardPaths>

namespace velbay {

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace velbay
