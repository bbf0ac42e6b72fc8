/*
 * Builds the text a tax is shown with from its two names and its rate.
 */
#include "core/models/tenant_tax.h"

#include <QLocale>

#include <cmath>

namespace velbay {

QString TenantTax::label(bool isAr) const
{
    const QString name = isAr ? (nameAr.isEmpty() ? nameEn : nameAr) : (nameEn.isEmpty() ? nameAr : nameEn);
    // The 1e15 bound keeps the cast to qint64 in range; 14.0 prints as "14", while 12.5 takes the
    // shortest exact form, "12.5".
    const bool whole = std::isfinite(percent) && percent == std::trunc(percent) && std::fabs(percent) < 1e15;
    const QString pct = whole ? QString::number(static_cast<qint64>(percent))
                              : QString::number(percent, 'g', QLocale::FloatingPointShortest);
    return name.isEmpty() ? pct + QLatin1Char('%') : name + QStringLiteral(" (") + pct + QStringLiteral("%)");
}

}  // namespace velbay
