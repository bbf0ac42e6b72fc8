#pragma once

// The floor plan's colours: a table tile's tint and text by the table's status, and the READY pill.
#include <QColor>

namespace velbay {

enum class TableStatus;

namespace AppTheme {

struct FloorTileColours {
    QColor tint;  // the tile's background, translucent over the floor
    QColor text;  // label, seats and status
};

FloorTileColours floorTileColours(TableStatus status);
QColor floorReadyPill();
QColor floorCanvasBackground();

}  // namespace AppTheme
}  // namespace velbay
