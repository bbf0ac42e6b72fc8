/*
 * Moves a printer between its stored form and the texts and id lists an editor changes.
 * PrinterEditorForm::of() fills the form, categoryTiles() groups the routing data into tiles, the
 * queries match those tiles against the form's id lists, and answer() builds the device to store.
 * The id lists are not filtered against the routing data, so an id that matches no loaded option
 * survives from of() to answer().
 */
#include "features/printer/printer_editor_form.h"

#include <QSet>

namespace velbay {

int printerPortFrom(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // toInt() clears ok for a text that is no whole number, so "abc" and "70000" both give 9100
    // while " 515 " gives 515.
    return ok && port >= 1 && port <= 65535 ? port : 9100;
}

void setListed(QStringList& ids, const QString& id, bool listed)
{
    if (!listed) {
        // Removes every copy, so the id is gone even from a list that held it twice.
        ids.removeAll(id);
    } else if (!ids.contains(id)) {
        ids.append(id);
    }
}

QList<CategoryTile> categoryTiles(const RoutingData& routing)
{
    QList<CategoryTile> tiles;
    QSet<QString> categoryIds;
    for (const RoutingOption& category : routing.categories) {
        tiles.append({category, {}});
        categoryIds.insert(category.id);
    }
    CategoryTile uncategorised;
    for (const ProductRoutingOption& product : routing.products) {
        // Catches products whose category was left out of the routing data, for instance as
        // deleted; without this tile they could not be chosen at all.
        if (!categoryIds.contains(product.categoryId)) {
            uncategorised.products.append(product);
            continue;
        }
        // Each tile holds a category here, because the uncategorised one is appended only after
        // this loop; that makes the unchecked tile.category access valid.
        for (CategoryTile& tile : tiles) {
            if (tile.category->id == product.categoryId) {
                tile.products.append(product);
            }
        }
    }
    if (!uncategorised.products.isEmpty()) {
        tiles.append(std::move(uncategorised));
    }
    return tiles;
}

PrinterEditorForm PrinterEditorForm::of(const std::optional<PrinterDevice>& printer)
{
    PrinterEditorForm form;
    // The whole device is kept because answer() takes the id and the enabled state from it.
    form.edited = printer;
    if (printer) {
        form.name = printer->name;
        form.host = printer->host;
        form.port = QString::number(printer->port);
        form.usbName = printer->usbName;
        form.connection = printer->connection;
        form.role = printer->role;
        form.paperWidthChars = printer->paperWidthChars;
        // Going through setListed() drops duplicates and keeps the order: a, b, a opens as a, b.
        for (const QString& id : printer->modules) {
            setListed(form.modules, id, true);
        }
        for (const QString& id : printer->categoryIds) {
            setListed(form.categoryIds, id, true);
        }
        for (const QString& id : printer->productIds) {
            setListed(form.productIds, id, true);
        }
    }
    return form;
}

bool PrinterEditorForm::isWhole(const CategoryTile& tile) const
{
    // The category test comes first, since the uncategorised tile has none to read an id from.
    return tile.category && categoryIds.contains(tile.category->id);
}

bool PrinterEditorForm::isChosen(const CategoryTile& tile, const ProductRoutingOption& product) const
{
    return isWhole(tile) || productIds.contains(product.id);
}

int PrinterEditorForm::chosenCount(const CategoryTile& tile) const
{
    int chosen = 0;
    for (const ProductRoutingOption& product : tile.products) {
        // A product covered only by its whole category is not counted: a whole category of three
        // with no product listed itself gives 0.
        chosen += productIds.contains(product.id) ? 1 : 0;
    }
    return chosen;
}

int PrinterEditorForm::chosenChannelCount(const QList<RoutingOption>& channels) const
{
    int chosen = 0;
    for (const RoutingOption& channel : channels) {
        chosen += modules.contains(channel.id) ? 1 : 0;
    }
    return chosen;
}

std::optional<PrinterDevice> PrinterEditorForm::answer() const
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty()) {
        return std::nullopt;
    }
    PrinterDevice device;
    // Keeping the id of an edited printer matters because kitchen tickets find their printer by
    // it.
    device.id = edited ? edited->id : PrinterDevice::newId();
    device.name = trimmedName;
    device.role = role;
    device.connection = connection;
    device.host = host.trimmed();
    device.port = printerPortFrom(port);
    device.usbName = usbName.trimmed();
    device.paperWidthChars = paperWidthChars;
    device.enabled = edited ? edited->enabled : true;
    device.modules = modules;
    device.categoryIds = categoryIds;
    device.productIds = productIds;
    return device;
}

}  // namespace velbay
