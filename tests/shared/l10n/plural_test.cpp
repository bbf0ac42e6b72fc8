/*
 * Checks how a count picks its plural category in Arabic and English, and how the text for that
 * category is chosen and filled in.
 */
#include "shared/l10n/plural.h"

#include <gtest/gtest.h>

using namespace velbay;

TEST(PluralCategory, FollowsTheArabicAndEnglishRules)
{
    struct Case {
        const char* language;
        std::int64_t count;
        PluralCategory expected;
    };
    // Arabic looks at the last two digits for few and many: 103 leaves 3 and is few, 111 leaves 11
    // and is many. Zero, one and two need the whole number, so 100, 101 and 102 are other.
    const Case cases[] = {
        {"ar", 0, PluralCategory::zero},     {"ar", 1, PluralCategory::one},     {"ar", 2, PluralCategory::two},
        {"ar", 3, PluralCategory::few},      {"ar", 10, PluralCategory::few},    {"ar", 11, PluralCategory::many},
        {"ar", 99, PluralCategory::many},    {"ar", 100, PluralCategory::other}, {"ar", 101, PluralCategory::other},
        {"ar", 102, PluralCategory::other},  {"ar", 103, PluralCategory::few},   {"ar", 111, PluralCategory::many},
        {"ar", 1000, PluralCategory::other}, {"en", 1, PluralCategory::one},     {"en", 0, PluralCategory::other},
        {"en", 2, PluralCategory::other},    {"en", 21, PluralCategory::other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pluralCategory(QString::fromLatin1(c.language), c.count), c.expected) << c.language << " " << c.count;
    }
}

TEST(PluralText, ReplacesTheCountAndFallsBackToOther)
{
    // Each "#" stands for the count. Zero, two and many are left unset on purpose: 2 in Arabic is
    // category two, finds no form, and becomes "2 other".
    const PluralForms forms{
        .other = QStringLiteral("# other"), .one = QStringLiteral("one"), .few = QStringLiteral("# few")};
    EXPECT_EQ(pluralText(QStringLiteral("ar"), 1, forms), QStringLiteral("one"));
    EXPECT_EQ(pluralText(QStringLiteral("ar"), 2, forms), QStringLiteral("2 other"));  // no two-form
    EXPECT_EQ(pluralText(QStringLiteral("ar"), 5, forms), QStringLiteral("5 few"));
    EXPECT_EQ(pluralText(QStringLiteral("ar"), 0, forms), QStringLiteral("0 other"));  // no zero-form
    EXPECT_EQ(pluralText(QStringLiteral("en"), 5, forms), QStringLiteral("5 other"));
}
