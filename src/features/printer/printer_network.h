#pragma once

#include "core/state/container.h"

#include <QNetworkAccessManager>

namespace velbay {

// The HTTP client of printing: receipt logos and the print bridge. One per program, from the container, so
// that tests reach their loopback servers through the same object the till uses.
inline const Provider<QNetworkAccessManager> printerNetworkProvider{
    "printerNetworkProvider", [](Container&) { return std::make_unique<QNetworkAccessManager>(); }};

}  // namespace velbay
