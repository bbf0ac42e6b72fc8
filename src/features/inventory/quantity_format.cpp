#include "features/inventory/quantity_format.h"

#include <algorithm>
#include <cmath>

namespace velbay {

QString formatStockQuantity(double quantity)
{
    if (!std::isfinite(quantity))
        return QStringLiteral("0");
    const bool whole = quantity == std::round(quantity);
    QString text = QString::number(quantity, 'f', whole ? 0 : 2);
    // A value that only rounds to zero, or -0 itself, is written without a sign.
    const bool zero = std::all_of(text.cbegin() + 1, text.cend(),
                                  [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); });
    if (text.startsWith(QLatin1Char('-')) && zero)
        text.remove(0, 1);
    return text;
}

QString quantityInDirection(const QString& shown, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft) {
        return shown;
    }
    // Left-to-right isolate … pop directional isolate: the bidi algorithm would otherwise resolve a
    // leading sign to the paragraph's direction and draw it after the digits.
    return QChar(0x2066) + shown + QChar(0x2069);
}

}  // namespace velbay
