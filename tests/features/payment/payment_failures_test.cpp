// The payment sheet closed by the cashier while a sale is being stored, offscreen over a real database file,
// the payment methods of this run's Firestore emulator and a loopback receipt printer: the sale still ends,
// its receipt still prints, and the cart is emptied.
#include "core/cloud/cloud_await.h"
#include "core/db/daos/orders_dao.h"
#include "core/repositories/payment_methods_repository.h"
#include "features/cart/cart_notifier.h"
#include "features/payment/payment_commit.h"
#include "features/payment/ui/payment_sheet.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/screen.h"
#include "support/cart_setup.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/screen_window.h"
#include "support/selling_till.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Value;

// Adds nothing to Screen; it only gives the sheet a screen to open over, without the real selling
// screen's own behaviour.
class SellingStandIn : public Screen {
public:
    using Screen::Screen;
};

class PaymentFailuresTest : public test::EmulatorTest {
protected:
    // The theme belongs to the application object, so it is applied once for the suite rather than
    // for each test.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_cloud->put(QStringLiteral("tenants/t1/config/paymentMethods/items/cash"),
                     {{QStringLiteral("name"), Value("Cash")}, {QStringLiteral("cashLike"), Value(true)}});
        ASSERT_TRUE(test::startSellingTill(*m_cloud, {QStringLiteral("pos.payment.cash")}));
        test::usePrinters(container(), {test::loopbackPrinter(QStringLiteral("front"), QStringLiteral("Front"),
                                                              PrinterRole::Receipt, m_receipt.port())});
        // A fatal assertion inside a helper only leaves that helper, so the failure has to be
        // checked here before a window is opened on a till that is half set up.
        if (HasFatalFailure()) {
            return;
        }

        m_navigator = m_window.open(container());
        m_selling = new SellingStandIn(container());
        m_navigator->push(m_selling);
    }

    void TearDown() override
    {
        // A test that stopped early may leave the sheet open with a coroutine waiting for its
        // answer. Answering it lets that coroutine end during the settle that follows.
        if (Modal* modal = m_window.findChild<Modal*>()) {
            modal->answer(std::nullopt);
        }
        test::settle();
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }

    // A takeaway cart of one 50.00 line, recalled as a held cart is.
    void loadCart()
    {
        CartState state;
        state.orderType = OrderType::takeaway;
        state.vatIncluded = true;
        CartLine line;
        line.lineId = QStringLiteral("tea");
        line.productId = QStringLiteral("p-tea");
        line.nameEn = QStringLiteral("Tea");
        line.nameAr = QStringLiteral("شاي");
        line.quantity = 1;
        line.unitPricePiastres = 5'000;
        state.lines = {line};
        test::loadCart(container(), state);
    }
    // More than one button may bear the name, so the first one that is not hidden is taken.
    // Visibility is asked relative to the window, which also works when the window itself is not
    // shown.
    QPushButton* visibleButton(const QString& name)
    {
        for (QPushButton* found : m_window.findChildren<QPushButton*>(name)) {
            if (found->isVisibleTo(&m_window)) {
                return found;
            }
        }
        return nullptr;
    }

    test::FakePrinter m_receipt;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    SellingStandIn* m_selling = nullptr;
};

TEST_F(PaymentFailuresTest, ClosingTheSheetWhileTheSaleIsStoredStillPrintsItsReceipt)
{
    loadCart();
    // The outer optional stays empty until the sheet has returned; the inner one is the sheet's
    // own answer, which may be empty as well.
    std::optional<std::optional<QString>> answer;
    QList<AfterSaleNotice> screenTold;
    // The captures live in this lambda object and not in the coroutine's frame, so it is kept in a
    // named variable that outlasts the suspended sheet.
    const auto paying = [&]() -> QCoro::Task<void> {
        PaymentSheetHooks hooks{
            .messenger = [&screenTold](const AfterSaleNotice& notice) { screenTold.append(notice); },
            .pickCustomer = [](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        };
        auto sheet = showPaymentSheet(m_selling, container(), std::move(hooks));
        answer = co_await std::move(sheet);
    };
    // The task starts running at once and comes back at its first suspension, so the test carries
    // on while the sheet waits for an answer.
    paying();
    auto& methods = container().read(paymentMethodsProvider);
    ASSERT_TRUE(test::waitUntil([&methods] { return !methods.value().isLoading(); }));
    test::settle();
    // Presses key5 once and key0 three times, looking only inside the cash tab so that no key of
    // another tab is hit.
    for (const QChar digit : QStringLiteral("5000")) {
        QPushButton* key = nullptr;
        for (QPushButton* found : m_window.findChild<QWidget*>(QStringLiteral("cashTab"))
                                      ->findChildren<QPushButton*>(QStringLiteral("key") + digit)) {
            key = found;
        }
        ASSERT_NE(key, nullptr);
        key->click();
    }
    QPushButton* confirm = visibleButton(QStringLiteral("confirmCashButton"));
    ASSERT_TRUE(confirm != nullptr && confirm->isEnabled());

    // The tap on Pay and, before the sale is stored, a tap outside the sheet.
    confirm->click();
    Modal* sheet = m_window.findChild<Modal*>();
    ASSERT_NE(sheet, nullptr);
    // No event loop pass lies between the click and this answer, so the sheet is closed while the
    // commit that the click started is still under way.
    sheet->answer(std::nullopt);

    ASSERT_TRUE(m_receipt.waitForJobs(1)) << "the receipt of the sale that was paid";
    // The cart is emptied as part of ending the sale, which now goes on without the sheet, so this
    // is waited for and not read at once.
    ASSERT_TRUE(test::waitUntil([this] { return cart().value().isEmpty(); }));
    const auto paid = [](Sql& sql) { return sql.select<OrderRow>(R"(WHERE "status" = 'paid')"); };
    const std::vector<OrderRow> orders = test::await(db().run(paid));
    // Exactly one paid order: closing the sheet neither dropped the sale nor stored it twice.
    ASSERT_EQ(orders.size(), 1U);
    EXPECT_EQ(orders[0].totalPiastres, 5'000);
}

}  // namespace
}  // namespace velbay
