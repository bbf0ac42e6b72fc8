// A call-centre order from its arrival to the selling screen, through the real parts: the local back
// end's hook drops the order into the emulator, the till prints its ticket on a loopback test printer and
// marks it, the list shows it, and Accept takes it into the cart.
#include "core/cloud/cloud_await.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/tenant_config_notifier.h"
#include "features/callcenter/incoming_orders_auto_print.h"
#include "features/callcenter/ui/incoming_orders_screen.h"
#include "features/cart/cart_notifier.h"
#include "features/printer/printer_settings.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/local_backend_fixture.h"
#include "support/local_shift.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

// The till is built inside the test and not in a set-up step, because the printer and receipt
// settings have to be in the back end before it starts. Until then container() must not be called.
class CallCentreEndToEndTest : public test::LocalBackendTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // The order is needed: the navigator and its screens use the container, so they go first, then
    // requests still in flight are aborted, and only then is the till destroyed. The navigator is
    // still null when a test stops early, and deleting null does nothing.
    void TearDown() override
    {
        delete m_navigator;
        test::abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }

    test::FakePrinter m_printer;
    std::unique_ptr<test::TestContainer> m_till;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
};

TEST_F(CallCentreEndToEndTest, AnOrderFromTheHookIsPrintedListedAndAcceptedIntoTheCart)
{
    PrinterDevice front;
    front.id = QStringLiteral("front");
    front.name = QStringLiteral("Front");
    front.role = PrinterRole::Receipt;
    front.host = m_printer.host();
    front.port = m_printer.port();
    front.paperWidthChars = 48;
    // Writes the whole document, so the loopback printer is the only one configured for this
    // branch. The receipt settings below are merged instead, which leaves their other fields as
    // seeded.
    test::await(adminStore().set(
        cloud::DocumentPath::parse(QStringLiteral("tenants/demo/config/printers/branches/br_downtown")),
        cloud::mapFromJson(nlohmann::json(PrinterSettings{PrinterSettings::kDefaultBridgeBaseUrl, {front}}.toJson()))));

    // An English ticket prints as text, which the test printer decodes.
    test::await(adminStore().merge(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/config/receipt")),
                                   Map{{QStringLiteral("receiptLanguage"), Value("en")}}));
    m_till = std::make_unique<test::TestContainer>();
    // A sign-in without a token gives an empty text here rather than an exception.
    const QString token =
        QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
    test::startDemoCashierTill(container(), settings(), network(), token, {QStringLiteral("pos.access")}, false);
    test::useLocalActiveShift(container());
    ASSERT_TRUE(test::openLocalShift(container(), container().read(clockProvider).nowMs()));
    // The printer settings and the language have to arrive before the automatic printing is first
    // read from the container, because it prints the seeded order as soon as it runs. Starting
    // earlier could find no printer, or print a ticket whose text the test printer can't decode.
    auto& printerSettings = container().read(printerSettingsProvider);
    ASSERT_TRUE(test::waitUntil([&printerSettings] { return printerSettings.current().has_value(); }));
    auto& config = container().read(tenantConfigProvider);
    ASSERT_TRUE(test::waitUntil([&config] { return config.value().defaultLanguage == QLatin1String("en"); }));
    auto& printing = container().read(incomingOrdersAutoPrintProvider);
    // The seed's unprinted Downtown order is printed first.
    ASSERT_TRUE(m_printer.waitForJobs(1));
    // The seeded order has to be finished with before the new one is dropped, so that one job is
    // the baseline and the second job can only be the new ticket.
    ASSERT_TRUE(test::waitUntil([&printing] { return !printing.busy(); }));

    const nlohmann::ordered_json dropped =
        admin("POST", QStringLiteral("tenants/demo/incoming_orders"), test::callCentreDelivery("CC-777"));
    const QString id = QString::fromStdString(dropped.value("id", ""));
    ASSERT_FALSE(id.isEmpty());
    const cloud::DocumentPath path = cloud::DocumentPath::parse(QStringLiteral("tenants/demo/incoming_orders/") + id);
    // The till polls by its fake clock, while the answer and the print take real time. Each pass
    // therefore moves the clock one interval and waits up to 500 ms for the second job; with 20
    // passes that is about ten seconds before the check below fails.
    for (int poll = 0; poll < 20 && m_printer.jobs().size() < 2; ++poll) {
        m_till->clock().advance(container().read(cloudSettingsProvider).pollIntervals.relays.count());
        m_printer.waitForJobs(2, 500);
    }
    ASSERT_EQ(m_printer.jobs().size(), 2);
    const QString ticket = m_printer.lastJob().plainText();
    EXPECT_TRUE(ticket.contains(QStringLiteral("#CC-777"))) << ticket.toStdString();
    // The fee is 1500 piastres, the amount the cart is checked for at the end, and the ticket
    // shows it as EGP 15.00.
    EXPECT_TRUE(ticket.contains(QStringLiteral("Delivery fee   EGP 15.00"))) << ticket.toStdString();
    EXPECT_FALSE(ticket.contains(QStringLiteral("x Delivery"))) << "the fee is no item: " << ticket.toStdString();
    EXPECT_TRUE(ticket.contains(QStringLiteral("145.00"))) << ticket.toStdString();
    // The order is marked after its ticket is printed, so the mark may not be there yet when the
    // job arrives; the document is read again until it is.
    ASSERT_TRUE(test::waitUntil([&] {
        const cloud::DocumentSnapshot order = test::await(adminStore().get(path));
        return order.data.contains(QStringLiteral("printedAt"));
    }));

    m_navigator = m_window.open(container(), {.size = {1024, 700}, .appFlow = true, .below = QStringLiteral("Hub")});
    m_navigator->push(new IncomingOrdersScreen(container()));
    QPushButton* accept = nullptr;
    // The list fills as answers come in and can hold other orders too, such as the seeded one. The
    // card is therefore matched by its orderId, and hidden cards are passed over.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QFrame* card : m_navigator->top()->findChildren<QFrame*>(QStringLiteral("incomingCard"))) {
            if (!card->isHidden() && card->property("orderId").toString() == id) {
                accept = card->findChild<QPushButton*>(QStringLiteral("acceptIncomingButton"));
            }
        }
        return accept != nullptr;
    }));
    accept->click();
    // The selling screen appears once the order has been accepted, so the document and the cart
    // are read only after it is on top.
    ASSERT_TRUE(test::waitUntil([&] { return m_navigator->top()->objectName() == QStringLiteral("PosMenuScreen"); }));

    const Map data = test::await(adminStore().get(path)).data;
    EXPECT_EQ(data.at(QStringLiteral("status")), Value("accepted"));
    EXPECT_TRUE(data.contains(QStringLiteral("acceptedAt")));
    const CartState& cart = container().read(cartProvider).value();
    // One line with quantity 2 is the whole cart: the delivery fee has a field of its own and must
    // not turn up as a second line.
    ASSERT_EQ(cart.lines.size(), 1);
    EXPECT_EQ(cart.lines[0].productId, QStringLiteral("p_shawarma"));
    EXPECT_EQ(cart.lines[0].quantity, 2);
    EXPECT_EQ(cart.deliveryFeePiastres, 1500);
    EXPECT_EQ(cart.channelRef, QStringLiteral("CC-777"));
}

}  // namespace
}  // namespace velbay
