#pragma once

// What the kitchen station editor holds while it is open, and the rules of the stations screen, apart from
// their widgets: the summary line of a station's card, the choices the editor offers, and the station it
// answers.
//     KitchenStationForm form = KitchenStationForm::of(stationOrNothing);
//     setListed(form.categoryIds, QStringLiteral("cat_hot"), true);   // insertion order, once each
//     const std::optional<KitchenStation> answer = form.answer();    // nothing while the name is blank
#include "core/db/tables/products_table.h"
#include "core/models/kitchen_station.h"
#include "features/printer/printer_routing_data.h"
#include "features/printer/printer_settings.h"
#include "shared/l10n/app_localizations.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velbay {

// "2 categories · 3 products  ·  KDS  ·  1 printers": the rule counts (or "no rules"; modifier rules are
// not counted), "KDS" when the display shows the station, and the printer count when it has printers.
QString stationSubtitle(const KitchenStation& station, const AppLocalizations& text);

// The modifier options of the products, each id once (its first occurrence), sorted by English name. A
// product whose stored groups cannot be read offers none.
QList<RoutingOption> kitchenModifierOptions(const std::vector<ProductRow>& products);

// The printers a station may print on: kitchen and receipt printers, enabled or not, in the settings' order.
QList<PrinterDevice> stationPrinterChoices(const std::optional<PrinterSettings>& settings);

struct KitchenStationForm {
    std::optional<KitchenStation> edited;  // nothing for a new station
    QString name;
    // In the station's stored order (a repeated id once), then in the order chosen.
    QStringList categoryIds;
    QStringList productIds;
    QStringList modifierIds;
    QStringList printerIds;
    bool showOnKds = true;

    static KitchenStationForm of(const std::optional<KitchenStation>& station);

    // The station to store, or nothing while the trimmed name is empty. A new station gets a new id; an
    // edited one keeps its id.
    std::optional<KitchenStation> answer() const;
};

}  // namespace velbay
