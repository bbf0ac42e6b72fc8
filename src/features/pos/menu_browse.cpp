/*
 * Works out what the menu grid shows for a drill path and a search text, and how its cards look.
 * Categories are first reduced to those that lead to products. The grid then lists either a
 * category level or the search matches, using prebuilt keys when they fit the product list and a
 * plain scan otherwise. Products travel as positions in that list until the content is assembled,
 * so keys, positions and list have to belong together.
 */
#include "features/pos/menu_browse.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace velbay {

namespace {

// Keeps the categories that hold products and their ancestors, in the given order. If only Tea
// holds products under Drinks, Hot, Tea, all three stay, while an empty sibling Cold goes.
template <class HoldsProducts>
std::vector<CategoryRow> categoriesLeadingTo(const std::vector<CategoryRow>& categories,
                                             const HoldsProducts& holdsProducts)
{
    // The pointers refer into categories, which must stay unchanged while the map is used.
    QHash<QString, const CategoryRow*> byId;
    for (const CategoryRow& category : categories) {
        byId.insert(category.id, &category);
    }
    QSet<QString> kept;
    for (const CategoryRow& category : categories) {
        if (!holdsProducts(category.id)) {
            continue;
        }
        std::optional<QString> id = category.id;
        // Stops at a kept id too, so a cycle of parents cannot loop.
        while (id && !kept.contains(*id)) {
            kept.insert(*id);
            const CategoryRow* row = byId.value(*id);
            // A parent id with no row ends the climb. It stays in the kept set but adds nothing,
            // as the last pass copies only existing rows.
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

}  // namespace

std::vector<CategoryRow> branchCategories(const std::vector<CategoryRow>& categories,
                                          const std::vector<ProductRow>& products)
{
    QSet<QString> withProducts;
    for (const ProductRow& product : products) {
        withProducts.insert(product.categoryId);
    }
    return categoriesLeadingTo(categories, [&withProducts](const QString& id) { return withProducts.contains(id); });
}

std::vector<CategoryRow> branchCategories(const std::vector<CategoryRow>& categories, const MenuSearchKeys& keys)
{
    return categoriesLeadingTo(categories, [&keys](const QString& id) { return keys.holdsCategory(id); });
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

namespace {

// Closes each product's part of a key; no name holds it, so no match runs from one part into the next.
constexpr QChar kKeySeparator = QChar(u'\0');

// Simple case folding, code point by code point, as a comparison without case does: the key is as long
// as the text, unlike QString::toCaseFolded's full folding (which makes "ss" of "ß").
void appendFolded(QString& key, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        // A surrogate pair is folded as one code point and its second half skipped. A lone
        // surrogate falls to the else branch as a single unit.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, text.at(i + 1)));
            if (QChar::requiresSurrogates(folded)) {
                key += QChar(QChar::highSurrogate(folded));
                key += QChar(QChar::lowSurrogate(folded));
            } else {
                key += QChar(static_cast<char16_t>(folded));
            }
            ++i;
        } else {
            key += unit.toCaseFolded();
        }
    }
}

QString folded(const QString& text)
{
    QString key;
    key.reserve(text.size());
    appendFolded(key, text);
    return key;
}

// The products whose part of `key` holds `needle`, ascending; after a hit the scan goes on at the next
// product, so each is listed once.
void collectMatches(const QString& key, const std::vector<qsizetype>& starts, QStringView needle,
                    std::vector<std::size_t>& found)
{
    const QStringView text(key);
    qsizetype from = 0;
    // The needle must not be empty, and starts must end with the key's length. Then a hit lies
    // before that last entry and next can be dereferenced. With starts 0, 10, 25, 40, a hit at 12
    // finds 25 at index 2, so it belongs to product 1 and the scan goes on at 25.
    while ((from = text.indexOf(needle, from)) >= 0) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), from);
        found.push_back(static_cast<std::size_t>(next - starts.begin() - 1));
        from = *next;
    }
}

}  // namespace

// Joins the searchable text into two long keys and notes where each product begins. A first
// product named Tea with barcode 123 takes 3 + 1 + 3 + 1 units, so the second starts at 8 in the
// folded key. Positions are added in list order, so each category's list is ascending.
MenuSearchKeys::MenuSearchKeys(const std::vector<ProductRow>& products)
{
    m_foldedStarts.reserve(products.size() + 1);
    m_arabicStarts.reserve(products.size() + 1);
    for (std::size_t at = 0; at < products.size(); ++at) {
        const ProductRow& product = products[at];
        m_byCategory[product.categoryId].push_back(at);
        m_foldedStarts.push_back(m_folded.size());
        appendFolded(m_folded, product.nameEn);
        m_folded += kKeySeparator;
        if (product.barcode) {
            appendFolded(m_folded, *product.barcode);
            m_folded += kKeySeparator;
        }
        m_arabicStarts.push_back(m_arabic.size());
        m_arabic += product.nameAr;
        m_arabic += kKeySeparator;
    }
    // The closing entries bound the last product, which collectMatches relies on to end its scan.
    m_foldedStarts.push_back(m_folded.size());
    m_arabicStarts.push_back(m_arabic.size());
    m_folded.squeeze();
    m_arabic.squeeze();
}

std::optional<std::vector<std::size_t>> MenuSearchKeys::matching(const QString& query) const
{
    // A query with the separator could match across two parts. No value means the keys cannot
    // answer and the caller has to scan; an empty list means nothing matched.
    if (query.contains(kKeySeparator)) {
        return std::nullopt;
    }
    std::vector<std::size_t> inEnglish;
    collectMatches(m_folded, m_foldedStarts, folded(query), inEnglish);
    // The Arabic name is compared as stored, with the query as typed (lower-cased), as matchesQuery does.
    std::vector<std::size_t> inArabic;
    collectMatches(m_arabic, m_arabicStarts, query, inArabic);
    std::vector<std::size_t> found;
    found.reserve(inEnglish.size() + inArabic.size());
    // The union needs both lists ascending, which collectMatches provides, and lists a product
    // found in both once: 1, 4 and 2, 4 give 1, 2, 4.
    std::set_union(inEnglish.begin(), inEnglish.end(), inArabic.begin(), inArabic.end(), std::back_inserter(found));
    return found;
}

MenuGridContent menuGridContent(const std::vector<CategoryRow>& branchCategories,
                                const std::vector<ProductRow>& products, const QStringList& path,
                                const QString& searchText)
{
    // Builds the keys for this one call, folding every product; the overload that takes keys
    // avoids that on repeated calls.
    return menuGridContent(branchCategories, products, MenuSearchKeys(products), path, searchText);
}

MenuGridPlaces menuGridPlaces(const std::vector<CategoryRow>& branchCategories, const std::vector<ProductRow>& products,
                              const MenuSearchKeys& keys, const QStringList& path, const QString& searchText)
{
    MenuGridPlaces places;
    const QString query = menuQuery(searchText);
    // No value stands for the top level and compares equal to the missing parent of a root
    // category.
    const std::optional<QString> current = path.isEmpty() ? std::nullopt : std::optional<QString>(path.last());
    if (query.isEmpty()) {
        places.showDrillBar = !path.isEmpty();
        for (const CategoryRow& category : branchCategories) {
            if (category.parentId == current) {
                places.categories.push_back(category);
            }
        }
        if (!places.categories.empty()) {
            places.kind = MenuGridContent::Kind::categories;
            // The top level shows categories alone. Inside a category, its subcategories and its
            // own products are both collected, so the work goes on below.
            if (!current) {
                return places;
            }
        }
    }
    // Keys of another list (the pane read them before they followed a change) are not used.
    if (keys.size() == products.size()) {
        if (query.isEmpty() && current) {
            places.products = keys.inCategory(*current);
            return places;
        }
        if (!query.isEmpty()) {
            if (std::optional<std::vector<std::size_t>> found = keys.matching(query)) {
                places.products = std::move(*found);
                return places;
            }
        }
    }
    for (std::size_t at = 0; at < products.size(); ++at) {
        const ProductRow& product = products[at];
        // A search ignores the path and covers the whole list. Without a query, the top level gets
        // here only if it has no categories, and then every product passes.
        const bool passes =
            !query.isEmpty() ? matchesQuery(product, query) : (!current || product.categoryId == *current);
        if (passes) {
            places.products.push_back(at);
        }
    }
    return places;
}

MenuGridContent menuGridContent(const std::vector<CategoryRow>& branchCategories,
                                const std::vector<ProductRow>& products, const MenuSearchKeys& keys,
                                const QStringList& path, const QString& searchText)
{
    MenuGridPlaces places = menuGridPlaces(branchCategories, products, keys, path, searchText);
    MenuGridContent content{.kind = places.kind,
                            .categories = std::move(places.categories),
                            .products = {},
                            .showDrillBar = places.showDrillBar};
    content.products.reserve(places.products.size());
    for (const std::size_t at : places.products) {
        // The positions index this very list, so it must be the one passed to menuGridPlaces.
        content.products.push_back(products[at]);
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
                // Ids without a category and categories without a name in the chosen language are
                // left out, so no separator stands next to a gap.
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
    // FNV-1a in 32 bits, fed whole UTF-16 units instead of bytes. The unsigned product wraps by
    // definition, and no per-process seed enters, so a text has the same hash on every run.
    std::uint32_t hash = 2166136261u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return hash;
}

QColor letterPlaceholderColor(const QString& seed)
{
    // The remainder, 0 to 359, becomes a hue below 1: 90 gives 0.25. Saturation and lightness are
    // fixed, so seeds differ in hue only.
    return QColor::fromHslF(static_cast<float>(stableTextHash(seed) % 360) / 360.0f, 0.4f, 0.78f, 1.0f);
}

QString placeholderLetter(const QString& name)
{
    if (name.isEmpty()) {
        return QStringLiteral("?");
    }
    // A letter outside the basic plane is two code units; both belong to it.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    // Upper-casing can lengthen the result: "ß" becomes "SS".
    return name.left(length).toUpper();
}

ProductCardState productCardState(const ProductRow& product, bool unavailableAtBranch)
{
    // Stock counts only for products with a minimum threshold. Without one, a quantity of 0 leaves
    // the card enabled; with one, 0 or less disables it, whatever the threshold is.
    const bool outOfStock = product.stockMinThreshold.has_value() && product.stockQty <= 0;
    return {.enabled = !unavailableAtBranch && product.isAvailable && !outOfStock,
            .unavailableAtBranch = unavailableAtBranch};
}

}  // namespace velbay
