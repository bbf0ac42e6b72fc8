// Sales written by a process stopped with SIGKILL, as a crash or a power cut stops the till: the writer runs
// in a child process (this test binary started again on its child test), committing one sale after another
// into the same file, and is killed after a random number of commits, most often in the middle of one. Each
// run starts on what the last one left, as the till does. Every sale the child reported committed must be
// there, whole, numbered without gap or duplicate; no sale is there in part; the file stays in its log mode
// and is never taken for a damaged one.
//     VELBAY_DB_KILLS=200 ctest --preset dev -R DatabaseKillTest
#include "core/db/app_database.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/tables/order_items_table.h"
#include "db_test_rows.h"
#include "support/emulator_container.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <vector>

namespace velbay {
namespace {

const char* const kFolderVariable = "VELBAY_DB_KILL_FOLDER";
constexpr int kLinesPerSale = 5;
constexpr int kQueueRowsPerSale = 3;
// Every run sells on one day, so that the daily numbers run on across the kills.
constexpr std::int64_t kSaleDayNoonMs = 1'781'870'400'000;

// One sale as the till writes it: the daily number read inside the transaction, the order, its lines and
// its queue rows. The payloads are about the size of real order documents, so that the log fills and is
// copied into the file (a checkpoint) every few hundred sales, and kills meet those too.
std::int64_t writeSale(Sql& sql, const QString& id, std::int64_t now)
{
    OrdersDao orders(sql);
    const std::int64_t number = orders.nextDailyOrderNumber(QStringLiteral("b1"), now, QTimeZone::utc());
    OrderRow order = test::orderRow(id, now);
    order.localOrderNumber = number;
    sql.insert(order);
    for (int i = 0; i < kLinesPerSale; ++i) {
        OrderItemRow item;
        item.id = id + QStringLiteral("-l%1").arg(i);
        item.orderId = id;
        item.productId = QStringLiteral("p%1").arg(i);
        item.qty = 1 + i;
        item.unitPricePiastres = 2'500;
        sql.insert(item);
    }
    for (int i = 0; i < kQueueRowsPerSale; ++i) {
        SyncQueueRow row;
        row.id = id + QStringLiteral("-q%1").arg(i);
        row.operation = QStringLiteral("order.commit");
        row.payload = QStringLiteral(R"({"tenantId":"t1","order":{"id":"%1","notes":"%2"}})")
                          .arg(id, QString(1'500, QLatin1Char('x')));
        row.status = SyncStatusText::pending;
        row.createdAtUtcMs = now;
        row.nextAttemptUtcMs = now;
        SyncQueueDao(sql).enqueue(row);
    }
    return number;
}

// Sale id -> its daily number, as the child reported them once their commit had returned.
std::map<QString, std::int64_t> reportedCommits(const QByteArray& output)
{
    std::map<QString, std::int64_t> commits;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 3 && words[0] == "committed") {
            commits[QString::fromLatin1(words[1])] = words[2].toLongLong();
        }
    }
    return commits;
}

TEST(DatabaseKillTest, DISABLED_ChildWritesSales)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty()) {
        GTEST_SKIP() << "started by SalesKilledMidCommitAreWholeOrAbsent only";
    }
    AppDatabase db(folder);
    const QString prefix = QStringLiteral("k%1-").arg(QCoreApplication::applicationPid());
    std::cout << "ready" << std::endl;
    for (int i = 0; i < 20'000; ++i) {  // killed long before; the bound only ends an orphaned run
        const QString id = prefix + QString::number(i);
        const std::int64_t now = kSaleDayNoonMs + i;
        const auto sale = [id, now](Sql& sql) { return writeSale(sql, id, now); };
        const std::int64_t number = test::await(db.transaction(sale));
        std::cout << "committed " << id.toStdString() << ' ' << number << std::endl;
    }
}

TEST(DatabaseKillTest, SalesKilledMidCommitAreWholeOrAbsent)
{
    QTemporaryDir folder;
    const int kills =
        qEnvironmentVariableIsSet("VELBAY_DB_KILLS") ? qEnvironmentVariableIntValue("VELBAY_DB_KILLS") : 12;
    std::map<QString, std::int64_t> committed;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFolderVariable), folder.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=DatabaseKillTest.DISABLED_ChildWritesSales"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        // Killed after 1 to 40 further commits: the next one is then under way, often inside its commit.
        const auto further = static_cast<std::size_t>(QRandomGenerator::global()->bounded(1, 41));
        QByteArray output;
        const bool wroteEnough = test::waitUntil(
            [&] {
                output += child.readAllStandardOutput();
                return child.state() == QProcess::NotRunning || reportedCommits(output).size() >= further;
            },
            120'000);
        ASSERT_TRUE(wroteEnough && child.state() == QProcess::Running) << "the child stopped on its own";
        child.kill();
        child.waitForFinished();
        output += child.readAllStandardOutput();
        committed.merge(reportedCommits(output));

        // The next start, as the till's.
        AppDatabase reopened(folder.path());
        const auto check = [](Sql& sql) {
            struct {
                std::string integrity;
                std::string journalMode;
                std::map<QString, std::int64_t> numbers;
                std::int64_t partialSales = 0;
            } seen;
            seen.integrity = sql.scalar<QString>("PRAGMA integrity_check", {}).toStdString();
            seen.journalMode = sql.scalar<QString>("PRAGMA journal_mode", {}).toStdString();
            for (const OrderRow& order : sql.select<OrderRow>("")) {
                seen.numbers[order.id] = order.localOrderNumber.value_or(0);
            }
            seen.partialSales =
                sql.scalar<std::int64_t>(R"(SELECT count(*) FROM "orders" AS o WHERE )"
                                         R"((SELECT count(*) FROM "order_items" WHERE "order_id" = o."id") <> ? OR )"
                                         R"((SELECT count(*) FROM "sync_queue" WHERE "id" LIKE o."id" || '-q%') <> ?)",
                                         0, std::int64_t{kLinesPerSale}, std::int64_t{kQueueRowsPerSale});
            return seen;
        };
        const auto seen = test::await(reopened.run(check));
        EXPECT_EQ(seen.integrity, "ok");
        EXPECT_EQ(seen.journalMode, "wal");
        EXPECT_EQ(seen.partialSales, 0);
        for (const auto& [id, number] : committed) {
            ASSERT_TRUE(seen.numbers.contains(id)) << id.toStdString() << " was reported committed";
            EXPECT_EQ(seen.numbers.at(id), number) << id.toStdString();
        }
        // At most the sale under way when the child died is stored without its report (its commit was on
        // disk before the report was written).
        EXPECT_LE(seen.numbers.size(), committed.size() + 1);
        std::vector<std::int64_t> numbers;
        for (const auto& entry : seen.numbers) {
            numbers.push_back(entry.second);
        }
        std::sort(numbers.begin(), numbers.end());
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            ASSERT_EQ(numbers[i], static_cast<std::int64_t>(i) + 1) << "numbered without gap or duplicate";
        }
        committed = seen.numbers;  // a sale stored without its report counts from now on too
        reopened.close();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(QStringLiteral("corrupt")), QStringList{});
    }
}

}  // namespace
}  // namespace velbay
