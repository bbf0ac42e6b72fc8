#pragma once

// What the menu pane shows, as plain functions over the local rows, so the grid only draws their answer:
//     const auto kept = branchCategories(categories, products);
//     const MenuGridContent content = menuGridContent(kept, products, path, search);
//     if (content.kind == MenuGridContent::Kind::categories) { /* cards of content.categories */ }
// Searching is one pass over the products' search keys, laid out once per list (MenuSearchKeys): the grid
// searches on every keystroke.
#include "core/db/tables/categories_table.h"
#include "core/db/tables/products_table.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velbay {

// The categories that lead to at least one of the products, in the categories' order: each category that
// holds a product, and its ancestors up to the top or to the first parent that is not in the list. A
// category whose chain leaves the list (its parent inactive or gone) is kept, though no top-level chip
// leads to it.
std::vector<CategoryRow> branchCategories(const std::vector<CategoryRow>& categories,
                                          const std::vector<ProductRow>& products);
class MenuSearchKeys;
// The same, reading which categories hold products from the products' search keys.
std::vector<CategoryRow> branchCategories(const std::vector<CategoryRow>& categories, const MenuSearchKeys& keys);

// The search field's text as the grid reads it: trimmed and lower-cased.
QString menuQuery(const QString& searchText);

// Whether a product is found by a query (already menuQuery'd, not empty): its English name in any case,
// its Arabic name as stored, or its barcode in any case contains the query.
bool matchesQuery(const ProductRow& product, const QString& query);

// The products' search texts laid out once per list in two compact texts, so that a keystroke is one
// scan of each instead of a look at every product's strings: the English names and barcodes case folded,
// the Arabic names as stored, each product's part closed by a separator. Beside them, each category's
// products, so that opening a category looks at its own products only.
class MenuSearchKeys {
public:
    MenuSearchKeys() = default;
    explicit MenuSearchKeys(const std::vector<ProductRow>& products);

    // The positions, ascending, of the products that matchesQuery finds for the query (already
    // menuQuery'd, not empty); none for a query that holds the separator, which only a product by product
    // look answers.
    std::optional<std::vector<std::size_t>> matching(const QString& query) const;
    // The positions, ascending, of the products whose category is `categoryId`.
    std::vector<std::size_t> inCategory(const QString& categoryId) const { return m_byCategory.value(categoryId); }
    bool holdsCategory(const QString& categoryId) const { return m_byCategory.contains(categoryId); }
    std::size_t size() const { return m_foldedStarts.empty() ? 0 : m_foldedStarts.size() - 1; }

private:
    QHash<QString, std::vector<std::size_t>> m_byCategory;
    QString m_folded;
    QString m_arabic;
    // Where each product's part starts, and one past the last part's end.
    std::vector<qsizetype> m_foldedStarts;
    std::vector<qsizetype> m_arabicStarts;
};

struct MenuGridContent {
    enum class Kind { categories, products };
    Kind kind = Kind::products;
    std::vector<CategoryRow> categories;  // the cards, for Kind::categories
    // The products that pass, in the list's order; for Kind::categories, the category's own products that
    // follow its children's cards.
    std::vector<ProductRow> products;
    bool showDrillBar = false;  // the path's bar above the grid
};

// The same content with its products as their positions in the list, ascending: what the grid keeps, so
// that a keystroke over a long menu copies no product.
struct MenuGridPlaces {
    MenuGridContent::Kind kind = MenuGridContent::Kind::products;
    std::vector<CategoryRow> categories;
    std::vector<std::size_t> products;
    bool showDrillBar = false;
};

// Browsing shows the current category's children while it has any, followed by the category's own
// products (a drink sold under "Cold drinks" beside its "Juices"); a category without children shows its
// direct products, and the top shows its categories, or every product when there are none. A query
// searches every product and ignores the path.
// `keys` are those of `products`.
MenuGridPlaces menuGridPlaces(const std::vector<CategoryRow>& branchCategories, const std::vector<ProductRow>& products,
                              const MenuSearchKeys& keys, const QStringList& path, const QString& searchText);
// The same with the products' rows.
MenuGridContent menuGridContent(const std::vector<CategoryRow>& branchCategories,
                                const std::vector<ProductRow>& products, const MenuSearchKeys& keys,
                                const QStringList& path, const QString& searchText);
// The same, laying out the keys for this one call.
MenuGridContent menuGridContent(const std::vector<CategoryRow>& branchCategories,
                                const std::vector<ProductRow>& products, const QStringList& path,
                                const QString& searchText);

// The names of the path's categories, each in the language, joined by " › "; ids that are not branch
// categories are skipped.
QString drillPathText(const QStringList& path, const std::vector<CategoryRow>& branchCategories, bool arabic);

// FNV-1a (32 bits) of the text's UTF-16 code units: the same on every run, unlike qHash.
std::uint32_t stableTextHash(const QString& text);

// The colour of a card without a picture: the hue from the seed's stable hash (0..359), saturation 0.4,
// lightness 0.78, opaque.
QColor letterPlaceholderColor(const QString& seed);

// The letter of such a card: the name's first character in upper case, "?" for an empty name.
QString placeholderLetter(const QString& name);

// A product card's state at the branch.
struct ProductCardState {
    bool enabled = true;
    bool unavailableAtBranch = false;  // the branch's override: the badge says "Unavailable", not out of stock
};
// Disabled when the branch marked it unavailable, it is switched off, or its stock is tracked and at 0 or
// below; stock that is not tracked never disables it.
ProductCardState productCardState(const ProductRow& product, bool unavailableAtBranch);

}  // namespace velbay
