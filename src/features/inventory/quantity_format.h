#pragma once
// How the inventory, order-request, warehouse and factory screens write a quantity: a whole value
// without decimals, any other with exactly two (12, 2.50, 1.33), always with ASCII digits and minus so
// a count reads the same in both languages. (A purchase's stored note writes its quantity its own way:
// formatQuantity in features/finance.)
#include <qnamespace.h>
#include <QString>

namespace velbay {

QString formatStockQuantity(double quantity);

// A written quantity as a line of `direction` shows it: in right-to-left text it is isolated as left to
// right, so its sign stays before the digits ("-2.50" rather than "2.50-"); left-to-right text is unchanged.
QString quantityInDirection(const QString& shown, Qt::LayoutDirection direction);

}  // namespace velbay
