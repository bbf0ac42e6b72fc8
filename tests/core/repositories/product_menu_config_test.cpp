// What a local product row's menu columns decode to, and the price of a new cart line.
#include "core/repositories/product_menu_config.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Builds product rows in memory, with the menu columns as JSON text, and checks the functions that
// decode those columns and choose a price. No database or emulator is involved. The helper fills
// the two price columns and the base price; the other tests set the columns they need on a bare
// row. Decoding is lenient throughout: content that cannot be used is left out and raises no
// error.
ProductRow product(const char* channelPrices, const char* branchPrices, std::int64_t price = 5000)
{
    ProductRow row;
    row.id = QStringLiteral("p");
    row.pricePiastres = price;
    row.channelPricesJson = QString::fromUtf8(channelPrices);
    row.branchPricesJson = QString::fromUtf8(branchPrices);
    return row;
}

TEST(ProductsRepositoryMenuConfig, PriceForTakesTheChannelThenTheBranchThenTheBase)
{
    const ProductRow both = product(R"({"ch_app":6500})", R"({"b1":4200})");
    struct Case {
        const char* name;
        std::optional<QString> channel;
        QString branch;
        Piastres priceFor;
        // priceForChannel knows only the channel price and the base price; the branch price never
        // enters it.
        Piastres priceForChannel;
    };
    // For ch_web at b1 the channel has no entry, so priceFor goes on to the branch's 4200 while
    // priceForChannel goes straight to the base 5000.
    const Case cases[] = {
        {"channel price beats the branch price", QStringLiteral("ch_app"), QStringLiteral("b1"), 6500, 6500},
        {"channel without a price: the branch price", QStringLiteral("ch_web"), QStringLiteral("b1"), 4200, 5000},
        {"no channel: the branch price", std::nullopt, QStringLiteral("b1"), 4200, 5000},
        {"an empty channel id is no channel", QString(), QStringLiteral("b1"), 4200, 5000},
        {"neither", QStringLiteral("ch_web"), QStringLiteral("b2"), 5000, 5000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(priceFor(both, c.channel, c.branch), c.priceFor) << c.name;
        EXPECT_EQ(priceForChannel(both, c.channel), c.priceForChannel) << c.name;
    }
}

TEST(ProductsRepositoryMenuConfig, ColumnsDecodeLeniently)
{
    struct Case {
        const char* column;
        QMap<QString, Piastres> prices;
    };
    // Empty text and JSON that is not an object give no prices. Within an object each entry stands
    // alone: 12.9 is cut to 12, while the text "39" and the far too large 1e300 are dropped.
    const Case priceCases[] = {
        {"", {}},
        {"{}", {}},
        {"[1,2]", {}},
        {R"({"ch_app":4200,"ch_web":"39","ch_real":12.9,"ch_huge":1e300})",
         {{QStringLiteral("ch_app"), 4200}, {QStringLiteral("ch_real"), 12}}},
    };
    // Both columns follow the same rules, so each text is tried in one while the other stays an
    // empty object.
    for (const Case& c : priceCases) {
        EXPECT_EQ(channelPrices(product(c.column, "{}")), c.prices) << c.column;
        EXPECT_EQ(branchPrices(product("{}", c.column)), c.prices) << c.column;
    }

    ProductRow row;
    // An object gives no ids, and in an array the 7 and the null are passed over.
    for (const auto& [column, ids] : {std::pair{"", QStringList{}}, std::pair{R"({"k1":1})", QStringList{}},
                                      std::pair{R"(["k1",7,null,"k2"])", QStringList{"k1", "k2"}}}) {
        row.kitchenPrinterIdsJson = QString::fromUtf8(column);
        EXPECT_EQ(kitchenPrinterIds(row), ids) << column;
    }
}

TEST(ProductsRepositoryMenuConfig, AProductWithChoicesNeedsConfiguration)
{
    const QString variant = QStringLiteral(R"([{"id":"v1","name_ar":"ص","name_en":"Small"}])");
    // A group counts as a choice even with an empty options list.
    const QString group = QStringLiteral(R"([{"id":"g1","name_ar":"ص","name_en":"Sauce","options":[]}])");
    // Without its names the variant cannot be decoded, so it does not count as a choice.
    const QString unreadable = QStringLiteral(R"([{"id":"v1"}])");
    struct Case {
        QString variants;
        QString groups;
        bool needs;
    };
    const Case cases[] = {
        {QStringLiteral("[]"), QStringLiteral("[]"), false},
        {variant, QStringLiteral("[]"), true},
        {QStringLiteral("[]"), group, true},
        {unreadable, QStringLiteral("{}"), false},
    };
    for (const Case& c : cases) {
        ProductRow row;
        row.variantsJson = c.variants;
        row.modifierGroupsJson = c.groups;
        EXPECT_EQ(needsConfiguration(row), c.needs) << c.variants.toStdString() << " " << c.groups.toStdString();
        // hasVariants has to agree with the decoded list, not with the raw text: the unreadable
        // variant gives false in both.
        EXPECT_EQ(hasVariants(row), !variants(row).isEmpty());
    }
    ProductRow row;
    row.variantsJson = variant;
    ASSERT_EQ(variants(row).size(), 1);
    EXPECT_EQ(variants(row)[0].nameEn, QStringLiteral("Small"));
}

}  // namespace
}  // namespace velbay
