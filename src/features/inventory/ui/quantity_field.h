#pragma once

// The quantity field an item view's delegate opens over a row (a count, a quantity to order): digits and
// points only, and every keystroke committed to the model at once, so a finish label, a save or a recompute
// never misses what is being typed.
class QAbstractItemDelegate;
class QLineEdit;
class QModelIndex;
class QWidget;

namespace velbay {

// A quantity field of its own (a card's): digits and points only, with a decimal keyboard.
QLineEdit* newQuantityField(QWidget* parent, const char* objectName);
// The same field as the editor of `delegate`.
QLineEdit* createQuantityField(const QAbstractItemDelegate& delegate, QWidget* parent, const char* objectName);
// The row's Qt::EditRole text into the field, unless it holds it already (so typing keeps its cursor).
void showQuantityInField(QWidget* field, const QModelIndex& index);

}  // namespace velbay
