// The automatic ticket of call-centre orders against the emulator and a loopback test printer: which
// orders a listener prints, how it marks them, and that a till prints an order once.
#include "features/callcenter/incoming_orders_auto_print.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "features/printer/printer_settings_notifier.h"
#include "support/branch_session.h"
#include "support/cloud_clients.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/fault_proxy.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

// Builds an order of branch br1 whose amounts agree: 2 pieces at 2000 piastres make the line and
// item total of 4000, with a delivery fee of 1500 beside it.
Map autoPrintOrder(const char* status, const char* reference, std::optional<bool> printed = std::nullopt)
{
    Map order{{QStringLiteral("branchId"), Value("br1")},
              {QStringLiteral("status"), Value(status)},
              {QStringLiteral("channelRef"), Value(reference)},
              {QStringLiteral("deliveryFee_piastres"), Value(1500)},
              {QStringLiteral("itemsTotal_piastres"), Value(4000)},
              {QStringLiteral("items"), Value(Array{Value(Map{{QStringLiteral("name_en"), Value("Kofta")},
                                                              {QStringLiteral("quantity"), Value(2)},
                                                              {QStringLiteral("unitPrice_piastres"), Value(2000)},
                                                              {QStringLiteral("lineTotal_piastres"), Value(4000)}})})}};
    // Without a value the field is left out altogether, as in an order nobody has touched; that is
    // a different document from one with printed set to false, and both count as unprinted.
    if (printed) {
        order.emplace(QStringLiteral("printed"), Value(*printed));
    }
    return order;
}

// The tests build their listeners themselves instead of reading one from the container, so they
// decide when one starts, when it ends and which store it talks to.
class IncomingAutoPrintTest : public test::EmulatorTest {
protected:
    void SetUp() override
    {
        test::EmulatorTest::SetUp();
        // A skip in the base class only returns from the base's own SetUp, so it has to be checked
        // here before m_cloud is used.
        if (IsSkipped()) {
            return;
        }
        // English tickets print as text, which plainText needs in order to find the order's
        // reference.
        m_cloud->put(QStringLiteral("tenants/t1/config/receipt"),
                     Map{{QStringLiteral("receiptLanguage"), Value("en")}});
    }

    Container& container() { return m_cloud->container(); }

    // Signs in at br1 with one receipt printer on `port`.
    void openBranch(int port)
    {
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
        PrinterSettingsNotifier& settings = container().read(printerSettingsProvider);
        // The settings are loaded for the branch just signed in to, so saving waits until that
        // load is over. A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(test::waitUntil([&settings] { return !settings.value().isLoading(); }));
        PrinterDevice device;
        device.id = QStringLiteral("front");
        device.name = QStringLiteral("Front");
        device.role = PrinterRole::Receipt;
        device.host = QStringLiteral("127.0.0.1");
        device.port = port;
        device.paperWidthChars = 48;
        // Awaited so that a listener started after openBranch finds the printer in place. A second
        // call with another port replaces the first printer, as the list holds just this one.
        test::await(settings.save({PrinterSettings::kDefaultBridgeBaseUrl, {device}}));
    }

    // A listener of its own, as after a restart of the till.
    std::unique_ptr<IncomingOrdersAutoPrint> startListener()
    {
        Container& c = container();
        return std::make_unique<IncomingOrdersAutoPrint>(
            IncomingOrdersAutoPrint::Parts{.session = c.read(posSessionProvider),
                                           .store = c.read(firestoreProvider),
                                           .tenantConfig = c.read(tenantConfigProvider),
                                           .printer = c.read(printerServiceProvider),
                                           .clock = c.read(clockProvider),
                                           .pollInterval = m_cloud->settings().pollIntervals.relays});
    }

    // Waits until `printing` has dealt with `count` orders in all and finished.
    static bool handled(const IncomingOrdersAutoPrint& printing, int count)
    {
        // The count includes orders that were skipped and orders whose print failed, so it can be
        // higher than the number of jobs. Waiting for jobs alone would never notice those orders,
        // and the busy check makes sure the last one is finished, its mark included.
        return test::waitUntil([&printing, count] { return printing.handledOrders() >= count && !printing.busy(); });
    }

    // Only moves the fake clock by one polling interval; the caller still has to let the event
    // loop run for the answer to come in.
    void nextPoll() { m_cloud->clock().advance(m_cloud->settings().pollIntervals.relays.count()); }

    QString path(const char* id) const { return QStringLiteral("tenants/t1/incoming_orders/") + QLatin1String(id); }
    // Asks for the time as well as the flag, because a test can put printed into the order itself,
    // while printedAt comes from the listener.
    bool markedPrinted(const char* id)
    {
        const Map data = m_cloud->get(path(id)).data;
        return data.contains(QStringLiteral("printedAt")) && data.at(QStringLiteral("printed")) == Value(true);
    }

    test::FakePrinter m_printer;
};

TEST_F(IncomingAutoPrintTest, TheFirstAnswerPrintsEveryUnprintedOrderOfTheBranchWhateverItsStatus)
{
    m_cloud->put(path("o1"), autoPrintOrder("pending", "CC-1"));
    m_cloud->put(path("o2"), autoPrintOrder("accepted", "CC-2", false));
    m_cloud->put(path("o3"), autoPrintOrder("pending", "CC-3", true));
    Map elsewhere = autoPrintOrder("pending", "CC-4");
    elsewhere[QStringLiteral("branchId")] = Value("br2");
    m_cloud->put(path("o4"), elsewhere);
    openBranch(m_printer.port());
    const auto printing = startListener();
    // Three of the four orders count: o1 and o2 are printed, o3 is dealt with by skipping it, and
    // o4 belongs to br2 and never reaches the listener.
    ASSERT_TRUE(handled(*printing, 3));

    ASSERT_EQ(m_printer.jobs().size(), 2);
    EXPECT_TRUE(markedPrinted("o1"));
    EXPECT_TRUE(markedPrinted("o2"));
    EXPECT_FALSE(m_cloud->get(path("o3")).data.contains(QStringLiteral("printedAt"))) << "printed before: skipped";
    EXPECT_FALSE(m_cloud->get(path("o4")).data.contains(QStringLiteral("printed"))) << "another branch's";
    // The last job is CC-2, so an accepted order gets its ticket just like a pending one, and it
    // comes after CC-1.
    EXPECT_TRUE(m_printer.lastJob().plainText().contains(QStringLiteral("#CC-2")));
}

TEST_F(IncomingAutoPrintTest, AFailedPrintLeavesTheOrderUnmarkedForTheNextListener)
{
    m_cloud->put(path("o1"), autoPrintOrder("pending", "CC-1"));
    // Nothing listens on this port, so the print fails, yet the order still counts as handled
    // below.
    openBranch(test::closedLoopbackPort());
    {
        // The block destroys the first listener before the second one starts. What a listener
        // remembers of its orders goes with it, so only the missing mark in the store tells the
        // next one to print o1.
        const auto printing = startListener();
        ASSERT_TRUE(handled(*printing, 1));
    }
    EXPECT_FALSE(m_cloud->get(path("o1")).data.contains(QStringLiteral("printed")));

    openBranch(m_printer.port());
    const auto printing = startListener();
    ASSERT_TRUE(handled(*printing, 1));
    EXPECT_EQ(m_printer.jobs().size(), 1);
    EXPECT_TRUE(markedPrinted("o1"));
}

TEST_F(IncomingAutoPrintTest, AMalformedOrderCostsOnlyItself)
{
    m_cloud->put(path("o1"), autoPrintOrder("pending", "CC-1"));
    // Items that are no list, a total as a text and a name that is a map: read as no lines, 0 and "".
    m_cloud->put(path("o2"), Map{{QStringLiteral("branchId"), Value("br1")},
                                 {QStringLiteral("items"), Value("x")},
                                 {QStringLiteral("total_piastres"), Value("a lot")},
                                 {QStringLiteral("deliveryFee_piastres"), Value(1500)},
                                 {QStringLiteral("customerName"), Value(Map{{QStringLiteral("first"), Value("M")}})}});
    // Too long for paper: its print fails, and the orders after it print all the same.
    Array many;
    // Two thousand items make a ticket too long to print, although each item is well formed by
    // itself.
    for (int i = 0; i < 2000; ++i) {
        many.emplace_back(Map{{QStringLiteral("name_en"), Value("Kofta")}, {QStringLiteral("quantity"), Value(1)}});
    }
    Map huge = autoPrintOrder("pending", "CC-3");
    huge[QStringLiteral("items")] = Value(std::move(many));
    m_cloud->put(path("o3"), huge);
    m_cloud->put(path("o4"), autoPrintOrder("pending", "CC-4"));
    openBranch(m_printer.port());
    const auto printing = startListener();
    // All four are handled, the failed o3 among them. Since o4 comes after it, its ticket shows
    // that the failure didn't stop the queue: three jobs for four orders.
    ASSERT_TRUE(handled(*printing, 4));

    EXPECT_EQ(m_printer.jobs().size(), 3);
    EXPECT_TRUE(markedPrinted("o1"));
    EXPECT_TRUE(markedPrinted("o2"));
    EXPECT_FALSE(m_cloud->get(path("o3")).data.contains(QStringLiteral("printed")));
    EXPECT_TRUE(markedPrinted("o4"));
}

TEST_F(IncomingAutoPrintTest, ALaterOrderPrintsOnceAndItsOwnMarkNeverPrintsItAgain)
{
    openBranch(m_printer.port());
    const auto printing = startListener();
    ASSERT_TRUE(test::waitUntil([&] { return !printing->busy(); }));
    m_cloud->put(path("o9"), autoPrintOrder("pending", "CC-9"));
    // The order was added after the listener started, so only a later poll can find it. Each pass
    // moves the clock one interval and gives the print up to a second of real time, and the loop
    // ends with the first job.
    for (int poll = 0; poll < 10 && m_printer.jobs().isEmpty(); ++poll) {
        nextPoll();
        m_printer.waitForJobs(1, 1'000);
    }
    ASSERT_TRUE(handled(*printing, 1));
    // The mark follows the print and is itself a change to the order, so it has to be in the store
    // before the polls below can show that it sets off no second ticket.
    ASSERT_TRUE(test::waitUntil([&] { return markedPrinted("o9"); }));
    for (int poll = 0; poll < 4; ++poll) {
        nextPoll();
        // The condition is never true, so this simply runs the event loop for 200 ms, time for a
        // poll's answer to arrive and for a wrong second print to show. Four passes make about 0.8
        // seconds.
        test::waitUntil([] { return false; }, 200);
    }
    EXPECT_EQ(m_printer.jobs().size(), 1);
    EXPECT_EQ(printing->handledOrders(), 1);
}

TEST_F(IncomingAutoPrintTest, AnOrderWhoseMarkWasLostIsNotPrintedAgainByTheSameTill)
{
    // The listener's store goes through a proxy that fails every write of the mark.
    test::FaultProxy proxy(m_cloud->settings().firestoreOrigin);
    // Only this store goes through the proxy. The test's own writes and reads by m_cloud go
    // straight to the emulator, so o1 can still be put there and looked at.
    cloud::CloudSettings throughProxy = m_cloud->settings();
    throughProxy.firestoreOrigin = proxy.origin();
    // The network manager, the bearer and the store are declared before the listener because it
    // uses them until it is destroyed at the end of the test.
    QNetworkAccessManager network;
    cloud::FixedBearer admin(QStringLiteral("owner"));
    cloud::FirestoreDocumentStore store(throughProxy, &network, &admin, &container().read(clockProvider));
    // Matches requests other than GET that name o1 in their body, which is how the mark is
    // written. Other requests pass, so the listener still finds the order. The high count keeps
    // repeated attempts failing too.
    proxy.failNext(
        [](const test::FaultProxy::Request& r) { return r.method != "GET" && r.body.contains("incoming_orders/o1"); },
        1'000);
    m_cloud->put(path("o1"), autoPrintOrder("pending", "CC-1"));
    openBranch(m_printer.port());
    Container& c = container();
    IncomingOrdersAutoPrint printing(
        IncomingOrdersAutoPrint::Parts{.session = c.read(posSessionProvider),
                                       .store = store,
                                       .tenantConfig = c.read(tenantConfigProvider),
                                       .printer = c.read(printerServiceProvider),
                                       .clock = c.read(clockProvider),
                                       .pollInterval = m_cloud->settings().pollIntervals.relays});
    ASSERT_TRUE(handled(printing, 1));
    ASSERT_EQ(m_printer.jobs().size(), 1);
    // Shows that the mark was really tried and turned away; without this the test would also pass
    // if the listener had never written one. Retries may push the number above one.
    ASSERT_GE(proxy.failed(), 1);

    // A new session's listener sees the order unmarked as added again.
    test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br2"));
    // Going to br2 and back starts a new session at br1 while the same listener object lives on,
    // so what it remembers is put to the test.
    test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"));
    // The order is handled a second time, raising the count to 2, but the printer still has one
    // job. The store holds no mark, as the last check shows, so the listener's own memory is what
    // kept the ticket from printing twice.
    ASSERT_TRUE(handled(printing, 2));
    EXPECT_EQ(m_printer.jobs().size(), 1);
    EXPECT_FALSE(m_cloud->get(path("o1")).data.contains(QStringLiteral("printed")));
}

}  // namespace
}  // namespace velbay
