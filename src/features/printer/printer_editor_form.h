#pragma once

// What the printer editor holds while it is open, and its rules, apart from its widgets: the fields a
// printer opens with, the port as stored, the routing filters as insertion-ordered id lists, how the
// category choices are grouped and summed up, and the printer it answers.
//     PrinterEditorForm form = PrinterEditorForm::of(printerOrNothing);
//     form.name = QStringLiteral("Bar");
//     const std::optional<PrinterDevice> answer = form.answer();   // nothing while the name is blank
#include "features/printer/printer_routing_data.h"
#include "features/printer/printer_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velbay {

// The port a printer is stored with: the text as a whole number in 1…65535, else 9100.
int printerPortFrom(const QString& text);

// Adds `id` at the end of `ids` (once), or removes it.
void setListed(QStringList& ids, const QString& id, bool listed);

// One tile of the category filter: a category with its products, or (no category) the products whose
// category is no listed category.
struct CategoryTile {
    std::optional<RoutingOption> category;
    QList<ProductRoutingOption> products;
};

// A tile per category in order, then the uncategorised tile when it has products.
QList<CategoryTile> categoryTiles(const RoutingData& routing);

struct PrinterEditorForm {
    std::optional<PrinterDevice> edited;  // nothing for a new printer
    QString name;
    QString host;
    QString port = QStringLiteral("9100");
    QString usbName;
    PrinterConnection connection = PrinterConnection::Network;
    PrinterRole role = PrinterRole::Receipt;
    int paperWidthChars = 48;
    QStringList modules;
    QStringList categoryIds;
    QStringList productIds;

    static PrinterEditorForm of(const std::optional<PrinterDevice>& printer);

    // Whether the tile's whole category is chosen (the uncategorised tile never is).
    bool isWhole(const CategoryTile& tile) const;
    // Whether the product prints here: its category is whole, or it is chosen itself.
    bool isChosen(const CategoryTile& tile, const ProductRoutingOption& product) const;
    // How many of the tile's products are chosen themselves.
    int chosenCount(const CategoryTile& tile) const;
    // How many listed channels are chosen (ids of channels no longer listed stay, uncounted).
    int chosenChannelCount(const QList<RoutingOption>& channels) const;

    // The printer to store, or nothing while the name is blank. Host and USB name are both kept, whichever
    // connection is chosen; a new printer gets a new id and is enabled, an edited one keeps both.
    std::optional<PrinterDevice> answer() const;
};

}  // namespace velbay
