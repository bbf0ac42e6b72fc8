/*
 * Exercises the diagnostic log from the outside: where its file lies, the form of a line, and what
 * happens when the place is unwritable, taken or owned by another user. The path is worked out
 * from the environment at each call, so the tests that write set TEMP first and hold it for their
 * whole run. Results are found by reading files back or by listing the folder.
 */
#include "core/diag/diag_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace velbay;
using velbay::test::ScopedEnv;

namespace {

// A file that cannot be opened reads as an empty string, just like an empty file, so callers
// compare with the content they expect.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

TEST(DiagLog, FindsItsFolderInTempThenTmpThenTheSystemFolder)
{
    QTemporaryDir temp;
    QTemporaryDir tmp;
    {
        // Both variables are set here, so this block proves the order; the later blocks take away
        // one name at a time. Each guard lives as long as its block.
        ScopedEnv a("TEMP", temp.path());
        ScopedEnv b("TMP", tmp.path());
        EXPECT_EQ(diagLogPath(), QDir(temp.path()).filePath("orvane_diag.log"));
    }
    {
        ScopedEnv a("TEMP", std::nullopt);
        ScopedEnv b("TMP", tmp.path());
        EXPECT_EQ(diagLogPath(), QDir(tmp.path()).filePath("orvane_diag.log"));
    }
    {
        ScopedEnv a("TEMP", std::nullopt);
        ScopedEnv b("TMP", std::nullopt);
        EXPECT_EQ(diagLogPath(), QDir(QDir::tempPath()).filePath("orvane_diag.log"));
    }
}

TEST(DiagLog, AppendsOneStampedLinePerEvent)
{
    QTemporaryDir temp;
    ScopedEnv a("TEMP", temp.path());
    diagLog(QStringLiteral("first event"));
    diagLog(QStringLiteral("warmup attempt 0 PROBE OK — firestore authed"));

    // Two events with a line feed each split into three pieces, the last one empty.
    const QStringList lines = readAll(diagLogPath()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QString());  // every line ends with a line feed
    // Group 1 is the optional microseconds and group 2 the text after the two spaces, hence
    // captured(2) below.
    const QRegularExpression line(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?  (.*)$)"));
    const auto first = line.match(lines[0]);
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(first.captured(2), QStringLiteral("first event"));
    EXPECT_EQ(line.match(lines[1]).captured(2), QStringLiteral("warmup attempt 0 PROBE OK — firestore authed"));
}

TEST(DiagLog, NeverFailsWhenTheFolderCannotBeWritten)
{
    ScopedEnv a("TEMP", QStringLiteral("/nonexistent/folder/for/the/log"));
    // The event is lost, but the call has to come back without an exception and leave no file
    // behind.
    diagLog(QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(diagLogPath()));
}

// Read and write bits of group and others; masking with them keeps the owner's bits out of the
// comparison.
constexpr QFileDevice::Permissions kOthersAccess =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

// The lines of the log files of our own beside the given name, other than that name.
QStringList freshLogs(const QString& folder)
{
    // The hyphen in the pattern keeps orvane_diag.log itself out of the list.
    return QDir(folder).entryList({QStringLiteral("orvane_diag-*.log")}, QDir::Files);
}

TEST(DiagLog, TheLogIsItsUsersOnly)
{
    QTemporaryDir temp;
    ScopedEnv a("TEMP", temp.path());
    diagLog(QStringLiteral("first"));
    EXPECT_EQ(QFile::permissions(diagLogPath()) & kOthersAccess, QFileDevice::Permissions());

    // A log others could read, from an earlier version, is closed to them.
    ASSERT_TRUE(QFile::setPermissions(diagLogPath(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    diagLog(QStringLiteral("second"));
    EXPECT_EQ(QFile::permissions(diagLogPath()) & kOthersAccess, QFileDevice::Permissions());
    // Two lines mean that the existing file was kept and closed to others, not replaced.
    EXPECT_EQ(readAll(diagLogPath()).count(QLatin1Char('\n')), 2);
}

// The temporary folder is shared: whatever someone else left at the log's name, the till writes only to a
// plain file of its own.
TEST(DiagLog, APathTakenByALinkOrAFolderIsLeftAloneForAFreshFileOfOurOwn)
{
    // plant puts something at the log's path before the first event; victim is a file whose
    // content has to survive.
    struct Case {
        const char* name;
        std::function<void(const QString& path, const QString& victim)> plant;
    };
    const Case cases[] = {
        {"a symbolic link to another file",
         [](const QString& path, const QString& victim) { QFile::link(victim, path); }},
        {"a dangling symbolic link",
         [](const QString& path, const QString& victim) { QFile::link(victim + QStringLiteral(".new"), path); }},
        {"a folder", [](const QString& path, const QString&) { QDir().mkpath(path); }},
        {"a second name of another file",
         [](const QString& path, const QString& victim) {
             // ln without -s makes a hard link, a regular file with two names, which a test for
             // symbolic links alone would not notice.
             QProcess::execute(QStringLiteral("ln"), {victim, path});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        ScopedEnv a("TEMP", temp.path());
        const QString victim = QDir(temp.path()).filePath(QStringLiteral("victim.txt"));
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("untouched\n");
        file.close();
        c.plant(diagLogPath(), victim);

        // One fresh file with two lines is expected below, so the second event has to find the
        // file that the first one made.
        diagLog(QStringLiteral("first"));
        diagLog(QStringLiteral("second"));

        EXPECT_EQ(readAll(victim), QStringLiteral("untouched\n"));
        // Writing through a dangling link would create its target, so the target must still be
        // absent.
        EXPECT_FALSE(QFile::exists(victim + QStringLiteral(".new")));
        const QStringList fresh = freshLogs(temp.path());
        ASSERT_EQ(fresh.size(), 1) << fresh.join(u' ').toStdString();
        const QString written = QDir(temp.path()).filePath(fresh.first());
        EXPECT_EQ(readAll(written).count(QLatin1Char('\n')), 2);
        EXPECT_EQ(QFile::permissions(written) & kOthersAccess, QFileDevice::Permissions());
    }
}

TEST(DiagLog, AnotherUsersFileIsLeftAlone)
{
    QTemporaryDir temp;
    ScopedEnv a("TEMP", temp.path());
    QFile planted(diagLogPath());
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.close();
    // Only the system's administrator can give a file away.
    if (QProcess::execute(QStringLiteral("chown"), {QStringLiteral("nobody"), diagLogPath()}) != 0) {
        GTEST_SKIP() << "files cannot be given to another user here";
    }
    diagLog(QStringLiteral("event"));
    // The planted file was empty, so size 0 means nothing was appended; the event went to a fresh
    // file instead.
    EXPECT_EQ(QFileInfo(diagLogPath()).size(), 0);
    EXPECT_EQ(freshLogs(temp.path()).size(), 1);
}

TEST(DiagLog, StampsLocalTimeWithMicrosecondsOnlyWhenNotZero)
{
    // Starts from a local time and turns it into microseconds since the epoch, so the expected
    // text does not depend on the machine's time zone.
    const QDateTime local(QDate(2026, 1, 31), QTime(9, 5, 7, 123));
    const std::int64_t micros = local.toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(diagTimestamp(micros), QStringLiteral("2026-01-31T09:05:07.123"));
    // 45 microseconds extend 123 to 123045, while milliseconds of zero are still written, as .000.
    EXPECT_EQ(diagTimestamp(micros + 45), QStringLiteral("2026-01-31T09:05:07.123045"));
    EXPECT_EQ(diagTimestamp(micros - 123000), QStringLiteral("2026-01-31T09:05:07.000"));
}
