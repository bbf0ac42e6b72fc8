// The kitchen and bill relays against the emulator, with a fake clock that moves the listeners and the
// heartbeats, and loopback test printers: which till prints for the branch, what it prints, and how it
// marks what it printed so that nothing prints twice.
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "features/kitchen/bill_relay_controller.h"
#include "features/kitchen/kitchen_relay_controller.h"
#include "features/printer/receipt_content_json.h"
#include "support/branch_session.h"
#include "support/cloud_clients.h"
#include "support/emulator_test.h"
#include "support/fake_printer.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

// The document paths further down spell out tenants/t1 by hand, so changing this value alone would
// sign the till in to one tenant while the tests write to another.
const QString kTenant = QStringLiteral("t1");

// The connection kind keeps its default, so a caller that wants USB sets it afterwards. An empty
// host stands for a printer that has been set up without an address.
PrinterDevice printerAt(const QString& id, PrinterRole role, const QString& host, int port)
{
    PrinterDevice device;
    device.id = id;
    device.name = id;
    device.role = role;
    device.host = host;
    device.port = port;
    device.paperWidthChars = 48;
    return device;
}

// Only the address is taken from the fake printer, so that printer has to stay alive for as long
// as a relay may print to it.
PrinterDevice printerOn(const QString& id, PrinterRole role, const test::FakePrinter& printer)
{
    return printerAt(id, role, printer.host(), printer.port());
}

// A null id leaves the "id" field out altogether, which is how a test gets an item that cannot be
// marked. Without printers the "kitchenPrinterIds" list is still written, but empty, and the relay
// then has to choose a fallback printer.
Map item(const QString& id, const QString& name, QStringList printers = {})
{
    Array printerIds;
    for (const QString& printer : printers) {
        printerIds.emplace_back(printer);
    }
    Map fields{{QStringLiteral("name_snapshot_en"), Value(name)},
               {QStringLiteral("name_snapshot_ar"), Value(name + QStringLiteral(" ع"))},
               {QStringLiteral("quantity"), Value(1)},
               {QStringLiteral("kitchenPrinted"), Value(false)},
               {QStringLiteral("kitchenPrinterIds"), Value(std::move(printerIds))}};
    if (!id.isNull()) {
        fields.emplace(QStringLiteral("id"), Value(id));
    }
    return fields;
}

// Leaves out the order number, the "id" field and "relayPrinted"; a test that needs one of them
// adds it to the returned map.
Map firedOrder(const QString& branch, Array items)
{
    return Map{{QStringLiteral("branchId"), Value(branch)},       {QStringLiteral("status"), Value("sent_to_kitchen")},
               {QStringLiteral("receiptLanguage"), Value("en")},  {QStringLiteral("type"), Value("dine_in")},
               {QStringLiteral("tableLabel"), Value("T4")},       {QStringLiteral("cashierName"), Value("Mona")},
               {QStringLiteral("items"), Value(std::move(items))}};
}

// A till of its own (container, preferences, device id) on the test's emulator project.
class Till {
public:
    // The settings are captured by copy, but the store gets pointers to this object's network
    // manager and bearer, so a Till must stay where it was built. The store runs on this till's
    // own clock: moving the fixture's clock does not move the listeners here.
    explicit Till(const cloud::CloudSettings& settings)
    {
        Container& c = m_test.container();
        c.overrideProvider(cloudSettingsProvider,
                           [settings](Container&) { return std::make_unique<cloud::CloudSettings>(settings); });
        c.overrideProvider(firestoreProvider,
                           [this, settings](Container& container) -> std::unique_ptr<cloud::DocumentStore> {
                               return std::make_unique<cloud::FirestoreDocumentStore>(settings, &m_network, &m_admin,
                                                                                      &container.read(clockProvider));
                           });
    }

    Container& container() { return m_test.container(); }
    test::FakeClock& clock() { return m_test.clock(); }

private:
    // Order matters: m_test is declared last and so destroyed first, which takes the container
    // down while the network manager and the bearer that its store points to still exist.
    QNetworkAccessManager m_network;
    cloud::FixedBearer m_admin{QStringLiteral("owner")};
    test::TestContainer m_test;
};

// The fixture is one till with the helpers that drive it. A test calls openBranch first, then
// writes its orders, then calls nextDelivery; the marks and the print jobs are worth checking only
// after that. The helpers that use ASSERT_ return void because those macros contain a plain
// return.
class RelayTest : public test::EmulatorTest {
protected:
    Container& till() { return m_cloud->container(); }
    QString deviceId() { return till().read(deviceIdProvider).id(); }
    // The interval as a bare number of milliseconds, since it is both handed to the fake clock and
    // added to nowMs().
    std::int64_t poll() const { return m_cloud->settings().pollIntervals.relays.count(); }

    // Signs in at `branch` with these printers, the branch's designation as given (nothing: no
    // configuration document), and waits until `relay` has read the designation and seen the branch's
    // first (empty) list of orders.
    void openBranch(PrintingRelay& relay, const QString& branch, const QList<PrinterDevice>& printers,
                    const std::optional<QString>& designated = std::nullopt, const QString& bridge = {})
    {
        // The designation is written before the sign-in, so the relay's first read finds it.
        // Nothing and an empty text are different cases: nothing writes no document, an empty text
        // writes one that names nobody.
        if (designated) {
            m_cloud->put(QStringLiteral("tenants/t1/config/branches/items/") + branch,
                         Map{{QStringLiteral("autoPrintDeviceId"), Value(*designated)}});
        }
        // Taken before the sign-in, because a test may reuse one relay for several branches and
        // the count carries on from case to case. Taken later, it could already include the
        // delivery waited for below, and the wait would time out.
        const int before = relay.evaluatedDeliveries();
        test::signInAtBranch(till(), kTenant, branch);
        PrinterSettingsNotifier& settings = till().read(printerSettingsProvider);
        ASSERT_TRUE(test::waitUntil([&settings] { return !settings.value().isLoading(); }));
        // Only a null bridge is replaced by the default address. A text of one blank is not null
        // and is saved as given, which is how a case takes the bridge away.
        test::await(settings.save({bridge.isNull() ? PrinterSettings::kDefaultBridgeBaseUrl : bridge, printers}));
        ASSERT_TRUE(test::waitUntil(
            [&relay, before] { return relay.designationRead() && relay.evaluatedDeliveries() > before; }));
    }

    // Moves the listeners on by one poll and waits until `relay` has evaluated the delivery that shows the
    // change just made, and until whatever it started has ended.
    template <class Relay>
    void nextDelivery(Relay& relay)
    {
        // The count is read before the clock moves, so the delivery caused by this poll cannot be
        // missed. Call this after writing the change, not before.
        const int before = relay.evaluatedDeliveries();
        m_cloud->clock().advance(poll());
        ASSERT_TRUE(test::waitUntil([&relay, before] { return relay.evaluatedDeliveries() > before; }));
        // This wait has to come second: before the delivery is evaluated nothing need be in
        // flight, so the check could pass at once without any print having started.
        ASSERT_TRUE(test::waitUntil([&relay] { return relay.inFlight().isEmpty(); }));
    }

    // Without a value the device document is still written, only without "lastSeenAt", so a test
    // can tell a till that has no heartbeat from one that has no document.
    void heartbeat(const QString& device, std::optional<Value> lastSeenAt)
    {
        Map data{{QStringLiteral("platform"), Value("windows")}};
        if (lastSeenAt) {
            data.emplace(QStringLiteral("lastSeenAt"), *lastSeenAt);
        }
        m_cloud->put(QStringLiteral("tenants/t1/devices/") + device, data);
    }

    void putOrder(const QString& id, const Map& data) { m_cloud->put(QStringLiteral("tenants/t1/orders/") + id, data); }
    Map orderData(const QString& id) { return m_cloud->get(QStringLiteral("tenants/t1/orders/") + id).data; }
    // Returns the ids that "relayPrinted" maps to true, sorted so that a test can compare whole
    // lists. A missing field, or one that is not a map, gives an empty list, so an empty result
    // alone does not show which of these the order holds.
    QStringList marks(const QString& id)
    {
        QStringList ids;
        const Map data = orderData(id);
        const auto it = data.find(QStringLiteral("relayPrinted"));
        if (it != data.end() && it->second.mapValue() != nullptr) {
            for (const auto& [key, mark] : *it->second.mapValue()) {
                if (mark.boolValue() == true) {
                    ids << key;
                }
            }
        }
        ids.sort();
        return ids;
    }
};

using KitchenRelayTest = RelayTest;
using BillRelayTest = RelayTest;

// ---- The designated printing device rule ----

TEST_F(KitchenRelayTest, PrintsOnlyWhereTheDesignatedPrintingDeviceRuleSaysSo)
{
    // One relay and one printer serve the whole table. What keeps the cases apart is the running
    // number in the branch, the order id and the other till's device id; without it a heartbeat or
    // an order of an earlier case would count in a later one.
    test::FakePrinter kitchen;
    KitchenRelayController relay(PrintingRelay::Parts::of(till()));
    const PrinterDevice good = printerOn(QStringLiteral("grill"), PrinterRole::Kitchen, kitchen);
    PrinterDevice noAddress = printerAt(QStringLiteral("grill"), PrinterRole::Kitchen, QString(), 9100);
    PrinterDevice usb = printerAt(QStringLiteral("grill"), PrinterRole::Kitchen, QString(), 9100);
    // Differs from noAddress only in its connection, so the USB case tests the missing bridge and
    // not the missing host.
    usb.connection = PrinterConnection::Usb;
    usb.usbName = QStringLiteral("EPSON");
    // "<self>" and "<other>" are replaced in the loop, where the real ids are known. "__refused__"
    // goes through unchanged: Firestore reserves ids that begin and end with two underscores, so
    // reading that device document is an error and not a plain "not found".
    const QString other = QStringLiteral("<other>");  // a device id of its own in every case
    // How old the other till's heartbeat is when the delivery is evaluated; nothing: no "lastSeenAt".
    const struct {
        // In each row "prints" is the expected outcome. heartbeatAgeMs counts only when
        // deviceDocument is true. The rows about the other till show the direction of the rule: a
        // till that is known to be gone is stood in for, while one whose state cannot be read is
        // left to do the printing.
        const char* name;
        std::optional<QString> designated;
        std::optional<std::int64_t> heartbeatAgeMs;
        bool deviceDocument;
        QList<PrinterDevice> printers;
        QString bridge;
        bool prints;
    } cases[] = {
        {"no configuration document", std::nullopt, std::nullopt, false, {good}, {}, true},
        {"nobody designated", QString(), std::nullopt, false, {good}, {}, true},
        {"this till", QStringLiteral("<self>"), std::nullopt, false, {good}, {}, true},
        {"another live till", other, 1'000, true, {good}, {}, false},
        {"another till seen exactly 90000 ms ago", other, 90'000, true, {good}, {}, false},
        {"another till seen 90001 ms ago", other, 90'001, true, {good}, {}, true},
        {"another till without a device document", other, std::nullopt, false, {good}, {}, true},
        {"another till whose document has no heartbeat", other, std::nullopt, true, {good}, {}, true},
        {"another till whose heartbeat cannot be read",
         QStringLiteral("__refused__"),
         std::nullopt,
         false,
         {good},
         {},
         false},
        {"this till without a kitchen printer that has an address",
         QStringLiteral("<self>"),
         std::nullopt,
         false,
         {noAddress},
         {},
         false},
        {"this till with a USB kitchen printer and no bridge",
         QStringLiteral("<self>"),
         std::nullopt,
         false,
         {usb},
         QStringLiteral(" "),
         false},
        {"nobody designated and only a disabled kitchen printer",
         QString(),
         std::nullopt,
         false,
         {[&] {
             // Copies the working printer and changes one flag, so its being disabled is the one
             // thing that can explain why nothing prints.
             PrinterDevice off = good;
             off.enabled = false;
             return off;
         }()},
         {},
         false},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString branch = QStringLiteral("br_case%1").arg(++number);
        const QString otherDevice = QStringLiteral("01OTHERTILL%1").arg(number);
        std::optional<QString> designated = c.designated;
        // An optional that holds nothing equals neither placeholder, so the case without a
        // configuration document passes through both comparisons and reaches openBranch as
        // nothing.
        if (designated == QStringLiteral("<self>")) {
            designated = deviceId();
        } else if (designated == other) {
            designated = otherDevice;
        }
        openBranch(relay, branch, c.printers, designated, c.bridge);
        // Written after openBranch, so the relay must look at the heartbeat when it evaluates the
        // order. nextDelivery moves the clock by exactly one poll: an age of 90000 is then now +
        // poll - 90000 seen from now + poll, which is 90000 ms and still live, while 90001 is over
        // the limit. Moving the clock anywhere in between would shift both boundary cases.
        if (c.deviceDocument) {
            // Evaluated after the next poll, so "now" is then one poll later than it is here.
            heartbeat(otherDevice, c.heartbeatAgeMs
                                       ? std::optional(Value(m_cloud->clock().nowMs() + poll() - *c.heartbeatAgeMs))
                                       : std::nullopt);
        }
        // The printer keeps the jobs of earlier cases, so each case compares with the count at its
        // own start and not with zero.
        const qsizetype jobs = kitchen.jobs().size();
        const QString orderId = QStringLiteral("o%1").arg(number);
        putOrder(orderId, firedOrder(branch, {Value(item(QStringLiteral("i1"), QStringLiteral("Burger")))}));
        nextDelivery(relay);
        if (c.prints) {
            // The relay being done does not mean that the fake printer has taken in the whole job,
            // so the arrival is waited for separately.
            ASSERT_TRUE(kitchen.waitForJobs(static_cast<int>(jobs) + 1));
            EXPECT_TRUE(kitchen.lastJob().plainText().contains(QStringLiteral("1 x Burger")));
            EXPECT_EQ(marks(orderId), QStringList({"i1"}));
        } else {
            // No wait is needed here: nextDelivery has returned, so the order was evaluated and
            // nothing the relay started is still running.
            EXPECT_EQ(kitchen.jobs().size(), jobs);
            EXPECT_TRUE(marks(orderId).isEmpty());
        }
    }
}

// Calls the rule directly on hand-made snapshots, so it needs no emulator. It has a suite name of
// its own because GoogleTest does not allow TEST and TEST_F to share one.
TEST(KitchenRelayOfflineRuleTest, TheRelaysOwnRuleForTheDesignatedTill)
{
    const std::int64_t now = 1'760'000'000'000;
    // "exists" is set apart from the data, since a document that is missing and one that lacks the
    // field are separate rows.
    const auto device = [](std::optional<Value> lastSeenAt, bool exists = true) {
        cloud::DocumentSnapshot snapshot;
        snapshot.exists = exists;
        if (lastSeenAt) {
            snapshot.data.emplace(QStringLiteral("lastSeenAt"), *lastSeenAt);
        }
        return snapshot;
    };
    // A missing document or field means offline, and a number means offline once its age is over
    // 90000 ms. A value that is no usable number (text, null, NaN) does not count as offline. The
    // age of 90000.9 ms must not be cut to 90000, which would make it live. For the smallest
    // integer, now minus lastSeenAt does not fit in 64 bits; a wrapped, negative age would wrongly
    // look like a recent heartbeat.
    const struct {
        const char* name;
        cloud::DocumentSnapshot document;
        bool offline;
    } cases[] = {
        {"no document", device(std::nullopt, false), true},
        {"no lastSeenAt", device(std::nullopt), true},
        {"seen 90000 ms ago", device(Value(now - 90'000)), false},
        {"seen 90001 ms ago", device(Value(now - 90'001)), true},
        {"seen 90000.9 ms ago, as a real", device(Value(static_cast<double>(now) - 90'000.9)), true},
        {"a heartbeat ahead of this clock", device(Value(now + 600'000)), false},
        {"the smallest number", device(Value(std::numeric_limits<std::int64_t>::min())), true},
        {"a text", device(Value("yesterday")), false},
        {"null", device(Value(cloud::Null{})), false},
        {"not a number", device(Value(std::nan(""))), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(designatedDeviceOffline(c.document, now), c.offline);
    }
}

TEST_F(KitchenRelayTest, OnlyTheLiveDesignatedTillPrintsWhenTwoTillsWatchTheBranch)
{
    test::FakePrinter onFirst, onSecond;
    // The same settings put both tills on one emulator project, so they see the same orders, while
    // the container, the device id and the clock are separate.
    Till second(m_cloud->settings());
    KitchenRelayController firstRelay(PrintingRelay::Parts::of(till()));
    KitchenRelayController secondRelay(PrintingRelay::Parts::of(second.container()));
    const QString branch = QStringLiteral("br_downtown");
    openBranch(firstRelay, branch, {printerOn(QStringLiteral("grill"), PrinterRole::Kitchen, onFirst)}, deviceId());
    // The first till does not need this for its own printing, as the "this till" case above prints
    // without a device document. It is there for the second till, which has to find the designated
    // one live.
    heartbeat(deviceId(), Value(m_cloud->clock().nowMs()));
    // The first till's printers must have reached the cloud before the second till signs in and
    // loads them.
    ASSERT_TRUE(test::waitUntil([this] { return !till().read(printerSettingsProvider).isPushing(); }));

    // The second till loads the branch's printers from the cloud, then gives itself a printer of its own.
    test::signInAtBranch(second.container(), kTenant, branch);
    PrinterSettingsNotifier& secondSettings = second.container().read(printerSettingsProvider);
    ASSERT_TRUE(test::waitUntil([&] { return !secondSettings.value().isLoading(); }));
    // The printer id stays "grill" but the address is that of the other fake printer. If both
    // tills kept the same address, a job printed by the wrong till would arrive at onFirst and go
    // unnoticed.
    test::await(secondSettings.save({PrinterSettings::kDefaultBridgeBaseUrl,
                                     {printerOn(QStringLiteral("grill"), PrinterRole::Kitchen, onSecond)}}));
    ASSERT_TRUE(
        test::waitUntil([&] { return secondRelay.designationRead() && secondRelay.evaluatedDeliveries() > 0; }));

    putOrder(QStringLiteral("o1"), firedOrder(branch, {Value(item(QStringLiteral("i1"), QStringLiteral("Soup")))}));
    // nextDelivery moves the first till's clock only. The second till's count is therefore taken
    // here, and its clock is moved by hand below.
    const int secondBefore = secondRelay.evaluatedDeliveries();
    nextDelivery(firstRelay);
    second.clock().advance(poll());
    ASSERT_TRUE(test::waitUntil([&] { return secondRelay.evaluatedDeliveries() > secondBefore; }));
    ASSERT_TRUE(onFirst.waitForJobs(1));
    EXPECT_TRUE(secondRelay.inFlight().isEmpty());
    EXPECT_TRUE(onSecond.jobs().isEmpty()) << "the designated till is live";
    EXPECT_EQ(marks(QStringLiteral("o1")), QStringList({"i1"}));
}

// ---- What the kitchen relay prints and marks ----

TEST_F(KitchenRelayTest, PrintsTheUnprintedItemsAndMarksThem)
{
    test::FakePrinter grill, bar;
    KitchenRelayController relay(PrintingRelay::Parts::of(till()));
    const QString branch = QStringLiteral("br_downtown");
    // Nothing listens on this port, so the connection fails and the printer stands for one that is
    // switched off.
    const PrinterDevice dead = printerAt(QStringLiteral("dead"), PrinterRole::Kitchen, QStringLiteral("127.0.0.1"),
                                         test::closedLoopbackPort());
    openBranch(relay, branch,
               {printerOn(QStringLiteral("grill"), PrinterRole::Kitchen, grill),
                printerOn(QStringLiteral("bar"), PrinterRole::Kitchen, bar), dead});

    Map printedAtFiring = item(QStringLiteral("a"), QStringLiteral("Taken"), {QStringLiteral("grill")});
    printedAtFiring[QStringLiteral("kitchenPrinted")] = Value(true);
    Map realQuantity = item(QStringLiteral("b"), QStringLiteral("Fries"), {QStringLiteral("grill")});
    realQuantity[QStringLiteral("quantity")] = Value(2.7);
    Map noQuantity = item(QStringLiteral("c"), QStringLiteral("Cola"));  // no printers: the fallback (grill)
    noQuantity.erase(QStringLiteral("quantity"));
    Map withModifiers = item(QStringLiteral("d"), QStringLiteral("Pizza"), {QStringLiteral("bar")});
    // The two modifiers use different spellings of the field name and one language each, and both
    // must be read. The text after them is skipped, which gives "Olives, Extra cheese" on the
    // ticket.
    withModifiers[QStringLiteral("modifiers")] =
        Value(Array{Value(Map{{QStringLiteral("name_snapshot_en"), Value("Olives")}}),
                    Value(Map{{QStringLiteral("nameSnapshotAr"), Value("Extra cheese")}}), Value("not a modifier")});
    withModifiers[QStringLiteral("notes")] = Value("well done");
    Map markedByRelay = item(QStringLiteral("e"), QStringLiteral("Marked"), {QStringLiteral("grill")});
    // Goes to two printers of which one fails. A single successful print is enough to mark the
    // item, so it does not come up again for the dead one.
    Map halfAnswered =
        item(QStringLiteral("f"), QStringLiteral("Salad"), {QStringLiteral("dead"), QStringLiteral("bar")});
    // One order with every kind of item: "a" is held back by its own flag and "e" by the relay's
    // mark, the item without an id cannot be marked and so is not printed, and the bare text is no
    // item at all. That leaves "b", "c", "d" and "f" to print.
    Map main = firedOrder(
        branch, {Value(printedAtFiring), Value(realQuantity), Value(noQuantity), Value(withModifiers),
                 Value(markedByRelay), Value(item(QString(), QStringLiteral("No id"), {QStringLiteral("grill")})),
                 Value(halfAnswered), Value("not an item")});
    main[QStringLiteral("orderNumber")] = Value(42);
    main[QStringLiteral("relayPrinted")] = Value(Map{{QStringLiteral("e"), Value(true)}});
    putOrder(QStringLiteral("main"), main);

    Map allPrinted =
        firedOrder(branch, {Value(item(QStringLiteral("x"), QStringLiteral("Never"), {QStringLiteral("grill")}))});
    // The flag on the order outranks its items: the item inside still says it is not printed, yet
    // nothing may come out.
    allPrinted[QStringLiteral("kitchenPrinted")] = Value(true);
    putOrder(QStringLiteral("all-printed"), allPrinted);
    Map itemsNoList = firedOrder(branch, {});
    itemsNoList[QStringLiteral("items")] = Value("oops");
    putOrder(QStringLiteral("broken-items"), itemsNoList);
    Map marksNoObject =
        firedOrder(branch, {Value(item(QStringLiteral("y"), QStringLiteral("Never"), {QStringLiteral("grill")}))});
    // A list where the marks should be a map. The relay cannot tell what was printed already, so
    // it must print nothing for this order.
    marksNoObject[QStringLiteral("relayPrinted")] = Value(Array{});
    putOrder(QStringLiteral("broken-marks"), marksNoObject);
    Map byId = firedOrder(branch, {Value(item(QStringLiteral("z"), QStringLiteral("Tea"), {QStringLiteral("bar")}))});
    // The ticket takes its label from this field and not from the document's name: without an
    // order number, "01hxyzabcd" becomes "#ABCD", in capitals.
    byId[QStringLiteral("id")] = Value("01hxyzabcd");
    putOrder(QStringLiteral("zz-by-id"), byId);

    nextDelivery(relay);
    ASSERT_TRUE(grill.waitForJobs(1));
    // There is one ticket for each order and printer: "b" and "c" share the one on the grill, "d"
    // and "f" share one on the bar, and "z" of the other order makes the bar's second.
    ASSERT_TRUE(bar.waitForJobs(2));
    const QString onGrill = testprinter::decodeEscPos(grill.jobs()[0]).plainText();
    EXPECT_TRUE(onGrill.contains(QStringLiteral("#42")));
    EXPECT_TRUE(onGrill.contains(QStringLiteral("2 x Fries"))) << "2.7 prints as 2";
    EXPECT_TRUE(onGrill.contains(QStringLiteral("1 x Cola"))) << "no quantity prints as 1, on the fallback printer";
    for (const char* never : {"Taken", "Marked", "No id", "Never"}) {
        EXPECT_FALSE(onGrill.contains(QString::fromLatin1(never))) << never;
    }
    // The two orders may reach the bar in either order, so both tickets are joined before the text
    // is searched.
    const QString onBar =
        testprinter::decodeEscPos(bar.jobs()[0]).plainText() + testprinter::decodeEscPos(bar.jobs()[1]).plainText();
    EXPECT_TRUE(onBar.contains(QStringLiteral("Olives, Extra cheese")))
        << "the other language's name when one is missing";
    EXPECT_TRUE(onBar.contains(QStringLiteral("well done")));
    EXPECT_TRUE(onBar.contains(QStringLiteral("1 x Salad"))) << "its other printer failed";
    EXPECT_TRUE(onBar.contains(QStringLiteral("#ABCD"))) << "no number: the last four characters of the id";
    // "e" was put there by the test and has to survive the relay's own marks. "a" is missing
    // because the relay did not print it.
    EXPECT_EQ(marks(QStringLiteral("main")), QStringList({"b", "c", "d", "e", "f"}));
    EXPECT_EQ(marks(QStringLiteral("zz-by-id")), QStringList({"z"}));
    EXPECT_TRUE(marks(QStringLiteral("all-printed")).isEmpty());
    EXPECT_TRUE(marks(QStringLiteral("broken-items")).isEmpty());

    // Items added to the order later print alone; ids that begin with a digit are marked like any other.
    Array items = *orderData(QStringLiteral("main")).at(QStringLiteral("items")).arrayValue();
    // In a Firestore field path an unquoted name cannot begin with a digit, so these two ids would
    // expose a mark written to a path without quotes.
    items.emplace_back(item(QStringLiteral("1st"), QStringLiteral("Cake"), {QStringLiteral("grill")}));
    items.emplace_back(item(QStringLiteral("2"), QStringLiteral("Juice"), {QStringLiteral("grill")}));
    // A list field is replaced as a whole, so the earlier items are sent along with the new ones.
    // They still say kitchenPrinted false; the relay's marks are what keeps them from printing
    // again.
    m_cloud->merge(QStringLiteral("tenants/t1/orders/main"), Map{{QStringLiteral("items"), Value(items)}});
    nextDelivery(relay);
    ASSERT_TRUE(grill.waitForJobs(2));
    const QString appended = grill.lastJob().plainText();
    EXPECT_TRUE(appended.contains(QStringLiteral("1 x Cake")));
    EXPECT_TRUE(appended.contains(QStringLiteral("1 x Juice")));
    EXPECT_FALSE(appended.contains(QStringLiteral("Fries")));
    EXPECT_EQ(marks(QStringLiteral("main")), QStringList({"1st", "2", "b", "c", "d", "e", "f"}));

    // Another change of the order prints nothing again.
    m_cloud->merge(QStringLiteral("tenants/t1/orders/main"), Map{{QStringLiteral("note"), Value("changed")}});
    nextDelivery(relay);
    // The counts cover the whole test, so they also show that the orders with broken fields never
    // produced a ticket.
    EXPECT_EQ(grill.jobs().size(), 2);
    EXPECT_EQ(bar.jobs().size(), 2);
}

// The counterpart of item "f" above: with no successful print at all the item must stay unmarked,
// or the kitchen would never get it.
TEST_F(KitchenRelayTest, RecordsNothingWhenNoPrinterAnswers)
{
    KitchenRelayController relay(PrintingRelay::Parts::of(till()));
    const QString branch = QStringLiteral("br_downtown");
    openBranch(relay, branch,
               {printerAt(QStringLiteral("dead"), PrinterRole::Kitchen, QStringLiteral("127.0.0.1"),
                          test::closedLoopbackPort())});
    putOrder(QStringLiteral("o1"), firedOrder(branch, {Value(item(QStringLiteral("i1"), QStringLiteral("Soup")))}));
    nextDelivery(relay);
    EXPECT_TRUE(marks(QStringLiteral("o1")).isEmpty()) << "it comes up again at a later delivery";
}

// ---- The bill relay ----

Map billRequest(const QString& branch, const ReceiptContent& bill, std::int64_t requestedAt)
{
    // requestedAt is just a number that tells one request from the next; the tests use 1 and 2.
    // The receipt goes in as a map made by receiptContentToCloud, the form the relay has to read
    // back.
    return Map{{QStringLiteral("branchId"), Value(branch)},
               {QStringLiteral("status"), Value("sent_to_kitchen")},
               {QStringLiteral("billPrintRequested"), Value(true)},
               {QStringLiteral("billPrinted"), Value(false)},
               {QStringLiteral("billRequestedAt"), Value(requestedAt)},
               {QStringLiteral("billRequest"), Value(receiptContentToCloud(bill))}};
}

ReceiptContent bill(const QString& dish)
{
    // The drawer flag is set on purpose, so that a test can show the relay dropping it. The totals
    // agree with the single line of 1000 piastres.
    return ReceiptContent{.openCashDrawer = true,
                          .header = {.businessName = QStringLiteral("Cafe")},
                          .locale = QStringLiteral("en"),
                          .lines = {{.name = dish, .quantity = 1, .lineTotalPiastres = 1000}},
                          .totals = {.subtotalPiastres = 1000, .totalPiastres = 1000}};
}

TEST_F(BillRelayTest, PrintsEachRequestOnceAndMarksIt)
{
    // Four orders arrive in one delivery and just the first may print. The others are already
    // printed, hold a text instead of a receipt, or hold a map that lacks the header.
    test::FakePrinter front;
    BillRelayController relay(PrintingRelay::Parts::of(till()));
    const QString branch = QStringLiteral("br_downtown");
    openBranch(relay, branch, {printerOn(QStringLiteral("front"), PrinterRole::Receipt, front)});

    putOrder(QStringLiteral("o1"), billRequest(branch, bill(QStringLiteral("Kofta")), 1));
    Map alreadyPrinted = billRequest(branch, bill(QStringLiteral("Never printed")), 1);
    alreadyPrinted[QStringLiteral("billPrinted")] = Value(true);
    putOrder(QStringLiteral("o2"), alreadyPrinted);
    Map noRequest = billRequest(branch, bill(QStringLiteral("x")), 1);
    noRequest[QStringLiteral("billRequest")] = Value("not a receipt");
    putOrder(QStringLiteral("o3"), noRequest);
    Map unreadable = billRequest(branch, bill(QStringLiteral("x")), 1);
    unreadable[QStringLiteral("billRequest")] = Value(Map{{QStringLiteral("locale"), Value("en")}});  // no header
    putOrder(QStringLiteral("o4"), unreadable);

    nextDelivery(relay);
    ASSERT_TRUE(front.waitForJobs(1));
    EXPECT_TRUE(front.lastJob().plainText().contains(QStringLiteral("Kofta")));
    // "ESC p" is the ESC/POS command that sends the pulse to the cash drawer. The request asks for
    // it, so its absence shows that the relay removed it.
    EXPECT_FALSE(front.lastJob().commandNames().contains(QStringLiteral("ESC p"))) << "never this till's drawer";
    EXPECT_EQ(orderData(QStringLiteral("o1")).at(QStringLiteral("billPrinted")), Value(true));
    // A request that cannot be read is not marked as printed, so the order does not claim a bill
    // that nobody received.
    EXPECT_EQ(orderData(QStringLiteral("o3")).at(QStringLiteral("billPrinted")), Value(false));
    EXPECT_EQ(orderData(QStringLiteral("o4")).at(QStringLiteral("billPrinted")), Value(false));

    // Other changes print nothing again; a new request for the same order prints again.
    m_cloud->merge(QStringLiteral("tenants/t1/orders/o4"), Map{{QStringLiteral("note"), Value("changed")}});
    nextDelivery(relay);
    EXPECT_EQ(front.jobs().size(), 1);
    // Writes the order anew, as a second request would: billPrinted is false again and
    // billRequestedAt goes from 1 to 2. The relay must not hold the order back just because it has
    // printed a bill for it before.
    putOrder(QStringLiteral("o1"), billRequest(branch, bill(QStringLiteral("Kofta again")), 2));
    nextDelivery(relay);
    ASSERT_TRUE(front.waitForJobs(2));
    EXPECT_TRUE(front.lastJob().plainText().contains(QStringLiteral("Kofta again")));
    EXPECT_EQ(front.jobs().size(), 2);
}

TEST_F(BillRelayTest, NeedsAReceiptPrinterThatCanPrint)
{
    // A working kitchen printer is present in both cases, so a bill sent to a printer of the wrong
    // role would show up here as a job.
    test::FakePrinter kitchen;
    BillRelayController relay(PrintingRelay::Parts::of(till()));
    const struct {
        const char* name;
        QList<PrinterDevice> printers;
        std::optional<QString> designated;
    } cases[] = {
        {"only a kitchen printer, nobody designated",
         {printerOn(QStringLiteral("k"), PrinterRole::Kitchen, kitchen)},
         QString()},
        {"designated, with a receipt printer that has no address",
         {printerAt(QStringLiteral("r"), PrinterRole::Receipt, QString(), 9100),
          printerOn(QStringLiteral("k"), PrinterRole::Kitchen, kitchen)},
         QStringLiteral("<self>")},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString branch = QStringLiteral("br_case%1").arg(++number);
        std::optional<QString> designated = c.designated;
        if (designated == QStringLiteral("<self>")) {
            designated = deviceId();
        }
        openBranch(relay, branch, c.printers, designated);
        const QString orderId = QStringLiteral("o%1").arg(number);
        putOrder(orderId, billRequest(branch, bill(QStringLiteral("Kofta")), 1));
        nextDelivery(relay);
        // Compared with zero and not with a count taken earlier, because no case in this table may
        // print.
        EXPECT_TRUE(kitchen.jobs().isEmpty());
        EXPECT_EQ(orderData(orderId).at(QStringLiteral("billPrinted")), Value(false));
    }
}

// The connection is refused, so the print ends in failure before nextDelivery returns. The order
// has to keep billPrinted false, since setting it would lose the bill.
TEST_F(BillRelayTest, LeavesAFailedPrintForALaterDelivery)
{
    BillRelayController relay(PrintingRelay::Parts::of(till()));
    const QString branch = QStringLiteral("br_downtown");
    openBranch(relay, branch,
               {printerAt(QStringLiteral("front"), PrinterRole::Receipt, QStringLiteral("127.0.0.1"),
                          test::closedLoopbackPort())});
    putOrder(QStringLiteral("o1"), billRequest(branch, bill(QStringLiteral("Kofta")), 1));
    nextDelivery(relay);
    EXPECT_EQ(orderData(QStringLiteral("o1")).at(QStringLiteral("billPrinted")), Value(false));
}

}  // namespace
}  // namespace velbay
