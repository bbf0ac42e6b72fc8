/*
 * Follows the language choice from the stored preference to the translated texts, with a fresh
 * container for each scenario. The notifier comes from localeProvider and keeps its choice under
 * kPreferenceKey, so the tests fill or replace the preferences before that provider is read. A
 * toggle then has to change the value, the stored tag and the localizations together, and announce
 * it once.
 */
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "support/test_container.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

TEST(LocaleNotifierTest, StartsFromTheStoredChoiceElseArabic)
{
    const std::vector<std::pair<std::optional<QString>, AppLanguage>> cases{
        {std::nullopt, AppLanguage::Arabic},
        {QStringLiteral("en"), AppLanguage::English},
        {QStringLiteral("ar"), AppLanguage::Arabic},
        {QStringLiteral("fr"), AppLanguage::Arabic},
        {QStringLiteral("en_US"), AppLanguage::Arabic},
    };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored.value_or("(nothing)").toStdString());
        test::TestContainer fixture;
        // With no stored choice the key stays unwritten, so the first case covers an absent
        // preference and not an empty one.
        if (stored) {
            fixture.preferences().setString(LocaleNotifier::kPreferenceKey, *stored);
        }
        EXPECT_EQ(fixture.container().read(localeProvider).value(), expected);
    }
}

TEST(LocaleNotifierTest, ToggleAndSetLocaleStoreOnlySupportedLanguages)
{
    test::TestContainer fixture;
    LocaleNotifier& locale = fixture.container().read(localeProvider);
    int changes = 0;
    QObject::connect(&locale, &StateHolderBase::changed, [&] { ++changes; });

    locale.toggle();
    EXPECT_EQ(locale.value(), AppLanguage::English);
    EXPECT_EQ(fixture.preferences().string(LocaleNotifier::kPreferenceKey), "en");
    EXPECT_EQ(locale.localizations()(texts::continueAction), "Continue");
    locale.toggle();
    EXPECT_EQ(locale.value(), AppLanguage::Arabic);
    EXPECT_EQ(fixture.preferences().string(LocaleNotifier::kPreferenceKey), "ar");
    EXPECT_EQ(locale.localizations()(texts::continueAction), "متابعة");
    EXPECT_EQ(locale.localizations().direction(), Qt::RightToLeft);

    // The language is Arabic here, so accepting "EN" would show as a switch to English: tags must
    // match in case too. The two toggles account for both counted changes, which leaves no signal
    // for these tags.
    for (const QString tag : {"fr", "ar_EG", "ar-EG", "EN", ""}) {
        locale.setLocale(tag);
    }
    EXPECT_EQ(locale.value(), AppLanguage::Arabic);
    EXPECT_EQ(fixture.preferences().string(LocaleNotifier::kPreferenceKey), "ar");
    EXPECT_EQ(changes, 2);
}

TEST(LocaleNotifierTest, AFailedStoreChangesTheLanguageAndIsReported)
{
    test::TestContainer fixture;
    // Overridden before localeProvider is read, so that the notifier is built on this store.
    fixture.container().overrideProvider(preferencesProvider, [](Container&) {
        // Below a path that is a file, so no write can reach the disk.
        return std::make_unique<Preferences>(QStringLiteral("/dev/null/preferences.ini"));
    });
    LocaleNotifier& locale = fixture.container().read(localeProvider);
    bool reported = false;
    QObject::connect(&locale, &LocaleNotifier::storeFailed, [&] { reported = true; });
    locale.toggle();
    EXPECT_EQ(locale.value(), AppLanguage::English);
    EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace velbay
