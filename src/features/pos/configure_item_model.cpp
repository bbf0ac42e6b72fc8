/*
 * Keeps the variant and modifier choices for one product and turns them into a price preview and a
 * cart item. Taps change the selected variant or the per-group sets of picked ids; validation,
 * pricing and building only read them. Building does not validate, so validate has to be asked
 * first.
 */
#include "features/pos/configure_item_model.h"

#include "core/repositories/product_menu_config.h"
#include "shared/l10n/texts.h"

namespace velbay {

// The velbay:: qualifiers are needed: inside the class, the plain name variants would find the
// getter instead of the free function.
ConfigureItemModel::ConfigureItemModel(const ProductRow& product, Piastres unitPrice)
    : m_product(product),
      m_unitPrice(unitPrice),
      m_variants(velbay::variants(product)),
      m_groups(velbay::modifierGroups(product))
{
    if (!m_variants.isEmpty()) {
        m_selectedVariant = m_variants.first();
    }
    for (const ModifierGroup& group : m_groups) {
        m_picks.insert(group.id, {});
    }
}

void ConfigureItemModel::selectVariant(const QString& variantId)
{
    // An unknown id matches nothing and leaves the selection as it was.
    for (const ProductVariant& variant : m_variants) {
        if (variant.id == variantId) {
            m_selectedVariant = variant;
            return;
        }
    }
}

void ConfigureItemModel::togglePick(const ModifierGroup& group, const QString& optionId)
{
    QSet<QString>& picks = m_picks[group.id];
    // Removal comes before the limit check, so a full group can still be unpicked. With max 2 and
    // a, b picked, tapping c does nothing; tapping a and then c gives b, c.
    if (picks.remove(optionId)) {
        return;
    }
    if (group.max <= 1) {
        picks.clear();
    } else if (picks.size() >= group.max) {
        return;
    }
    picks.insert(optionId);
}

bool ConfigureItemModel::isPicked(const QString& groupId, const QString& optionId) const
{
    const auto picks = m_picks.constFind(groupId);
    return picks != m_picks.constEnd() && picks->contains(optionId);
}

std::optional<QString> ConfigureItemModel::groupHelper(const ModifierGroup& group, const AppLocalizations& l10n) const
{
    // The order decides which hint wins: a required group with min 2 and max 2 says required, an
    // optional one says exactly 2. Min 0 and max 1 gives no hint.
    if (group.required) {
        return l10n(texts::posRequired);
    }
    if (group.min == group.max && group.min > 0) {
        return l10n(texts::posPickExactly).arg(group.min);
    }
    if (group.max >= 2) {
        return l10n(texts::posPickUpTo).arg(group.max);
    }
    return std::nullopt;
}

std::optional<QString> ConfigureItemModel::validate(const AppLocalizations& l10n) const
{
    for (const ModifierGroup& group : m_groups) {
        const qsizetype count = m_picks.value(group.id).size();
        const QString name = l10n.isArabic() ? group.nameAr : group.nameEn;
        if (group.required && count == 0) {
            return l10n(texts::posGroupRequired).arg(name);
        }
        // This applies to optional groups too: min 2 with nothing picked fails here. The upper
        // limit needs no test, since togglePick keeps it.
        if (count < group.min) {
            return l10n(texts::posPickAtLeast).arg(group.min).arg(name);
        }
    }
    return std::nullopt;
}

Piastres ConfigureItemModel::previewUnitPrice() const
{
    // A unit price of 5000, a variant delta of 1000 and picked options of 500 and 250 give 6750.
    // Without a variant the delta is 0.
    Piastres price = m_unitPrice + (m_selectedVariant ? m_selectedVariant->priceDeltaPiastres : 0);
    for (const ModifierGroup& group : m_groups) {
        for (const ModifierOption& option : group.options) {
            if (isPicked(group.id, option.id)) {
                price += option.priceDeltaPiastres;
            }
        }
    }
    return price;
}

ConfiguredItem ConfigureItemModel::build() const
{
    ConfiguredItem item{.variant = m_selectedVariant, .modifiers = {}};
    for (const ModifierGroup& group : m_groups) {
        for (const ModifierOption& option : group.options) {
            if (isPicked(group.id, option.id)) {
                // Names and price delta are copied into the selection, so the item does not refer
                // back to this model.
                item.modifiers.append(ModifierSelection{.groupId = group.id,
                                                        .optionId = option.id,
                                                        .nameSnapshotAr = option.nameAr,
                                                        .nameSnapshotEn = option.nameEn,
                                                        .priceDeltaPiastres = option.priceDeltaPiastres});
            }
        }
    }
    return item;
}

}  // namespace velbay
