// Kitchen tickets an earlier run recorded and never printed, on a till whose cloud is out of reach: a
// real database file over a restart, loopback test printers and the fake clock of the container.
#include "features/kitchen/kitchen_leftover_prints.h"

#include "core/cloud/cloud_await.h"
#include "core/db/daos/kitchen_print_marks_dao.h"
#include "features/kitchen/kitchen_ticket_record.h"
#include "support/branch_session.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/network_drain.h"
#include "support/test_container.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Seeds one recorded ticket per printer straight into the database, restarts the till and drives
// the leftover rounds by moving the fake clock. The helpers build a mark, list the printers that
// still have one and turn a received job back into text. Progress is read from two sides: the
// marks left in the table and the jobs the loopback printers hold. The marks and the printer
// settings have to be stored before the restart, and no round is done until a branch is signed in.
KitchenPrintMarkRow leftoverMark(const QString& printerId, const QString& lineName)
{
    const KitchenTicketContent ticket{
        .stationName = printerId,
        .orderLabel = QStringLiteral("#7"),
        .timeLabel = QStringLiteral("12:30"),
        .lines = {KitchenTicketLine{.name = lineName, .quantity = 2}},
        .locale = QStringLiteral("en"),
    };
    return KitchenPrintMarkRow{.id = QStringLiteral("mark-") + printerId,
                               .orderId = QStringLiteral("o7"),
                               .printerId = printerId,
                               .ticketJson = kitchenTicketRecord(ticket),
                               .createdAtUtcMs = 1'760'000'000'000};
}

// Gives one entry per mark, so a printer with two marks would be listed twice; comparing with a
// one-element list therefore also checks the number of marks.
QStringList markedPrinters(AppDatabase& db)
{
    QStringList printers;
    for (const KitchenPrintMarkRow& mark : test::await(db.run(&KitchenPrintMarksDao::all))) {
        printers.append(mark.printerId);
    }
    return printers;
}

QString leftoverTicketText(const QByteArray& job)
{
    return testprinter::decodeEscPos(job).plainText();
}

// The grill takes its ticket at the start; the bar refuses until it answers on its old address, and then
// gets its ticket once, though the retry and another print of the marks (a send's) come at the same moment.
TEST(HealedTillKitchen, LeftoverTicketsPrintAtStartAndWhenThePrinterAnswers)
{
    test::TestContainer till;
    test::FakePrinter grill;
    quint16 barPort = 0;
    {
        // Lives only for this block: it finds a free port, and once it is destroyed nothing
        // listens there, which is how the bar refuses. The second bar below binds the same number
        // again.
        const test::FakePrinter bar;
        barPort = static_cast<quint16>(bar.port());
    }
    const PrinterSettings printers{
        PrinterSettings::kDefaultBridgeBaseUrl,
        {test::loopbackPrinter(QStringLiteral("grill"), QStringLiteral("Grill"), PrinterRole::Kitchen, grill.port()),
         test::loopbackPrinter(QStringLiteral("bar"), QStringLiteral("Bar"), PrinterRole::Kitchen, barPort)}};
    // The cloud cannot supply the printers, so they come from the copy cached under the branch's
    // key. The suffix must name the branch signed in below, br1.
    till.preferences().setString(PrinterSettingsNotifier::kCacheKeyPrefix + QStringLiteral(".br1"),
                                 QString::fromStdString(printers.toJson().dump()));
    test::await(till.container().read(appDatabaseProvider).run([](Sql& sql) {
        KitchenPrintMarksDao(sql).insert(leftoverMark(QStringLiteral("grill"), QStringLiteral("Kofta")));
        KitchenPrintMarksDao(sql).insert(leftoverMark(QStringLiteral("bar"), QStringLiteral("Mint tea")));
    }));

    // The till starts again, without its cloud.
    till.restart();
    QNetworkAccessManager network;
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(test::closedLoopbackPort());
    test::useCloudClients(till.container(), cloud::CloudSettings::local(nowhere, nowhere, QStringLiteral("offline")),
                          network);
    AppDatabase& db = till.container().read(appDatabaseProvider);
    KitchenLeftoverPrints& leftovers = till.container().read(kitchenLeftoverPrintsProvider);
    // Gives a round that started too early the time to show itself; without it the zero below
    // would prove little.
    test::settle();
    EXPECT_EQ(leftovers.roundsDone(), 0) << "no branch yet: its printers are unknown";

    test::signInAtBranch(till.container(), QStringLiteral("t1"), QStringLiteral("br1"));
    ASSERT_TRUE(test::waitUntil([&] { return leftovers.roundsDone() >= 1 && grill.jobs().size() == 1; }));
    EXPECT_TRUE(leftoverTicketText(grill.jobs().front()).contains(QStringLiteral("2 x Kofta")));
    EXPECT_EQ(markedPrinters(db), QStringList{QStringLiteral("bar")}) << "the bar refused its ticket";
    EXPECT_TRUE(leftovers.marksLeft());

    // Nothing answers yet at the next try.
    const int triedBefore = leftovers.roundsDone();
    till.clock().advance(KitchenLeftoverPrints::kRetryMs);
    ASSERT_TRUE(test::waitUntil([&] { return leftovers.roundsDone() > triedBefore; }));
    EXPECT_EQ(markedPrinters(db), QStringList{QStringLiteral("bar")});

    const test::FakePrinter bar(test::FakePrinter::Mode::Record, barPort);
    // Started but not awaited until the clock has moved, so that this print and the retry are both
    // after the bar's single mark.
    auto sendsOwnPrint = till.container().read(kitchenFireServiceProvider).printMarked();
    const int triedAgain = leftovers.roundsDone();
    till.clock().advance(KitchenLeftoverPrints::kRetryMs);
    test::await(std::move(sendsOwnPrint));
    ASSERT_TRUE(test::waitUntil([&] { return leftovers.roundsDone() > triedAgain; }));
    // Proves only that a first job came. That the bar got no second copy is checked by the job
    // count at the end, after three more retry periods.
    ASSERT_TRUE(bar.waitForJobs(1));
    EXPECT_TRUE(leftoverTicketText(bar.jobs().front()).contains(QStringLiteral("2 x Mint tea")));
    EXPECT_TRUE(markedPrinters(db).isEmpty());
    EXPECT_FALSE(leftovers.marksLeft()) << "nothing is left to try";

    const int triedLast = leftovers.roundsDone();
    till.clock().advance(3 * KitchenLeftoverPrints::kRetryMs);
    EXPECT_EQ(test::await(till.container().read(kitchenFireServiceProvider).printMarked()), 0);
    EXPECT_EQ(leftovers.roundsDone(), triedLast) << "no more tries once nothing is marked";
    EXPECT_EQ(bar.jobs().size(), 1);
    EXPECT_EQ(grill.jobs().size(), 1);
    // The network manager is a local made after the till and so is destroyed before it; its open
    // requests are ended first.
    test::abortInFlight(network);
}

}  // namespace
}  // namespace velbay
