/*
 * Styles a status badge by replacing its own style sheet with one built from a single colour,
 * either washed or outlined.
 */
#include "shared/theme/badge_style.h"

#include <QWidget>

namespace velbay::AppTheme {

void tintBadge(QWidget* badge, const QColor& colour, bool outlined)
{
    const QString wash =
        QStringLiteral("rgba(%1, %2, %3, 26)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
    const QString background = outlined ? QStringLiteral("transparent") : wash;
    // The padding is the same in both forms, so the outlined badge is 2 pixels wider and higher.
    const QString border = outlined ? QStringLiteral("1px solid ") + colour.name() : QStringLiteral("none");
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border: %3; border-radius: 8px;"
                                        " padding: 2px 8px; font-size: 10pt; font-weight: 600;")
                             .arg(colour.name(), background, border));
}

}  // namespace velbay::AppTheme
