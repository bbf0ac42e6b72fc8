/*
 * Checks which words, tone and tap behaviour come out of a SyncStatus, without building a widget.
 * Hand-made statuses go into syncChipContent in English and Arabic: first one per listed engine
 * state with nothing else set, then idle ones with pending and blocked counts. Results are
 * compared as whole strings, so a new wording, dash or separator has to be entered here as well.
 */
#include "features/sync/sync_status_texts.h"

#include <gtest/gtest.h>

using namespace velbay;

TEST(SyncChipContent, LabelsAndColoursByState)
{
    struct Case {
        SyncEngineState state;
        const char* english;
        const char* arabic;
        SyncTone tone;
        bool pulsing;
    };
    const Case cases[] = {
        {SyncEngineState::initializing, "Syncing…", "جارٍ المزامنة…", SyncTone::busy, false},
        {SyncEngineState::idle, "All synced", "كل شيء متزامن", SyncTone::done, false},
        {SyncEngineState::syncing, "Syncing…", "جارٍ المزامنة…", SyncTone::busy, true},
        {SyncEngineState::offline, "Offline", "غير متصل", SyncTone::offline, false},
        {SyncEngineState::backingOff, "Retry queued", "إعادة محاولة قيد الانتظار", SyncTone::waiting, false},
        {SyncEngineState::failed, "Sync failed — manager required", "فشل المزامنة — مطلوب مدير", SyncTone::failed,
         false},
        {SyncEngineState::waitingForSignIn, "Waiting for sign-in", "في انتظار تسجيل الدخول", SyncTone::waiting, false},
    };
    for (const auto& c : cases) {
        // Only the state is set, so the counts keep their defaults and the detail must stay empty.
        // That is why idle reads "All synced" here, while the next test gets "Waiting to send"
        // from the same state with 3 pending.
        const SyncStatus status{.state = c.state};
        const auto en = syncChipContent(status, AppLanguage::English);
        const auto ar = syncChipContent(status, AppLanguage::Arabic);
        EXPECT_EQ(en.label, QString::fromUtf8(c.english));
        EXPECT_EQ(ar.label, QString::fromUtf8(c.arabic));
        EXPECT_EQ(en.tone, c.tone);
        EXPECT_EQ(en.pulsing, c.pulsing);
        EXPECT_EQ(en.detail, QString());
        EXPECT_EQ(en.accessibleText, en.label);  // no " — " without a detail
        EXPECT_FALSE(en.tappable);
    }
}

TEST(SyncChipContent, CountsInThePluralFormOfTheLanguage)
{
    struct Case {
        const char* language;
        int pending;
        int blocked;
        const char* detailLine;
    };
    // A zero count drops its part of the line: 5 and 1 give both parts joined by " · ", while 0
    // and 2 start straight at "2 blocked". The Arabic pending form follows the count modulo 100,
    // so 103 leaves 3 and reads like 3, and 111 leaves 11 and reads like 11; 1 and 2 are spelt as
    // words without a digit.
    const Case cases[] = {
        {"en", 3, 0, "3 pending sync"},
        {"en", 1, 0, "1 pending sync"},
        {"en", 0, 2, "2 blocked · tap to retry"},
        {"en", 5, 1, "5 pending sync · 1 blocked · tap to retry"},
        {"ar", 1, 0, "طلب في انتظار المزامنة"},
        {"ar", 2, 0, "طلبان في انتظار المزامنة"},
        {"ar", 3, 0, "3 طلبات في انتظار المزامنة"},  // few: the count modulo 100 is 3 to 10
        {"ar", 7, 0, "7 طلبات في انتظار المزامنة"},
        {"ar", 10, 0, "10 طلبات في انتظار المزامنة"},
        {"ar", 11, 0, "11 طلبًا في انتظار المزامنة"},  // many: 11 to 99
        {"ar", 99, 0, "99 طلبًا في انتظار المزامنة"},
        {"ar", 100, 0, "100 طلب في انتظار المزامنة"},  // other
        {"ar", 102, 0, "102 طلب في انتظار المزامنة"},  // not "two": only 2 itself is
        {"ar", 103, 0, "103 طلبات في انتظار المزامنة"},
        {"ar", 111, 0, "111 طلبًا في انتظار المزامنة"},
        {"ar", 0, 1, "1 عملية معلقة · اضغط لإعادة المحاولة"},
        {"ar", 0, 2, "2 عمليات معلقة · اضغط لإعادة المحاولة"},
        {"ar", 0, 13, "13 عمليات معلقة · اضغط لإعادة المحاولة"},
    };
    for (const auto& c : cases) {
        const SyncStatus status{
            .state = SyncEngineState::idle, .pendingCount = c.pending, .terminalErrorCount = c.blocked};
        // Anything but "en" is taken as Arabic, so a third language in the table needs its own
        // branch here.
        const auto content =
            syncChipContent(status, QByteArray(c.language) == "en" ? AppLanguage::English : AppLanguage::Arabic);
        EXPECT_EQ(content.detailLine, QString::fromUtf8(c.detailLine)) << c.language << c.pending << "/" << c.blocked;
        EXPECT_EQ(content.tappable, c.blocked > 0);
        EXPECT_FALSE(content.detail.contains(QStringLiteral("tap")));
    }
    const auto content = syncChipContent({.state = SyncEngineState::idle, .pendingCount = 3}, AppLanguage::English);
    EXPECT_EQ(content.accessibleText, QStringLiteral("Waiting to send — 3 pending sync"))
        << "never \"All synced\" while rows wait";
    EXPECT_EQ(syncChipContent({.state = SyncEngineState::idle, .pendingCount = 3}, AppLanguage::Arabic).label,
              QStringLiteral("في انتظار الإرسال"));
    EXPECT_EQ(syncRetryNotice(AppLanguage::English), QStringLiteral("Retrying blocked operations…"));
    EXPECT_EQ(syncRetryNotice(AppLanguage::Arabic), QStringLiteral("تتم إعادة محاولة العمليات المعلّقة…"));
}
