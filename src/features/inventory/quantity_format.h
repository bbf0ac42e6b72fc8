#pragma once
// How the inventory, order-request, warehouse and factory screens write a quantity: a whole value
// without decimals, any other with exactly two (12, 2.50, 1.33), always with ASCII digits and minus so
// a count reads the same in both languages. (A purchase's stored note writes its quantity its own way:
// formatQuantity in features/finance.)
#include <QString>

namespace velbay {

QString formatStockQuantity(double quantity);

}  // namespace velbay
