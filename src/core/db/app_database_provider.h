#pragma once

#include "core/db/app_database.h"
#include "core/state/container.h"

#include <memory>

namespace velbay {

// The program's one database, made on first read (which does no file access yet) and closed when the
// container ends. Tests override it with a database in a temporary folder.
inline const Provider<AppDatabase> appDatabaseProvider{
    "appDatabaseProvider", [](Container&) { return std::make_unique<AppDatabase>(documentsFolder()); }};

}  // namespace velbay
