// The sync status chip, offscreen: its words, colours and tap in both languages, and, with
// VELBAY_SCREENSHOT_DIR set, a picture of each state there for a person to look at.
#include "features/sync/ui/sync_status_widget.h"

#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_providers.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "support/fake_connectivity.h"
#include "support/temp_database.h"
#include "support/test_container.h"

#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Tests drive the chip by reporting into the status notifier of the container it was built from.
// GoogleTest makes a new fixture for each test, so neither queue rows nor a reported state carry
// over from one to the next.
class SyncStatusWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::applyLight(*qApp);
        // The tap's engine works on a real queue; its writer is never reached while offline.
        container().overrideProvider(syncEngineProvider, [this](Container& c) {
            // The engine gets its notifier from the same container as the chips, which is how a
            // change in the queue reaches the words on the chip.
            return std::make_unique<SyncEngine>(m_db.db, c.read(syncStatusProvider), m_writer, m_connectivity,
                                                c.read(clockProvider), [] { return true; });
        });
    }

    Container& container() { return m_test.container(); }
    SyncStatusNotifier& status() { return container().read(syncStatusProvider); }
    void setLanguage(AppLanguage language)
    {
        container()
            .read(localeProvider)
            .setLocale(language == AppLanguage::English ? QStringLiteral("en") : QStringLiteral("ar"));
    }

    // The engine in the container refers to both, so they are made before it and outlive it.
    test::TempDatabase m_db;
    test::FakeConnectivity m_connectivity{{QStringLiteral("none")}};
    NullSyncOpWriter m_writer;  // never reached while offline
    // Keep this member last: members are destroyed in reverse order, so the container goes first,
    // while the database, connectivity and writer its engine refers to still exist.
    test::TestContainer m_test;
};

// Takes the second QLabel under the chip as the detail, so another label placed ahead of it would
// shift the index. A missing or hidden label gives an empty string. isVisibleTo asks only about
// visibility within the chip, whether or not the window around it is shown.
QString shownDetail(const SyncStatusWidget& chip)
{
    const auto labels = chip.findChildren<QLabel*>();
    return labels.size() > 1 && labels[1]->isVisibleTo(&chip) ? labels[1]->text() : QString();
}

TEST_F(SyncStatusWidgetTest, ShowsTheStateAndTheCounts)
{
    setLanguage(AppLanguage::English);
    SyncStatusWidget chip(container());
    chip.show();
    EXPECT_EQ(chip.content().label, QStringLiteral("Syncing…"));
    EXPECT_FALSE(chip.isPulsing());  // "initializing" is still

    // The 3 is reported on both sides of the idle report, so the expected text does not depend on
    // what reportIdle does to an earlier count.
    status().reportPending(3);
    status().reportIdle(1);
    status().reportPending(3);
    EXPECT_EQ(chip.content().label, QStringLiteral("Waiting to send"));  // never "All synced" while rows wait
    EXPECT_EQ(shownDetail(chip), QStringLiteral("3 pending sync"));
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("Waiting to send — 3 pending sync"));
    EXPECT_EQ(chip.cursor().shape(), Qt::ArrowCursor);  // nothing to retry

    status().reportSyncing();
    EXPECT_TRUE(chip.isPulsing());
    status().reportIdle(2);
    EXPECT_FALSE(chip.isPulsing());

    // The same chip stays alive across the change of language, so it has to move to Arabic words
    // without being rebuilt.
    setLanguage(AppLanguage::Arabic);
    status().reportPending(1);
    EXPECT_EQ(chip.content().label, QStringLiteral("في انتظار الإرسال"));
    EXPECT_EQ(shownDetail(chip), QStringLiteral("طلب في انتظار المزامنة"));
    status().reportPending(0);
    EXPECT_EQ(shownDetail(chip), QString());
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("كل شيء متزامن"));
}

// Beside the selling screen's tiles the chip keeps one width through the states a till passes through
// after every sale, so that a tile never jumps into "More" and back under the cashier's finger; a failure
// or blocked operations may widen it. Every state's words fit.
TEST_F(SyncStatusWidgetTest, ASteadyChipKeepsOneWidthThroughTheEverydayStates)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Arabic}) {
        SCOPED_TRACE(language == AppLanguage::English ? "English" : "Arabic");
        setLanguage(language);
        // The notifier is shared by both language passes, so each starts from idle with nothing
        // pending before its chip is built and the reference width taken.
        status().reportIdle(1);
        status().reportPending(0);
        QWidget bar;
        auto* row = new QHBoxLayout(&bar);
        auto* chip = new SyncStatusWidget(container(), &bar);
        chip->keepSteadyWidth();
        row->addWidget(chip);
        // The stretch takes the spare part of the 1000 pixels. Without it the row could give that
        // space to the chip, whose width would then follow the bar instead of its words.
        row->addStretch();
        bar.resize(1000, 80);
        bar.show();
        // A visible label narrower than the pixel advance of its text would cut the words off;
        // hidden labels are skipped because their width says nothing.
        const auto wordsFit = [chip] {
            for (const QLabel* label : chip->findChildren<QLabel*>()) {
                if (label->isVisibleTo(chip)) {
                    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                        << label->text().toStdString();
                }
            }
        };
        const auto settle = [] {
            // A new text asks the bar for room, which then lays the chip out: a few rounds of posted events.
            for (int round = 0; round < 4; ++round) {
                QApplication::processEvents();
            }
        };
        settle();
        const int width = chip->width();
        // The steps run in order on one notifier, each starting from the state the last one left.
        // The 128 is there to try a longer number than the 7 before it.
        const std::function<void()> everyday[] = {
            [this] { status().reportIdle(1); },
            [this] { status().reportPending(7); },
            [this] { status().reportSyncing(); },
            [this] { status().reportPending(128); },
            [this] { status().reportOffline(); },
            [this] { status().reportBackingOff(QStringLiteral("timeout"), 5'000); },
            [this] { status().reportWaitingForSignIn(); },
            [this] { status().reportIdle(2); },
            [this] { status().reportPending(0); },
        };
        for (const auto& enter : everyday) {
            enter();
            settle();
            EXPECT_EQ(chip->width(), width) << chip->content().accessibleText.toStdString();
            wordsFit();
        }
        // These come after the everyday steps because they may widen the chip, hence "at least"
        // the reference width below instead of equality.
        const std::function<void()> alarms[] = {
            [this] { status().reportTerminalCount(12); },
            [this] { status().reportFailure(QStringLiteral("denied")); },
        };
        for (const auto& enter : alarms) {
            enter();
            settle();
            EXPECT_GE(chip->width(), width) << chip->content().accessibleText.toStdString();
            wordsFit();
        }
        // Takes back the alarms, since the notifier outlives this bar and the next language would
        // otherwise take its reference width with 12 operations still blocked.
        status().reportTerminalCount(0);
        status().reportIdle(3);
    }
}

TEST_F(SyncStatusWidgetTest, ATapPutsTheBlockedOperationsBack)
{
    setLanguage(AppLanguage::English);
    // The row enters the queue already blocked, with 4 retries used, so no failing send has to be
    // played through first.
    SyncQueueRow blocked = syncop::queueRow(syncop::customerUpsert, nlohmann::ordered_json{{"tenantId", "t1"}}, 5);
    blocked.status = SyncStatusText::terminalError;
    blocked.retries = 4;
    m_db.run([blocked](Sql& sql) { SyncQueueDao(sql).enqueue(blocked); });
    QCoro::waitFor(container().read(syncEngineProvider).start());
    // The count arrives through the event loop after the start. The wait ends as soon as it
    // matches; 120'000 ms is only the upper limit.
    QTRY_COMPARE_WITH_TIMEOUT(status().value().terminalErrorCount, 1, 120'000);

    QWidget window;
    // The chip is built after the count has reached 1, so it must read the current status when it
    // is made and not only follow later changes.
    auto* chip = new SyncStatusWidget(container(), &window);
    window.resize(600, 300);
    window.show();
    EXPECT_EQ(shownDetail(*chip), QStringLiteral("1 blocked · tap to retry"));
    EXPECT_EQ(chip->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(chip, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status().value().terminalErrorCount, 0, 120'000);
    // A count of 0 would also fit a deleted row, so the row itself is read: it must still be
    // there, pending again, with its retries back from 4 to 0.
    const auto row = m_db.run([](Sql& sql) { return sql.select<SyncQueueRow>(""); });
    EXPECT_EQ(row.front().status, SyncStatusText::pending);
    EXPECT_EQ(row.front().retries, 0);
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QLabel*>(QStringLiteral("snackBar")) != nullptr, 120'000);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("snackBar"))->text(),
              QStringLiteral("Retrying blocked operations…"));
    // Waits for the engine to finish while the database and connectivity it works on are still
    // alive, before the fixture is torn down.
    QCoro::waitFor(container().read(syncEngineProvider).dispose());
}

// Not a check: writes a picture of each state in both languages.
TEST_F(SyncStatusWidgetTest, PicturesOfEveryState)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    struct Shot {
        const char* name;
        std::function<void(SyncStatusNotifier&)> reach;
    };
    const Shot shots[] = {
        {"initializing", [](SyncStatusNotifier&) {}},
        {"idle", [](SyncStatusNotifier& s) { s.reportIdle(1); }},
        {"idle_pending",
         [](SyncStatusNotifier& s) {
             s.reportIdle(1);
             s.reportPending(3);
         }},
        {"syncing",
         [](SyncStatusNotifier& s) {
             s.reportPending(12);
             s.reportSyncing();
         }},
        {"offline",
         [](SyncStatusNotifier& s) {
             s.reportPending(2);
             s.reportOffline();
         }},
        {"backing_off",
         [](SyncStatusNotifier& s) {
             s.reportPending(5);
             s.reportBackingOff(QStringLiteral("x"), 1);
         }},
        {"failed",
         [](SyncStatusNotifier& s) {
             s.reportPending(1);
             s.reportTerminalCount(2);
             s.reportFailure(QStringLiteral("x"));
         }},
        {"blocked_idle",
         [](SyncStatusNotifier& s) {
             s.reportIdle(1);
             s.reportTerminalCount(1);
         }},
    };
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Arabic}) {
        for (const Shot& shot : shots) {
            // A new container for each picture keeps counts from leaking into the next one, and
            // lets "initializing" be reached by reporting nothing.
            test::TestContainer fresh;
            fresh.container()
                .read(localeProvider)
                .setLocale(language == AppLanguage::English ? QStringLiteral("en") : QStringLiteral("ar"));
            shot.reach(fresh.container().read(syncStatusProvider));
            QWidget page;
            // Child widgets inherit the direction, so setting it on the page also lays out the
            // chip from right to left in Arabic.
            page.setLayoutDirection(AppLocalizations::of(language).direction());
            page.setStyleSheet(QStringLiteral("background: white;"));
            auto* chip = new SyncStatusWidget(fresh.container(), &page);
            chip->move(12, 12);
            chip->adjustSize();
            // The page has no layout, so it is sized by hand: 12 pixels on each side of the chip,
            // making a chip of 150 by 40 a page of 174 by 64.
            page.resize(chip->width() + 24, chip->height() + 24);
            page.show();
            // Lets the event loop run once so that posted layout and paint events are handled
            // before the page is grabbed.
            QTest::qWait(1);
            // The locale name in the file name keeps the Arabic pass from overwriting the English
            // pictures.
            const QString file = QDir(folder).filePath(
                QStringLiteral("sync_chip_%1_%2.png")
                    .arg(QString::fromLatin1(shot.name), AppLocalizations::of(language).localeName()));
            EXPECT_TRUE(page.grab().save(file)) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace velbay
