#include "core/diag/diag_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velbay;
using velbay::test::ScopedEnv;

namespace {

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

    const QStringList lines = readAll(diagLogPath()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QString());  // every line ends with a line feed
    const QRegularExpression line(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?  (.*)$)"));
    const auto first = line.match(lines[0]);
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(first.captured(2), QStringLiteral("first event"));
    EXPECT_EQ(line.match(lines[1]).captured(2), QStringLiteral("warmup attempt 0 PROBE OK — firestore authed"));
}

TEST(DiagLog, NeverFailsWhenTheFolderCannotBeWritten)
{
    ScopedEnv a("TEMP", QStringLiteral("/nonexistent/folder/for/the/log"));
    diagLog(QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(diagLogPath()));
}

TEST(DiagLog, StampsLocalTimeWithMicrosecondsOnlyWhenNotZero)
{
    const QDateTime local(QDate(2026, 1, 31), QTime(9, 5, 7, 123));
    const std::int64_t micros = local.toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(diagTimestamp(micros), QStringLiteral("2026-01-31T09:05:07.123"));
    EXPECT_EQ(diagTimestamp(micros + 45), QStringLiteral("2026-01-31T09:05:07.123045"));
    EXPECT_EQ(diagTimestamp(micros - 123000), QStringLiteral("2026-01-31T09:05:07.000"));
}
