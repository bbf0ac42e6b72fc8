/*
 * Chooses the floor plan's colours: a tile's translucent background and its text colour from the
 * table's status, and fixed theme colours for the rest.
 */
#include "shared/theme/floor_plan_style.h"

#include "core/repositories/tables_repository.h"
#include "shared/theme/app_theme.h"

namespace velbay::AppTheme {
namespace {

QColor floorTint(const QColor& colour, double opacity)
{
    QColor tinted = colour;
    // Opacity runs from 0 to 1: 0.14 is about 36 of 255.
    tinted.setAlphaF(static_cast<float>(opacity));
    return tinted;
}

}  // namespace

FloorTileColours floorTileColours(TableStatus status)
{
    switch (status) {
    case TableStatus::free:
        return {floorTint(emerald, 0.14), indigo};
    case TableStatus::occupied:
        return {floorTint(error, 0.16), error};
    case TableStatus::billRequested:
        return {floorTint(QColor(0xFF, 0x98, 0x00), 0.20), QColor(0xEF, 0x6C, 0x00)};
    case TableStatus::reserved:
        return {floorTint(indigo, 0.10), indigo};
    case TableStatus::cleaning:
        return {floorTint(QColor(0xFF, 0xC1, 0x07), 0.20), QColor(0x5D, 0x40, 0x37)};
    }
    // Reached when the value is none of the statuses above; it is then coloured as a free table.
    return {floorTint(emerald, 0.14), indigo};
}

QColor floorReadyPill()
{
    return success;
}

QColor floorCanvasBackground()
{
    return pageBackground;
}

QColor floorArrangeOutline()
{
    return indigo;
}

}  // namespace velbay::AppTheme
