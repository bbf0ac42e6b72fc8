#include "features/pos/menu_browse.h"

#include <QHash>
#include <QSet>

namespace velbay {

std::vector<CategoryRow> branchCategories(const std::vector<CategoryRow>& categories,
                                          const std::vector<ProductRow>& products)
{
    QSet<QString> withProducts;
    for (const ProductRow& product : products) {
        withProducts.insert(product.categoryId);
    }
    QHash<QString, const CategoryRow*> byId;
    for (const CategoryRow& category : categories) {
        byId.insert(category.id, &category);
    }
    QSet<QString> kept;
    for (const CategoryRow& category : categories) {
        if (!withProducts.contains(category.id)) {
            continue;
        }
        std::optional<QString> id = category.id;
        // Stops at a kept id too, so a cycle of parents cannot loop.
        while (id && !kept.contains(*id)) {
            kept.insert(*id);
            const CategoryRow* row = byId.value(*id);
            id = row ? row->parentId : std::nullopt;
        }
    }
    std::vector<CategoryRow> result;
    for (const CategoryRow& category : categories) {
        if (kept.contains(category.id)) {
            result.push_back(category);
        }
    }
    return result;
}

QString menuQuery(const QString& searchText)
{
    return searchText.trimmed().toLower();
}

bool matchesQuery(const ProductRow& product, const QString& query)
{
    // The query is already lower case; comparing without case spares a lowered copy of every name.
    return product.nameEn.contains(query, Qt::CaseInsensitive) || product.nameAr.contains(query) ||
           (product.barcode && product.barcode->contains(query, Qt::CaseInsensitive));
}

MenuGridContent menuGridContent(const std::vector<CategoryRow>& branchCategories,
                                const std::vector<ProductRow>& products, const QStringList& path,
                                const QString& searchText)
{
    MenuGridContent content;
    const QString query = menuQuery(searchText);
    const std::optional<QString> current = path.isEmpty() ? std::nullopt : std::optional<QString>(path.last());
    if (query.isEmpty()) {
        content.showDrillBar = !path.isEmpty();
        for (const CategoryRow& category : branchCategories) {
            if (category.parentId == current) {
                content.categories.push_back(category);
            }
        }
        if (!content.categories.empty()) {
            content.kind = MenuGridContent::Kind::categories;
            if (!current) {
                return content;
            }
        }
    }
    for (const ProductRow& product : products) {
        const bool passes =
            !query.isEmpty() ? matchesQuery(product, query) : (!current || product.categoryId == *current);
        if (passes) {
            content.products.push_back(product);
        }
    }
    return content;
}

QString drillPathText(const QStringList& path, const std::vector<CategoryRow>& branchCategories, bool arabic)
{
    QStringList names;
    for (const QString& id : path) {
        for (const CategoryRow& category : branchCategories) {
            if (category.id == id) {
                const QString name = arabic ? category.nameAr : category.nameEn;
                if (!name.isEmpty()) {
                    names << name;
                }
                break;
            }
        }
    }
    return names.join(QStringLiteral(" › "));
}

std::uint32_t stableTextHash(const QString& text)
{
    std::uint32_t hash = 2166136261u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return hash;
}

QColor letterPlaceholderColor(const QString& seed)
{
    return QColor::fromHslF(static_cast<float>(stableTextHash(seed) % 360) / 360.0f, 0.4f, 0.78f, 1.0f);
}

QString placeholderLetter(const QString& name)
{
    if (name.isEmpty()) {
        return QStringLiteral("?");
    }
    // A letter outside the basic plane is two code units; both belong to it.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

ProductCardState productCardState(const ProductRow& product, bool unavailableAtBranch)
{
    const bool outOfStock = product.stockMinThreshold.has_value() && product.stockQty <= 0;
    return {.enabled = !unavailableAtBranch && product.isAvailable && !outOfStock,
            .unavailableAtBranch = unavailableAtBranch};
}

}  // namespace velbay
