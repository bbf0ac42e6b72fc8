// The item configuration sheet's choice without a window: picks within each group's limits, the group
// hints, the first broken rule, the price preview and the result's order.
#include "features/pos/configure_item_model.h"

#include "core/models/menu.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

const AppLocalizations& en = AppLocalizations::of(AppLanguage::English);
const AppLocalizations& ar = AppLocalizations::of(AppLanguage::Arabic);

// Options are numbered from 1 and their ids are the group id plus the number. The price grows with
// the number: a delta of 250 and three options x1 to x3 give 250, 500 and 750, so a sum shows
// which options were counted.
ModifierGroup group(const char* id, std::int64_t min, std::int64_t max, bool required, int options, Piastres delta = 0)
{
    ModifierGroup g;
    g.id = QString::fromUtf8(id);
    g.nameEn = QStringLiteral("Group ") + g.id;
    g.nameAr = QStringLiteral("مجموعة ") + g.id;
    g.min = min;
    g.max = max;
    g.required = required;
    for (int i = 1; i <= options; ++i) {
        g.options.append({.id = g.id + QString::number(i),
                          .nameAr = QStringLiteral("خيار"),
                          .nameEn = QStringLiteral("Option %1").arg(i),
                          .priceDeltaPiastres = delta * i});
    }
    return g;
}

// Each variant gets the same sort order, so which one comes first is decided by its place in the
// list a test passes in.
ProductVariant variant(const char* id, const char* nameEn, Piastres delta)
{
    return {.id = QString::fromLatin1(id),
            .nameAr = QStringLiteral("نوع"),
            .nameEn = QString::fromLatin1(nameEn),
            .priceDeltaPiastres = delta,
            .sortOrder = 0};
}

// Variants and groups go in as encoded JSON, the form the row holds them in, so the model has to
// decode them before it can use them.
ProductRow productWith(const QList<ProductVariant>& variants, const QList<ModifierGroup>& groups)
{
    ProductRow row;
    row.id = QStringLiteral("p");
    row.pricePiastres = 3000;
    row.variantsJson = encodeVariants(variants);
    row.modifierGroupsJson = encodeModifierGroups(groups);
    return row;
}

// Walks the options in the group's own order, so the result tells which options are picked but not
// the order in which they were tapped.
QStringList picked(const ConfigureItemModel& model, const ModifierGroup& g)
{
    QStringList ids;
    for (const ModifierOption& option : g.options) {
        if (model.isPicked(g.id, option.id)) {
            ids << option.id;
        }
    }
    return ids;
}

TEST(ConfigureItemTogglePick, KeepsEachGroupWithinItsMaximum)
{
    struct Case {
        const char* name;
        std::int64_t max;
        QStringList taps;  // option numbers of the group, in tap order
        QStringList expected;
    };
    // A single-choice group swaps its pick, while a larger group that is full ignores the new tap.
    // With max 3, tapping 1, 2, 3, 2, 4 fills the group, frees option 2 and then has room for 4,
    // leaving g1, g3, g4.
    const std::vector<Case> cases = {
        {"max 1: a new pick replaces the old", 1, {"1", "2"}, {"g2"}},
        {"max 1: the same option again clears it", 1, {"1", "1"}, {}},
        {"max 0 behaves as a single choice", 0, {"1", "3"}, {"g3"}},
        {"max 3 refuses a fourth", 3, {"1", "2", "3", "4"}, {"g1", "g2", "g3"}},
        {"max 3: after an unpick a fourth fits", 3, {"1", "2", "3", "2", "4"}, {"g1", "g3", "g4"}},
        {"max 2 with two picks ignores a third", 2, {"3", "1", "2"}, {"g1", "g3"}},
    };
    for (const Case& c : cases) {
        const ModifierGroup g = group("g", 0, c.max, false, 4);
        ConfigureItemModel model(productWith({}, {g}), 3000);
        for (const QString& tap : c.taps) {
            // A tap of "2" becomes the id g2, matching the ids the helper gave the options.
            model.togglePick(g, QStringLiteral("g") + tap);
        }
        EXPECT_EQ(picked(model, g), c.expected) << c.name;
    }
    ConfigureItemModel model(productWith({}, {}), 3000);
    // Asking about a group the product does not have must answer false, not fail.
    EXPECT_FALSE(model.isPicked(QStringLiteral("no such group"), QStringLiteral("x")));
}

TEST(ConfigureItemGroupHelper, FirstRuleThatApplies)
{
    struct Case {
        ModifierGroup group;
        std::optional<QString> en;
        std::optional<QString> ar;
    };
    // The rules are tried in order. Required wins even when the limits are 2 and 2; then equal
    // limits give "exactly", and a maximum above one gives "up to". Limits of 0 and 0 are equal
    // too, yet give no hint, just like 0 and 1.
    const std::vector<Case> cases = {
        {group("g", 2, 2, true, 3), QStringLiteral("Required"), QStringLiteral("مطلوب")},
        {group("g", 2, 2, false, 3), QStringLiteral("Pick exactly 2."), QStringLiteral("اختر 2 بالضبط.")},
        {group("g", 0, 3, false, 3), QStringLiteral("Pick up to 3."), QStringLiteral("اختر حتى 3.")},
        {group("g", 1, 1, false, 3), QStringLiteral("Pick exactly 1."), QStringLiteral("اختر 1 بالضبط.")},
        {group("g", 0, 1, false, 3), std::nullopt, std::nullopt},
        {group("g", 0, 0, false, 3), std::nullopt, std::nullopt},
    };
    // The product has no groups, because the hint is worked out from the group passed in and not
    // from the model's own.
    ConfigureItemModel model(productWith({}, {}), 3000);
    for (const Case& c : cases) {
        EXPECT_EQ(model.groupHelper(c.group, en), c.en) << c.group.min << "/" << c.group.max;
        EXPECT_EQ(model.groupHelper(c.group, ar), c.ar) << c.group.min << "/" << c.group.max;
    }
}

TEST(ConfigureItemValidate, NamesOnlyTheFirstBrokenGroup)
{
    // The required flag asks for a pick even though this group's minimum is 0. The next group is
    // the reverse: not marked required, but its minimum of 2 still has to be met.
    const ModifierGroup sugar = group("s", 0, 1, true, 2);
    const ModifierGroup pair = group("p", 2, 2, false, 3);
    const ModifierGroup free = group("f", 0, 1, false, 2);
    ConfigureItemModel model(productWith({}, {sugar, pair, free}), 3000);
    // The pair group is also short of picks at this point, but it is not mentioned until the group
    // before it is satisfied.
    EXPECT_EQ(model.validate(en), QStringLiteral("Group s is required."));
    EXPECT_EQ(model.validate(ar), QStringLiteral("مجموعة s مطلوب."));

    model.togglePick(sugar, QStringLiteral("s1"));
    model.togglePick(pair, QStringLiteral("p1"));
    // One of the two needed options is picked, so the message now states the minimum and names the
    // second group.
    EXPECT_EQ(model.validate(en), QStringLiteral("Pick at least 2 for Group p."));
    EXPECT_EQ(model.validate(ar), QStringLiteral("اختر على الأقل 2 من مجموعة p."));

    model.togglePick(pair, QStringLiteral("p3"));
    EXPECT_EQ(model.validate(en), std::nullopt) << "the optional group may stay empty";
    model.togglePick(free, QStringLiteral("f2"));
    EXPECT_EQ(model.validate(en), std::nullopt) << "or hold one pick";

    // A second tap on s1 clears it. The pair group is still complete, so the message can only come
    // from the first group.
    model.togglePick(sugar, QStringLiteral("s1"));
    EXPECT_EQ(model.validate(en), QStringLiteral("Group s is required.")) << "unpicking breaks it again";
}

TEST(ConfigureItemPreview, VariantAndPickedOptionsAddToTheUnitPrice)
{
    // A variant's delta may be negative: small takes 500 off the selling price, so 3300 becomes
    // 2800.
    const QList<ProductVariant> variants = {variant("single", "Single", 0), variant("small", "Small", -500),
                                            variant("double", "Double", 1000)};
    const ModifierGroup extras = group("x", 0, 3, false, 3, 250);
    // 33.00 is where the till sells (a branch's price); the row's own base price is 30.00.
    ConfigureItemModel model(productWith(variants, {extras}), 3300);
    ASSERT_TRUE(model.selectedVariant());
    EXPECT_EQ(model.selectedVariant()->id, QStringLiteral("single")) << "the first variant is chosen at once";
    EXPECT_EQ(model.previewUnitPrice(), 3300);
    // With the first variant already chosen and no pick demanded by the extras group, the item is
    // valid without a single tap.
    EXPECT_EQ(model.validate(en), std::nullopt);

    model.selectVariant(QStringLiteral("small"));
    EXPECT_EQ(model.previewUnitPrice(), 2800);
    // An unknown id leaves the current choice in place, so a product with variants does not end up
    // without one.
    model.selectVariant(QStringLiteral("no such variant"));
    EXPECT_EQ(model.selectedVariant()->id, QStringLiteral("small")) << "a variant cannot be deselected";

    model.togglePick(extras, QStringLiteral("x1"));
    model.togglePick(extras, QStringLiteral("x3"));
    // The deltas of x1 and x3 are added to the price with the variant, not to the base: 2800 + 250
    // + 750 = 3800.
    EXPECT_EQ(model.previewUnitPrice(), 2800 + 250 + 750);
}

TEST(ConfigureItemBuild, OptionsInGroupAndOptionOrder)
{
    const QList<ProductVariant> variants = {variant("v1", "Single", 0), variant("v2", "Double", 0)};
    const ModifierGroup first = group("a", 0, 3, false, 3, 100);
    const ModifierGroup second = group("b", 0, 1, false, 2);
    ConfigureItemModel model(productWith(variants, {first, second}), 3000);
    // The second variant is chosen because the first is the default, which would pass even if the
    // selection were lost.
    model.selectVariant(QStringLiteral("v2"));
    // The taps run against the menu order, in the second group first and with a3 before a1. The
    // result must still be a1, a3, b2, so the same choice gives the same list however it was
    // tapped.
    model.togglePick(second, QStringLiteral("b2"));
    model.togglePick(first, QStringLiteral("a3"));
    model.togglePick(first, QStringLiteral("a1"));

    const ConfiguredItem item = model.build();
    ASSERT_TRUE(item.variant);
    EXPECT_EQ(item.variant->id, QStringLiteral("v2"));
    QStringList order;
    for (const ModifierSelection& selection : item.modifiers) {
        order << selection.groupId + QLatin1Char('/') + selection.optionId;
    }
    EXPECT_EQ(order, (QStringList{"a/a1", "a/a3", "b/b2"}));
    // A selection carries copies of both names and the price next to its ids. The delta is that of
    // the third option, 100 times 3.
    EXPECT_EQ(item.modifiers.at(1), (ModifierSelection{.groupId = QStringLiteral("a"),
                                                       .optionId = QStringLiteral("a3"),
                                                       .nameSnapshotAr = QStringLiteral("خيار"),
                                                       .nameSnapshotEn = QStringLiteral("Option 3"),
                                                       .priceDeltaPiastres = 300}));

    // A product without variants builds with none, and a group left untouched adds no entry to the
    // modifiers.
    const ConfiguredItem plain = ConfigureItemModel(productWith({}, {first}), 3000).build();
    EXPECT_FALSE(plain.variant);
    EXPECT_TRUE(plain.modifiers.isEmpty());
}

}  // namespace
}  // namespace velbay
