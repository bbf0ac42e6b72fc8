#pragma once

// Small line icons drawn in code, so the till ships no icon font. Each is `size` logical pixels square,
// drawn at twice the resolution for high-density screens, in one colour.
#include <QColor>
#include <QPixmap>

namespace velbay::icons {

// A shop front under an awning: the restaurant.
QPixmap storefront(int size, const QColor& colour);

// A key with a cross in it, pointing to the start of the line: delete the last entry.
QPixmap backspace(int size, const QColor& colour);

// A phone with a line struck through it: a device that cannot be used here.
QPixmap deviceOff(int size, const QColor& colour);

// A closed padlock: refused, locked.
QPixmap lock(int size, const QColor& colour);

// An arrow pointing to the start of the line (left, or right when `direction` is right to left): back.
QPixmap back(int size, const QColor& colour, Qt::LayoutDirection direction);

// A chevron pointing to the end of the line (right, or left when `direction` is right to left): onwards.
QPixmap chevron(int size, const QColor& colour, Qt::LayoutDirection direction);

// A delivery van driving towards the end of the line: orders on their way in or out.
QPixmap delivery(int size, const QColor& colour, Qt::LayoutDirection direction);

// A tick: done, up to date.
QPixmap check(int size, const QColor& colour);

// A circular arrow around a downward one: a newer version to install.
QPixmap update(int size, const QColor& colour);

// A till receipt with a torn bottom edge: orders and their bills.
QPixmap receipt(int size, const QColor& colour);

// A table seen from the side: the floor's tables.
QPixmap restaurantTable(int size, const QColor& colour);

// A printer struck through: a document that did not print.
QPixmap printerOff(int size, const QColor& colour);

// A printer: print again.
QPixmap printer(int size, const QColor& colour);

// A clock with a small padlock at its foot: a shift closed without counting.
QPixmap clockLock(int size, const QColor& colour);

// A bank under its pediment: money handed over to a treasury.
QPixmap bank(int size, const QColor& colour);

// A magnifying glass: search.
QPixmap search(int size, const QColor& colour);

// A cloud struck through: the cloud could not be reached.
QPixmap cloudOff(int size, const QColor& colour);

}  // namespace velbay::icons
