// A double tap on "Print bill" and on "Call captain", both taps landing before the first one's work ends:
// one bill on the loopback receipt printer and one call in this run's Firestore emulator.
#include "core/cloud/cloud_await.h"
#include "core/cloud/tenant_paths.h"
#include "core/db/daos/tables_dao.h"
#include "core/db/tables/products_table.h"
#include "core/repositories/tables_repository.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/ui/cart_panel.h"
#include "features/printer/printer_settings_notifier.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/screen.h"
#include "support/branch_session.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/local_shift.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

// The page that holds the panel, as the selling screen does.
class DoubleTapSellingPage : public Screen {
public:
    // The charge action is a coroutine that ends at once, because no test here charges. Passing
    // `this` makes the page the panel's Qt parent, so the panel goes when the page goes.
    explicit DoubleTapSellingPage(Container& container) : Screen(container)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new CartPanel(
            container, [] { return QCoro::Task<void>(); }, this));
    }
};

class CartDoubleTapTest : public test::EmulatorTest {
protected:
    // The style belongs to the application and not to a window, so once for the suite is enough.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The snack bars are compared with their English texts, so the language is fixed before
        // the panel is built.
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        test::useLocalActiveShift(container());
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"),
                             {QStringLiteral("pos.payment.cash")}, QStringLiteral("Downtown"));
        m_navigator = m_window.open(container(), {.size = {480, 1000}});
        m_navigator->push(new DoubleTapSellingPage(container()));
        test::settle();
    }

    // Lets work that the taps left behind finish while the window and the container still exist.
    // The members are destroyed after this.
    void TearDown() override { test::settle(); }

    Container& container() { return m_cloud->container(); }
    CartNotifier& cart() { return container().read(cartProvider); }
    QPushButton* button(const char* name) { return m_window.findChild<QPushButton*>(QString::fromLatin1(name)); }
    QString snackBar()
    {
        // A hidden bar counts as no message, so a text that was shown earlier and has gone does
        // not satisfy a wait.
        const auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Table T4 with a cake on it, sent to the kitchen as order o1.
    void seatTheTable()
    {
        TableRow table;
        table.id = QStringLiteral("t4");
        table.tenantId = QStringLiteral("t1");
        table.branchId = QStringLiteral("br1");
        table.label = QStringLiteral("T4");
        table.status = QStringLiteral("free");
        test::await(container().read(appDatabaseProvider).run(&TablesDao::upsert, table));
        ProductRow cake;
        cake.id = QStringLiteral("cake");
        cake.tenantId = QStringLiteral("t1");
        cake.branchId = QStringLiteral("br1");
        cake.nameAr = QStringLiteral("كيك");
        cake.nameEn = QStringLiteral("Cake");
        cake.pricePiastres = 10'000;
        cake.categoryId = QStringLiteral("food");
        cake.stockQty = 10;
        cart().addProduct(cake);
        cart().assignTable(QStringLiteral("t4"));
        // The id o1 has to agree in three places: the seated table, the order's document in the
        // emulator and the cart. Together they stand in for a real firing, so this test needs
        // neither a kitchen printer nor the kitchen service.
        test::await(container().read(tablesRepositoryProvider).seat(QStringLiteral("t4"), QStringLiteral("o1")));
        m_cloud->put(QStringLiteral("tenants/t1/orders/o1"), {{QStringLiteral("status"), Value("sent_to_kitchen")}});
        cart().setFireOrderId(QStringLiteral("o1"));
        test::settle();
    }

    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
};

TEST_F(CartDoubleTapTest, PrintBillAndCallCaptainRunOnceForADoubleTap)
{
    test::FakePrinter receiptPrinter;
    auto& printers = container().read(printerSettingsProvider);
    // The settings load in the background. Saving starts after that load has ended, so the two do
    // not overlap.
    ASSERT_TRUE(test::waitUntil([&printers] { return !printers.value().isLoading(); }));
    PrinterDevice device;
    device.id = QStringLiteral("r");
    device.name = QStringLiteral("Receipt");
    device.role = PrinterRole::Receipt;
    device.host = receiptPrinter.host();
    device.port = receiptPrinter.port();
    device.paperWidthChars = 48;
    // This list is the whole set of devices: one receipt printer, and its port is the fake
    // printer's.
    test::await(printers.save({PrinterSettings::kDefaultBridgeBaseUrl, {device}}));
    seatTheTable();

    // Both taps reach the button before the first one has disabled it.
    emit button("printBillButton")->clicked();
    // Emitting clicked() reaches the connected handler even when the button is disabled, whereas
    // click() would do nothing then. The second tap therefore arrives in either case, and what
    // holds it back has to be in the handler's path.
    emit button("printBillButton")->clicked();
    ASSERT_TRUE(receiptPrinter.waitForJobs(1));
    ASSERT_TRUE(test::waitUntil([this] { return snackBar() == QStringLiteral("Bill sent to printer."); }));
    // Here a timeout is the good result: half a second passes without a second job.
    EXPECT_FALSE(receiptPrinter.waitForJobs(2, 500)) << "a second bill";

    ASSERT_TRUE(button("callCaptainButton")->isVisible());
    emit button("callCaptainButton")->clicked();
    emit button("callCaptainButton")->clicked();
    ASSERT_TRUE(test::waitUntil([this] { return snackBar() == QStringLiteral("Captain called"); }));
    // Gives a second call the time to be written before the calls are counted. Without it a late
    // duplicate could be missed.
    test::settle();
    // The query has no filter, so a duplicate would be counted whatever its fields hold.
    const QList<cloud::DocumentSnapshot> calls = test::await(m_cloud->store().query(
        {cloud::tenantDocument(QStringLiteral("t1")).collection(QStringLiteral("captain_calls")), {}, std::nullopt}));
    EXPECT_EQ(calls.size(), 1) << "one waiter called to the table";
}

}  // namespace
}  // namespace velbay
