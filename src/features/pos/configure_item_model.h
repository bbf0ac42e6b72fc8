#pragma once

// The choice being made in the item configuration sheet: one variant (the first to start with) and, per
// modifier group, the picked options within the group's limits. The sheet draws it and calls it on every
// tap; it knows no widget.
//     ConfigureItemModel model(product);
//     model.togglePick(group, optionId);
//     if (!model.validate(l10n)) { cart.addConfigured(product, model.build()); }
#include "core/db/tables/products_table.h"
#include "core/models/menu.h"
#include "core/utils/money.h"
#include "features/cart/configured_item.h"
#include "shared/l10n/app_localizations.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velbay {

class ConfigureItemModel {
public:
    // Reads the product's variants and groups once: a catalogue copy while the sheet is open changes
    // nothing here. The unit price is the product's price where the till sells now, before any choice
    // (CartNotifier::unitPriceOf), so the sheet shows what the cart will charge.
    ConfigureItemModel(const ProductRow& product, Piastres unitPrice);

    const ProductRow& product() const { return m_product; }
    const QList<ProductVariant>& variants() const { return m_variants; }
    const QList<ModifierGroup>& groups() const { return m_groups; }
    const std::optional<ProductVariant>& selectedVariant() const { return m_selectedVariant; }

    // A variant cannot be deselected: choosing the chosen one keeps it.
    void selectVariant(const QString& variantId);

    // A group of max 1 or less is a single choice whose pick moves to the new option; a larger group
    // refuses a pick once full. A picked option is unpicked, in either kind.
    void togglePick(const ModifierGroup& group, const QString& optionId);
    bool isPicked(const QString& groupId, const QString& optionId) const;

    // The hint beside a group's title: required, an exact count, an upper bound, or none.
    std::optional<QString> groupHelper(const ModifierGroup& group, const AppLocalizations& l10n) const;

    // The first group, in order, that breaks its rule, as its message; none when every group is met.
    std::optional<QString> validate(const AppLocalizations& l10n) const;

    // The unit price, the variant's delta and every picked option's delta.
    Piastres previewUnitPrice() const;

    // The choice, its options in group and option order whatever the order of the taps.
    ConfiguredItem build() const;

private:
    ProductRow m_product;
    Piastres m_unitPrice;
    QList<ProductVariant> m_variants;
    QList<ModifierGroup> m_groups;
    std::optional<ProductVariant> m_selectedVariant;
    QHash<QString, QSet<QString>> m_picks;  // group id -> picked option ids
};

}  // namespace velbay
