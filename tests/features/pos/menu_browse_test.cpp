// What the menu pane shows without a window: the categories that lead to the branch's products, browsing
// by path, the search, the cards' state and the colour of a card without a picture.
#include "features/pos/menu_browse.h"

#include <gtest/gtest.h>

#include <optional>

namespace velbay {
namespace {

// Without a parent id the category is a top-level one. The names default to empty, which the drill
// path test uses for a category it has to skip.
CategoryRow category(const char* id, std::optional<QString> parentId = std::nullopt, const char* nameEn = "",
                     const char* nameAr = "")
{
    CategoryRow row;
    row.id = QString::fromUtf8(id);
    row.parentId = std::move(parentId);
    row.nameEn = QString::fromUtf8(nameEn);
    row.nameAr = QString::fromUtf8(nameAr);
    return row;
}

// The barcode is optional on purpose: a product with none and a product with an empty one are
// different rows, and the search tests use both.
ProductRow product(const char* id, const char* categoryId, const char* nameEn = "", const char* nameAr = "",
                   std::optional<QString> barcode = std::nullopt)
{
    ProductRow row;
    row.id = QString::fromUtf8(id);
    row.categoryId = QString::fromUtf8(categoryId);
    row.nameEn = QString::fromUtf8(nameEn);
    row.nameAr = QString::fromUtf8(nameAr);
    row.barcode = std::move(barcode);
    return row;
}

// Keeps the order and any duplicates of the rows, so comparing the result with a list checks the
// sequence as well as the members.
template <class Row>
QStringList menuIdsOf(const std::vector<Row>& rows)
{
    QStringList ids;
    for (const Row& row : rows) {
        ids << row.id;
    }
    return ids;
}

TEST(BranchCategories, KeepsCategoriesThatLeadToProducts)
{
    const QString a = QStringLiteral("A");
    // No row in the table carries this id, which is how a category looks when its parent has been
    // left out of the list.
    const QString inactive = QStringLiteral("gone");
    struct Case {
        const char* name;
        std::vector<CategoryRow> categories;
        std::vector<ProductRow> products;
        QStringList expected;
    };
    // A category is kept when it holds a product or lies above one that does. In the first row p1
    // is in B, so B is kept, then its parent A, while C has nothing below it. In the cycle row A
    // and B name each other as parent, so the walk has to stop at a category it has already seen.
    const std::vector<Case> cases = {
        {"a parent without products of its own is kept for its child; an empty category is not",
         {category("A"), category("B", a), category("C")},
         {product("p1", "B")},
         {"A", "B"}},
        {"the list's order, not the products' order",
         {category("C"), category("A"), category("B", a)},
         {product("p1", "B"), product("p2", "C")},
         {"C", "A", "B"}},
        {"a category whose parent is inactive (not listed) is kept, the walk stops there",
         {category("D", inactive)},
         {product("p1", "D")},
         {"D"}},
        {"products in a category that is not listed keep nothing", {category("A")}, {product("p1", "X")}, {}},
        {"no products: no categories", {category("A"), category("B", a)}, {}, {}},
        {"a cycle of parents ends",
         {category("A", QStringLiteral("B")), category("B", a)},
         {product("p", "A")},
         {"A", "B"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menuIdsOf(branchCategories(c.categories, c.products)), c.expected) << c.name;
        // The selling screen reads which categories hold products from the products' search keys.
        EXPECT_EQ(menuIdsOf(branchCategories(c.categories, MenuSearchKeys(c.products))), c.expected) << c.name;
    }
}

TEST(MenuGridContent, BrowsesByPathAndSearchesEveryProduct)
{
    const QString a = QStringLiteral("A");
    const std::vector<CategoryRow> categories = {category("A", std::nullopt, "Drinks", "مشروبات"),
                                                 category("B", a, "Juice", "عصير"), category("E")};
    // The orange juice sits two levels down, in B below A, so finding it by search from the top
    // shows that the search covers the whole branch and not just the open category.
    const std::vector<ProductRow> products = {
        product("burger", "E", "Beef burger", "برجر لحم", QStringLiteral("6221234567890")),
        product("cola", "A", "Cola", "كولا"),
        product("orange", "B", "Orange juice", "عصير برتقال", QStringLiteral("ABC-77")),
    };
    using Kind = MenuGridContent::Kind;
    struct Case {
        const char* name;
        QStringList path;
        QString search;
        Kind kind;
        QStringList expected;
        bool drillBar;
        // Defaults to empty so that rows without products of their own can leave it out.
        QStringList ownProducts = {};  // after the cards of Kind::categories
    };
    // The last id of the path is the open category, and a gone one gives an empty product list
    // instead of falling back to the top. For a search, " BUR " loses its spaces and its capitals
    // and is then found inside "Beef burger". A query made of spaces alone has nothing left after
    // that and counts as browsing.
    const std::vector<Case> cases = {
        {"All shows the top-level cards", {}, {}, Kind::categories, {"A", "E"}, false},
        {"a category with a child shows the child's card, then its own products",
         {"A"},
         {},
         Kind::categories,
         {"B"},
         true,
         {"cola"}},
        {"a leaf shows its direct products", {"A", "B"}, {}, Kind::products, {"orange"}, true},
        {"a path id that is gone shows nothing", {"gone"}, {}, Kind::products, {}, true},
        {"capitals and spaces around the query", {}, QStringLiteral(" BUR "), Kind::products, {"burger"}, false},
        {"any position in the English name", {}, QStringLiteral("juice"), Kind::products, {"orange"}, false},
        {"Arabic by containment", {}, QStringLiteral("برتقال"), Kind::products, {"orange"}, false},
        {"part of a barcode", {}, QStringLiteral("4567"), Kind::products, {"burger"}, false},
        {"a barcode in any case", {}, QStringLiteral("abc-7"), Kind::products, {"orange"}, false},
        {"the path is ignored while searching, and so is the drill bar",
         {"A", "B"},
         QStringLiteral("cola"),
         Kind::products,
         {"cola"},
         false},
        {"no match", {}, QStringLiteral("pizza"), Kind::products, {}, false},
        {"a query of spaces browses", {"A"}, QStringLiteral("   "), Kind::categories, {"B"}, true, {"cola"}},
    };
    // The grid gets the filtered categories, not the raw list. Here all three stay: B holds the
    // orange juice, A lies above it and holds the cola, and E holds the burger.
    const std::vector<CategoryRow> kept = branchCategories(categories, products);
    for (const Case& c : cases) {
        const MenuGridContent content = menuGridContent(kept, products, c.path, c.search);
        EXPECT_EQ(content.kind, c.kind) << c.name;
        // In this kind the content fills two lists, the category cards and the open category's own
        // products. In the other kind the product list is the one compared with the expected ids
        // below.
        if (c.kind == Kind::categories) {
            EXPECT_EQ(menuIdsOf(content.products), c.ownProducts) << c.name;
        }
        EXPECT_EQ(content.kind == Kind::categories ? menuIdsOf(content.categories) : menuIdsOf(content.products),
                  c.expected)
            << c.name;
        EXPECT_EQ(content.showDrillBar, c.drillBar) << c.name;
    }
}

// The laid-out keys find exactly what a look at each product finds, where the layout could go wrong: a
// match that would run across two products or from a name into a barcode, folding that changes a
// character's length, characters outside the basic plane, the Arabic name compared as stored.
TEST(MenuSearchKeys, FindWhatEachProductMatches)
{
    // Tea and ale are neighbours with barcodes, so glued text could produce false matches. The ß
    // can fold to two letters, which shifts the positions after it. The two Deseret letters are
    // the capital and small form of one letter, and each takes two UTF-16 units.
    const std::vector<ProductRow> products = {
        product("tea", "A", "Tea", "شاي", QStringLiteral("111")),
        product("ale", "A", "Ale", "", QStringLiteral("222")),
        product("strasse", "A", "Straße Grill", "STRASSE"),
        product("sigma", "A", "ΣΟΥΒΛΑΚΙ", "ς"),
        product("emoji", "A", "Deseret 𐐀", "", QStringLiteral("𐐨x")),
        product("none", "A", "", "", QStringLiteral("")),
        product("upper-arabic", "A", "", "ABC"),
    };
    const MenuSearchKeys keys(products);
    ASSERT_EQ(keys.size(), products.size());
    // Some of these appear only if texts run together: "teaa" from tea and ale, "a1" from the name
    // Tea into its barcode 111, and "1112" from the barcodes 111 and 222.
    for (const char* typed : {"tea",  "ea", "teaa", "ale", "a1", "1112", "22",  "ss",  "straße", "strasse",
                              "σουβ", "ς",  "σ",    "𐐨",   "𐐀",  "𐐨x",   "abc", "شاي", "e",      "1"}) {
        const QString query = menuQuery(QString::fromUtf8(typed));
        // The expected positions come from testing each product alone, so the plain matcher is the
        // reference and the keys must agree with it. They are gathered in rising order, and the
        // keys must return them in that order too.
        std::vector<std::size_t> expected;
        for (std::size_t at = 0; at < products.size(); ++at) {
            if (matchesQuery(products[at], query)) {
                expected.push_back(at);
            }
        }
        EXPECT_EQ(keys.matching(query), expected) << typed;
    }
    // The separator between products is never part of a match: such a query is left to each product.
    EXPECT_EQ(keys.matching(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("2")), std::nullopt);
    // The name "a" followed by a separator would look like a match for this query if the laid-out
    // text were searched directly. The grid has to fall back to testing the product itself, whose
    // name holds no such character.
    const std::vector<ProductRow> nul = {product("nul", "A", "a")};
    const QString withNul = QStringLiteral("a") + QChar(u'\0');
    EXPECT_TRUE(menuGridContent({}, nul, {}, withNul).products.empty());
}

// With no categories there are no cards to open, so an empty path must list the products directly.
// Otherwise they could be reached only by searching.
TEST(MenuGridContent, WithoutCategoriesEveryProductIsListed)
{
    const std::vector<ProductRow> products = {product("p1", "X"), product("p2", "Y")};
    const MenuGridContent content = menuGridContent(branchCategories({}, products), products, {}, {});
    EXPECT_EQ(content.kind, MenuGridContent::Kind::products);
    EXPECT_EQ(menuIdsOf(content.products), (QStringList{"p1", "p2"}));
}

TEST(DrillPath, JoinsTheNamesInTheLanguageAndSkipsTheUnknown)
{
    const std::vector<CategoryRow> kept = {category("A", std::nullopt, "Drinks", "مشروبات"),
                                           category("B", QStringLiteral("A"), "Juice", "عصير"),
                                           category("N", QStringLiteral("B"))};
    EXPECT_EQ(drillPathText({"A", "B"}, kept, false), QStringLiteral("Drinks › Juice"));
    EXPECT_EQ(drillPathText({"A", "B"}, kept, true), QStringLiteral("مشروبات › عصير"));
    // The id "gone" has no row and N has no name. Both are left out together with their separator,
    // so no empty step shows between the two names.
    EXPECT_EQ(drillPathText({"A", "gone", "N", "B"}, kept, false), QStringLiteral("Drinks › Juice"));
}

TEST(ProductCard, StockCountsOnlyWhenTracked)
{
    struct Case {
        const char* name;
        std::optional<double> threshold;
        double stock;
        bool isAvailable;
        bool unavailableAtBranch;
        bool enabled;
    };
    // A threshold being present is what turns tracking on; its value does not disable a card. A
    // stock of 0.5 under a threshold of 5 stays enabled, while a stock of -3 without a threshold
    // is enabled as well.
    const std::vector<Case> cases = {
        {"stock not tracked, below zero", std::nullopt, -3, true, false, true},
        {"tracked, at zero", 0.0, 0, true, false, false},
        {"tracked, below zero", 5.0, -1, true, false, false},
        {"tracked, in stock", 5.0, 0.5, true, false, true},
        {"switched off in the catalogue", std::nullopt, 10, false, false, false},
        {"unavailable at the branch", std::nullopt, 10, true, true, false},
    };
    for (const Case& c : cases) {
        ProductRow row = product("p", "c");
        row.stockMinThreshold = c.threshold;
        row.stockQty = c.stock;
        row.isAvailable = c.isAvailable;
        const ProductCardState state = productCardState(row, c.unavailableAtBranch);
        EXPECT_EQ(state.enabled, c.enabled) << c.name;
        // The branch flag is reported apart from the enabled state, so a card switched off in the
        // catalogue is disabled without being marked unavailable at the branch.
        EXPECT_EQ(state.unavailableAtBranch, c.unavailableAtBranch) << c.name;
    }
}

TEST(LetterPlaceholder, ColourComesFromAStableHashOfTheSeed)
{
    // FNV-1a's published values: a hash that changed between runs or builds would change every card.
    EXPECT_EQ(stableTextHash(QString()), 2166136261u);
    EXPECT_EQ(stableTextHash(QStringLiteral("a")), 0xe40c292cu);
    EXPECT_EQ(stableTextHash(QStringLiteral("foobar")), 0xbf9cf968u);
    for (const QString& seed : {QStringLiteral("prod_espresso"), QStringLiteral("cat_cold"), QString()}) {
        const QColor colour = letterPlaceholderColor(seed);
        // The hue is the hash modulo 360. For the empty seed that is 2166136261 % 360 = 61. The
        // hash has to stay unsigned, since a negative remainder would not be a valid hue.
        EXPECT_EQ(colour.hslHue(), static_cast<int>(stableTextHash(seed) % 360)) << seed.toStdString();
        // QColor keeps its components as 16-bit integers, so the fractions do not come back
        // exactly and need a small tolerance.
        EXPECT_NEAR(colour.hslSaturationF(), 0.4, 0.01);
        EXPECT_NEAR(colour.lightnessF(), 0.78, 0.01);
        EXPECT_EQ(colour.alpha(), 255);
    }
    EXPECT_EQ(placeholderLetter(QStringLiteral("espresso")), QStringLiteral("E"));
    EXPECT_EQ(placeholderLetter(QString()), QStringLiteral("?"));
    // Arabic letters have no capitals, so the first letter comes back unchanged.
    EXPECT_EQ(placeholderLetter(QStringLiteral("قهوة")), QStringLiteral("ق"));
}

}  // namespace
}  // namespace velbay
