// Kitchen sends stopped by SIGKILL, as a power cut or a crash stops the till: the sends run in a child
// process (this test binary started again on its child test), on the same database file, printing to
// loopback printers that live in this process. After each stop the next run starts as the till does and
// prints what was left marked; at the end every line the kitchen received must be in the table's order and
// its tab, every recorded line must have reached the kitchen, and the table must take another send and be
// paid with every line. A stop after a printer took a ticket and before its mark went repeats that one
// ticket (a printer cannot tell a ticket it already has): at most one copy too many per stop.
//     VELBAY_KITCHEN_KILLS=100 ctest --preset dev -R KitchenSendKillTest.SendsKilledAtRandom
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/repositories/orders_repository.h"
#include "core/session/tenant_config_notifier.h"
#include "features/cart/cart_notifier.h"
#include "features/kitchen/kitchen_fire_service.h"
#include "support/branch_session.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/fake_printer.h"
#include "support/local_shift.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

namespace velbay {
namespace {

const QString kKillTable = QStringLiteral("tk");
const char* const kKillFolderVariable = "VELBAY_KITCHEN_KILL_FOLDER";
const char* const kKillPortVariable = "VELBAY_KITCHEN_KILL_PORT";
const char* const kKillModeVariable = "VELBAY_KITCHEN_KILL_MODE";  // "loop" or "one-held-send"

CartLine killTestLine(const QString& id, const QString& note = {})
{
    CartLine made;
    made.lineId = id;
    made.productId = QStringLiteral("p-") + id;
    made.nameEn = id;
    made.nameAr = id;
    made.quantity = 1;
    made.unitPricePiastres = 1'500;
    made.kitchenPrinterIds = {QStringLiteral("grill")};
    if (!note.isEmpty()) {
        made.notes = note;
    }
    return made;
}

class KitchenSendKillTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const QString childFolder = qEnvironmentVariable(kKillFolderVariable);
        m_folder = childFolder.isEmpty() ? m_dir.path() : childFolder;
        const QString folder = m_folder;
        container().overrideProvider(appDatabaseProvider,
                                     [folder](Container&) { return std::make_unique<AppDatabase>(folder); });
        test::useLocalActiveShift(container());
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
        m_cloud->put(QStringLiteral("tenants/t1/config/receipt"),
                     {{QStringLiteral("receiptLanguage"), cloud::Value(QStringLiteral("en"))}});
        auto& config = container().read(tenantConfigProvider);
        const auto english = [&config] { return config.value().defaultLanguage == QLatin1String("en"); };
        ASSERT_TRUE(test::pollUntil(
            m_cloud->clock(), container().read(cloudSettingsProvider).pollIntervals.configDocument.count(), english));
        ASSERT_TRUE(test::openLocalShift(container(), m_cloud->clock().nowMs()));
        const int port = childFolder.isEmpty() ? m_grill.port() : qEnvironmentVariableIntValue(kKillPortVariable);
        test::usePrinters(container(), {test::loopbackPrinter(QStringLiteral("grill"), QStringLiteral("Grill"),
                                                              PrinterRole::Kitchen, port)});
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }
    KitchenFireService& sends() { return container().read(kitchenFireServiceProvider); }

    // A run of the child test in `mode`, printing to `port`; answers once it has started as the till does.
    std::unique_ptr<QProcess> startChild(const QString& mode, int port)
    {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kKillFolderVariable), m_folder);
        environment.insert(QString::fromLatin1(kKillPortVariable), QString::number(port));
        environment.insert(QString::fromLatin1(kKillModeVariable), mode);
        child->setProcessEnvironment(environment);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=KitchenSendKillTest.DISABLED_ChildSends"),
                      QStringLiteral("--gtest_also_run_disabled_tests")});
        QProcess* running = child.get();
        const bool ready = test::waitUntil(
            [running] {
                return running->state() == QProcess::NotRunning || running->readAllStandardOutput().contains("ready");
            },
            60'000);
        EXPECT_TRUE(ready && child->state() == QProcess::Running) << "the child did not start sending";
        return child;
    }

    void kill(QProcess& child)
    {
        EXPECT_EQ(child.state(), QProcess::Running) << "the child stopped on its own: a send failed";
        child.kill();
        child.waitForFinished();
    }

    // Line id -> times the grill printed it.
    std::map<QString, int> printedLines() const
    {
        static const QRegularExpression printedLine(QStringLiteral("\\d+ x (K[0-9_]+)"));
        std::map<QString, int> printed;
        for (const QByteArray& job : m_grill.jobs()) {
            const QString text = testprinter::decodeEscPos(job).plainText();
            for (auto it = printedLine.globalMatch(text); it.hasNext();) {
                ++printed[it.next().captured(1)];
            }
        }
        return printed;
    }

    // What the table has after `stops` stops, once this process has started as the till does: every line
    // the kitchen received is in its order and its tab, and it takes a further send and a payment that keeps
    // every line.
    void expectTheTableWhole(int stops)
    {
        test::await(sends().printMarked());
        test::await(cart().openTable(kKillTable));
        const CartState tab = cart().value();
        ASSERT_TRUE(tab.fireOrderId) << "the table reopened without its order";
        const QString orderId = *tab.fireOrderId;
        std::map<QString, std::int64_t> inTab;
        for (const CartLine& line : tab.lines) {
            inTab[line.lineId] = line.quantity - line.sentQty;
        }
        std::map<QString, int> inOrder;
        for (const OrderItemRow& item : test::await(db().run(&OrdersDao::itemsFor, orderId))) {
            inOrder[item.id] = 1;
        }
        const std::map<QString, int> printed = printedLines();
        ASSERT_FALSE(printed.empty());
        int repeated = 0;
        for (const auto& [lineId, times] : printed) {
            EXPECT_LE(times, 2) << lineId.toStdString();
            repeated += times - 1;
            EXPECT_TRUE(inOrder.contains(lineId)) << lineId.toStdString() << " printed, not in the order";
            EXPECT_TRUE(inTab.contains(lineId) && inTab[lineId] == 0)
                << lineId.toStdString() << " printed, not sent in the tab";
        }
        for (const auto& [lineId, one] : inOrder) {
            EXPECT_TRUE(printed.contains(lineId)) << lineId.toStdString() << " recorded, never printed";
            EXPECT_TRUE(inTab.contains(lineId)) << lineId.toStdString() << " recorded, not in the tab";
        }
        EXPECT_LE(repeated, stops) << "a stop repeats one ticket at most";
        std::cout << printed.size() << " lines printed, " << repeated << " repeated, over " << stops << " stops\n";

        CartState more = tab;
        more.lines.append(killTestLine(QStringLiteral("K0_0")));
        test::loadCart(container(), more);
        ASSERT_TRUE(test::await(sends().fire(cart(), false)).ok()) << "the table takes another send";
        const CartState paid = cart().value();
        const PosSession session = container().read(posSessionProvider).value();
        test::await(container()
                        .read(ordersRepositoryProvider)
                        .markExistingOrderPaid(paid, orderId, std::nullopt,
                                               {PaymentInput{.method = QStringLiteral("cash"),
                                                             .amountPiastres = paid.totalPiastres(),
                                                             .changePiastres = 0,
                                                             .providerRef = std::nullopt,
                                                             .cashLike = true}},
                                               session, QStringLiteral("s1")));
        const std::vector<OrderItemRow> settled = test::await(db().run(&OrdersDao::itemsFor, orderId));
        // A stop between saving the tab and recording its send leaves that line in the tab, unsent: the
        // further send takes it with the new one, so the table is paid with every line of its tab.
        EXPECT_EQ(settled.size(), static_cast<std::size_t>(more.lines.size())) << "paid with every line of the table";
        EXPECT_EQ(static_cast<std::size_t>(paid.lines.size()), settled.size()) << "the bill names every line";
    }

    QTemporaryDir m_dir;
    QString m_folder;
    test::FakePrinter m_grill;
};

// The child: starts as the till does, then keeps adding a line to the table and sending it, a third of the
// time after saving the tab as printing the bill does. "one-held-send" sends one line whose ticket the
// printer never takes.
TEST_F(KitchenSendKillTest, DISABLED_ChildSends)
{
    if (qEnvironmentVariableIsEmpty(kKillFolderVariable)) {
        GTEST_SKIP() << "run by the kill tests only";
    }
    test::await(sends().printMarked());
    const bool held = qEnvironmentVariable(kKillModeVariable) == QLatin1String("one-held-send");
    std::cout << "ready" << std::endl;
    const QString run = QString::number(QCoreApplication::applicationPid());
    for (int sent = 0; !held || sent < 1; ++sent) {
        test::await(cart().openTable(kKillTable));
        CartState next = cart().value();
        next.lines.append(killTestLine(QStringLiteral("K%1_%2").arg(run).arg(sent)));
        test::loadCart(container(), next);
        if (held || sent % 3 == 0) {
            test::await(cart().saveTableTab());
        }
        const KitchenFireResult result = test::await(sends().fire(cart(), false));
        ASSERT_TRUE(result.ok()) << "kind " << static_cast<int>(result.kind);
    }
}

TEST_F(KitchenSendKillTest, ASendStoppedBetweenItsRecordAndItsPrintIsPrintedOnceAtTheNextStart)
{
    test::FakePrinter neverReads(test::FakePrinter::Mode::NeverRead);
    std::unique_ptr<QProcess> child = startChild(QStringLiteral("one-held-send"), neverReads.port());
    const auto orderRecorded = [this] {
        return test::await(db().run(
                   [](Sql& sql) { return sql.scalar<std::int64_t>("SELECT count(*) FROM \"order_items\"", 0); })) > 0;
    };
    EXPECT_TRUE(test::waitUntil(orderRecorded)) << "the send's printer holds it, yet nothing is recorded";
    kill(*child);
    EXPECT_TRUE(m_grill.jobs().isEmpty());
    expectTheTableWhole(0);
}

TEST_F(KitchenSendKillTest, SendsKilledAtRandomLoseNothing)
{
    const int kills =
        qEnvironmentVariableIsSet("VELBAY_KITCHEN_KILLS") ? qEnvironmentVariableIntValue("VELBAY_KITCHEN_KILLS") : 8;
    QRandomGenerator& random = *QRandomGenerator::global();
    const auto anySendRecorded = [this] {
        return test::await(db().run(
                   [](Sql& sql) { return sql.scalar<std::int64_t>("SELECT count(*) FROM \"order_items\"", 0); })) > 0;
    };
    // On a loaded machine every stop can fall before the first send records anything, which proves
    // nothing: the stops go on, each allowed a little longer, until one has.
    int stops = 0;
    for (; (stops < kills || !anySendRecorded()) && stops < kills + 20 && !HasFailure(); ++stops) {
        std::unique_ptr<QProcess> child = startChild(QStringLiteral("loop"), m_grill.port());
        const int afterMs = static_cast<int>(random.bounded(400)) + 250 * std::max(0, stops - kills + 1);
        test::waitUntil([] { return false; }, afterMs);
        kill(*child);
    }
    ASSERT_TRUE(anySendRecorded()) << "no send recorded anything before its stop";
    expectTheTableWhole(stops);
}

}  // namespace
}  // namespace velbay
