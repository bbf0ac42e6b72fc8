#pragma once

#include <QString>

namespace velbay {

// The current user's Documents folder, where the till keeps its database file.
QString documentsFolder();

}  // namespace velbay
