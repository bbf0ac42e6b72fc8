#pragma once

// The floor plan's colours: a table tile's tint and text by the table's status, the READY pill, and the
// outlines and handles of the tiles while the floor is arranged.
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
// The outline of a tile and its resize handle while the floor is arranged.
QColor floorArrangeOutline();

}  // namespace AppTheme
}  // namespace velbay
