// "Print bill" without a window: a real database file, a loopback receipt printer (or none), and the
// orders' documents in this run's Firestore emulator.
#include "features/cart/bill_print_service.h"

#include "core/cloud/cloud_await.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/tables_dao.h"
#include "features/printer/receipt_content_json.h"
#include "support/branch_session.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/fake_printer.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

// Two cakes at 5,000 piastres make a line of 10,000. The relayed bill's total is later compared
// with the cart's own total, so a change here needs no second number changed below.
CartLine billTestLine()
{
    CartLine line;
    line.lineId = QStringLiteral("line-cake");
    line.productId = QStringLiteral("cake");
    line.nameEn = QStringLiteral("Cake");
    line.nameAr = QStringLiteral("كيك");
    line.quantity = 2;
    line.unitPricePiastres = 5'000;
    return line;
}

class BillPrintServiceTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // A skip raised in the base ends just the base's SetUp, so this one has to look for itself
        // and stop before it uses the container.
        if (IsSkipped()) {
            return;
        }
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }

    // The cases share one container, so a round without a printer hands over an empty list to
    // replace the device an earlier round configured.
    void useReceiptPrinter(bool present)
    {
        QList<PrinterDevice> devices;
        if (present) {
            devices.append(test::loopbackPrinter(QStringLiteral("r"), QStringLiteral("Receipt"), PrinterRole::Receipt,
                                                 m_receipts.port()));
        }
        test::usePrinters(container(), std::move(devices));
    }

    // One fake printer serves every case, and its list of jobs grows from round to round.
    test::FakePrinter m_receipts;
};

TEST_F(BillPrintServiceTest, PrintedOrLeftForThePrintingTillOrNeither)
{
    using Kind = BillPrintOutcome::Kind;
    // With a printer the bill is printed, fired or not. Without one it is relayed if the order was
    // fired and fails otherwise. An occupied table moves to bill_requested in the first two
    // outcomes, a free table stays free, and a failure changes neither table nor tab.
    const struct {
        const char* what;
        bool printer;
        const char* fireOrderId;  // nullptr: not sent to the kitchen
        const char* tableStatus;
        Kind kind;
        const char* tableAfter;
        bool tabSaved;
    } cases[] = {
        {"printed at an occupied table", true, "o1", "occupied", Kind::printed, "bill_requested", true},
        {"printed at a free table", true, nullptr, "free", Kind::printed, "free", true},
        {"no printer, a fired order", false, "o2", "occupied", Kind::relayed, "bill_requested", true},
        {"no printer, nothing fired", false, nullptr, "occupied", Kind::failed, "occupied", false},
    };
    int table = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useReceiptPrinter(c.printer);
        // Each round gets a table of its own, t1 to t4, so no status or tab left by an earlier
        // case can satisfy a later one.
        const QString tableId = QStringLiteral("t") + QString::number(++table);
        TableRow row;
        row.id = tableId;
        row.tenantId = QStringLiteral("t1");
        row.branchId = QStringLiteral("br1");
        row.label = QStringLiteral("T") + QString::number(table);
        row.status = QString::fromLatin1(c.tableStatus);
        test::await(db().run(&TablesDao::upsert, row));
        CartState state;
        state.lines = {billTestLine()};
        state.orderType = OrderType::dineIn;
        state.tableId = tableId;
        if (c.fireOrderId) {
            state.fireOrderId = QString::fromLatin1(c.fireOrderId);
            // The document starts with nothing but a status, so whatever bill fields are read back
            // further down were written by printBill.
            m_cloud->put(QStringLiteral("tenants/t1/orders/") + *state.fireOrderId,
                         {{QStringLiteral("status"), Value("sent_to_kitchen")}});
        }
        test::loadCart(container(), state);
        // Counted before printing, because the round is judged by one job more than this and not
        // by a fixed number.
        const qsizetype printed = m_receipts.jobs().size();

        EXPECT_EQ(test::await(container().read(billPrintServiceProvider).printBill()).kind, c.kind);

        if (c.kind == Kind::printed) {
            // The job travels over a loopback connection, so it may be recorded a moment after
            // printBill has returned.
            EXPECT_TRUE(m_receipts.waitForJobs(static_cast<int>(printed) + 1));
        }
        if (c.fireOrderId) {
            const cloud::Map order = m_cloud->get(QStringLiteral("tenants/t1/orders/") + *state.fireOrderId).data;
            // The request must be there exactly when the bill was relayed: a bill printed here
            // must not also ask another till to print it.
            EXPECT_EQ(order.contains(QStringLiteral("billRequest")), c.kind == Kind::relayed);
            if (c.kind == Kind::relayed) {
                EXPECT_EQ(order.at(QStringLiteral("billPrintRequested")).boolValue(), true);
                EXPECT_EQ(order.at(QStringLiteral("billPrinted")).boolValue(), false);
                EXPECT_EQ(order.at(QStringLiteral("branchId")).stringValue(), QStringLiteral("br1"));
                // Reading the request back as receipt content shows that it carries the bill's
                // amounts and not just a flag.
                const ReceiptContent bill =
                    receiptContentFromCloud(*order.at(QStringLiteral("billRequest")).mapValue());
                EXPECT_EQ(bill.totals.totalPiastres, cart().value().totalPiastres());
            }
        }
        EXPECT_EQ(test::await(db().run(&TablesDao::findById, tableId))->status, QString::fromLatin1(c.tableAfter));
        EXPECT_EQ(test::await(db().run(&HeldCartsDao::findById, tableTabId(tableId))).has_value(), c.tabSaved);
        cart().clearCart();
    }
}

}  // namespace
}  // namespace velbay
