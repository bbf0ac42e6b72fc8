/*
 * Supports the screens that list and edit kitchen stations. The free functions produce a station's
 * summary line and the modifiers and printers that can be chosen. KitchenStationForm copies a
 * station into editable values with `of` and turns them back into a station with `answer`; it
 * carries the original in `edited`, which decides between changing that station and making a new
 * one.
 */
#include "features/kitchen/kitchen_station_form.h"

#include "core/models/menu.h"
#include "core/utils/ids.h"
#include "shared/l10n/texts.h"

#include <QSet>

#include <algorithm>

namespace velbay {
namespace {

// The first of several equal ids stays in place, so the order of the rest is unchanged.
QStringList once(QStringList ids)
{
    ids.removeDuplicates();
    return ids;
}

QString counted(qsizetype count, const TextPair& word, const AppLocalizations& text)
{
    return QString::number(count) + QLatin1Char(' ') + text(word);
}

}  // namespace

// Rule counts are joined into one part first, then that part, KDS and the printer count are joined
// with wider gaps. Two categories, three products, KDS and one printer give three parts, the first
// holding both rule counts. Zero counts are left out.
QString stationSubtitle(const KitchenStation& station, const AppLocalizations& text)
{
    QStringList rules;
    if (!station.categoryIds.isEmpty()) {
        rules.append(counted(station.categoryIds.size(), texts::kitchenStationCategories, text));
    }
    if (!station.productIds.isEmpty()) {
        rules.append(counted(station.productIds.size(), texts::kitchenStationProducts, text));
    }
    QStringList parts{rules.isEmpty() ? text(texts::kitchenStationNoRules) : rules.join(QStringLiteral(" · "))};
    if (station.showOnKds) {
        parts.append(QStringLiteral("KDS"));
    }
    if (!station.printerIds.isEmpty()) {
        parts.append(counted(station.printerIds.size(), texts::kitchenStationPrinters, text));
    }
    // In Arabic a Latin part ("KDS") would take the number of the part after it into its own
    // left-to-right run and show the parts out of order; a right-to-left mark after each part keeps them.
    return parts.join(text.isArabic() ? QStringLiteral("\u200F  ·  ") : QStringLiteral("  ·  "));
}

QList<RoutingOption> kitchenModifierOptions(const std::vector<ProductRow>& products)
{
    QList<RoutingOption> options;
    QSet<QString> seen;
    for (const ProductRow& product : products) {
        QList<ModifierGroup> groups;
        try {
            groups = decodeModifierGroups(product.modifierGroupsJson);
        } catch (const std::exception&) {
            continue;  // the till never stores such text; one unreadable product must not empty the list
        }
        for (const ModifierGroup& group : groups) {
            for (const ModifierOption& option : group.options) {
                // Products can share an option, so the first one met supplies both names and later
                // ones with the same id are ignored, even if named differently.
                if (!seen.contains(option.id)) {
                    seen.insert(option.id);
                    options.append(RoutingOption{option.id, option.nameEn, option.nameAr});
                }
            }
        }
    }
    // Sorted by the English name in both languages. Options with equal names keep the order in
    // which the products listed them, so the list does not shuffle between calls.
    std::stable_sort(options.begin(), options.end(),
                     [](const RoutingOption& a, const RoutingOption& b) { return a.en < b.en; });
    return options;
}

QList<PrinterDevice> stationPrinterChoices(const std::optional<PrinterSettings>& settings)
{
    QList<PrinterDevice> choices;
    if (!settings) {
        return choices;
    }
    for (const PrinterDevice& device : settings->devices) {
        // Receipt printers are offered too, so a station can print on one; devices in other roles
        // are left out.
        if (device.role == PrinterRole::Kitchen || device.role == PrinterRole::Receipt) {
            choices.append(device);
        }
    }
    return choices;
}

KitchenStationForm KitchenStationForm::of(const std::optional<KitchenStation>& station)
{
    // An empty form has no `edited` station, which makes answer() create one.
    if (!station) {
        return {};
    }
    return KitchenStationForm{.edited = station,
                              .name = station->name,
                              .categoryIds = once(station->categoryIds),
                              .productIds = once(station->productIds),
                              .modifierIds = once(station->modifierIds),
                              .printerIds = once(station->printerIds),
                              .showOnKds = station->showOnKds};
}

std::optional<KitchenStation> KitchenStationForm::answer() const
{
    const QString trimmed = name.trimmed();
    // A name of nothing but spaces counts as missing, and nullopt tells the caller there is no
    // station to save.
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // An edited station keeps its id. For a new one each call asks for a fresh id, so call this
    // once per save and keep the result.
    const KitchenStation base = edited ? *edited : KitchenStation{.id = newId(), .name = trimmed};
    return base.copyWith({.name = trimmed,
                          .categoryIds = categoryIds,
                          .productIds = productIds,
                          .modifierIds = modifierIds,
                          .showOnKds = showOnKds,
                          .printerIds = printerIds});
}

}  // namespace velbay
