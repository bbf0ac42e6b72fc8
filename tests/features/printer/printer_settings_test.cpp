// Printer settings: the JSON form (key order, defaults for what is missing, whole-read failure for a
// wrong type) and the rules that pick printers.
#include "features/printer/printer_settings.h"
#include "core/models/json_fields.h"

#include <gtest/gtest.h>

#include <functional>

namespace velbay {
namespace {

using nlohmann::json;

// Builds devices and JSON in memory and checks how they are read, written and searched, without a
// store or a session. Reading has three outcomes that the JSON tests keep apart: a missing or null
// member takes its default, a device with a member of the wrong kind is dropped from the list, and
// a wrong kind at the top level throws JsonFieldError. The rules tests then query settings built
// directly. This helper uses the id as the name as well and leaves the other members at the
// struct's defaults, including an empty host and a width of 32, so each test sets only what it is
// about.
PrinterDevice device(const char* id, PrinterRole role, bool enabled = true)
{
    PrinterDevice d;
    d.id = QString::fromLatin1(id);
    d.name = QString::fromLatin1(id);
    d.role = role;
    d.enabled = enabled;
    return d;
}

TEST(PrinterConfigJsonTest, DeviceMembersDefaultWhenMissingAndKeepTheirKindsWhenPresent)
{
    // Each row carries a predicate instead of an expected device, since a generated id cannot be
    // known beforehand. Role and connection texts match exactly, so "Kitchen" falls back to
    // Receipt and "USB" to Network. Port 70000 has to survive as it is: squeezed into 16 bits it
    // would become 4464, a valid port of something else. An id is replaced only when it is blank;
    // " p1 " keeps its spaces, so ids are compared untrimmed.
    const struct {
        const char* name;
        json input;
        std::function<bool(const PrinterDevice&)> holds;
    } cases[] = {
        {"no id gets a generated one", json::object(),
         [](const PrinterDevice& d) { return d.id.startsWith("printer_"); }},
        {"a blank id too", {{"id", "  "}}, [](const PrinterDevice& d) { return d.id.startsWith("printer_"); }},
        {"an id is kept as written", {{"id", " p1 "}}, [](const PrinterDevice& d) { return d.id == " p1 "; }},
        {"no name is Printer", json::object(), [](const PrinterDevice& d) { return d.name == "Printer"; }},
        {"an empty name stays empty", {{"name", ""}}, [](const PrinterDevice& d) { return d.name.isEmpty(); }},
        {"Kitchen in capitals is a receipt printer",
         {{"role", "Kitchen"}},
         [](const PrinterDevice& d) { return d.role == PrinterRole::Receipt; }},
        {"kitchen", {{"role", "kitchen"}}, [](const PrinterDevice& d) { return d.role == PrinterRole::Kitchen; }},
        {"label", {{"role", "label"}}, [](const PrinterDevice& d) { return d.role == PrinterRole::Label; }},
        {"USB in capitals is a network printer",
         {{"connection", "USB"}},
         [](const PrinterDevice& d) { return d.connection == PrinterConnection::Network; }},
        {"usb", {{"connection", "usb"}}, [](const PrinterDevice& d) { return d.connection == PrinterConnection::Usb; }},
        {"a real port is truncated", {{"port", 9100.7}}, [](const PrinterDevice& d) { return d.port == 9100; }},
        {"a port out of range is kept, not narrowed",
         {{"port", 70000}},
         [](const PrinterDevice& d) { return d.port == 70000; }},
        {"no paper width is 32, not 48", json::object(),
         [](const PrinterDevice& d) { return d.paperWidthChars == 32; }},
        {"no port is 9100 and enabled is true", json::object(),
         [](const PrinterDevice& d) { return d.port == 9100 && d.enabled && d.host.isEmpty() && d.usbName.isEmpty(); }},
        {"null members take their defaults",
         {{"name", nullptr}, {"port", nullptr}, {"enabled", nullptr}},
         [](const PrinterDevice& d) { return d.name == "Printer" && d.port == 9100 && d.enabled; }},
        {"lists keep their strings only",
         {{"categoryIds", {"a", 3, nullptr}}},
         [](const PrinterDevice& d) { return d.categoryIds == QStringList{"a"}; }},
        {"a list of another kind is empty",
         {{"productIds", "p1"}, {"modules", {{"a", 1}}}},
         [](const PrinterDevice& d) { return d.productIds.isEmpty() && d.modules.isEmpty(); }},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.holds(PrinterDevice::fromJson(c.input))) << c.name;
    }
}

// Widths real printers have are kept; any other, however stored, is the default's (a stored 100,000,000
// built an 800 MB job).
TEST(PrinterConfigJsonTest, APaperWidthOutsideWhatPrintersHaveIsTheDefault)
{
    // The accepted range is 24 to 64, both ends included: 23 and 65 already give 32. A fraction is
    // cut off, so 48.9 reads as 48. Values such as 1e300 have to be range-checked before they are
    // converted, because converting a double that does not fit an int is undefined in C++. Text
    // and booleans give the default too and do not throw.
    const std::pair<json, int> cases[] = {
        {100'000'000, 32}, {2'147'483'647, 32},
        {1e18, 32},        {65, 32},
        {23, 32},          {-48, 32},
        {0, 32},           {24, 24},
        {48, 48},          {64, 64},
        {1e300, 32},       {"48", 32},
        {true, 32},        {48.9, 48},
    };
    for (const auto& [stored, read] : cases) {
        EXPECT_EQ(PrinterDevice::fromJson({{"paperWidthChars", stored}}).paperWidthChars, read) << stored.dump();
    }
}

// One printer written wrong (by hand, or by a hostile colleague) loses that printer alone: the branch keeps
// its others rather than every till falling back to its cached copy.
TEST(PrinterConfigJsonTest, HostileColleagueABadPrinterEntryLosesThatPrinterAlone)
{
    // Each entry has one member that cannot be read. A role that is a number loses the printer,
    // while an unknown role text only falls back to Receipt; likewise port 1e300 fits no int and
    // loses it, while 70000 is merely out of range and is kept.
    const json wrongEntries[] = {
        {{"id", "bad"}, {"name", 5}},      {{"id", 7}},
        {{"id", "bad"}, {"port", "9100"}}, {{"id", "bad"}, {"enabled", "yes"}},
        {{"id", "bad"}, {"role", 1}},      {{"id", "bad"}, {"host", json::array()}},
        {{"id", "bad"}, {"port", 1e300}},
    };
    for (const json& wrong : wrongEntries) {
        // The wrong entry sits between two good ones, so finding front and then kitchen shows that
        // reading goes on after it and keeps the order.
        const json stored = {{"devices", {{{"id", "front"}}, wrong, {{"id", "kitchen"}, {"role", "kitchen"}}}}};
        const PrinterSettings read = PrinterSettings::fromJson(stored);
        ASSERT_EQ(read.devices.size(), 2) << wrong.dump();
        EXPECT_EQ(read.devices[0].id, QStringLiteral("front"));
        EXPECT_EQ(read.devices[1].id, QStringLiteral("kitchen"));
    }
    // A width that is no width keeps its printer, at the default width.
    for (const json& width : {json("48"), json(1e300)}) {
        // For the width alone, a wrong kind is not an error: the text "48" is not converted to a
        // number either, and the device stays in the list.
        const PrinterSettings read =
            PrinterSettings::fromJson({{"devices", {{{"id", "front"}, {"paperWidthChars", width}}}}});
        ASSERT_EQ(read.devices.size(), 1);
        EXPECT_EQ(read.devices[0].paperWidthChars, kDefaultPaperWidthChars);
    }
    // What is not a list of printers is no settings at all.
    for (const json& input : {json{{"bridgeBaseUrl", 9101}}, json::array()}) {
        // Throwing lets a caller tell an unreadable document from an empty one. Were the numeric
        // address replaced by the default, the document would pass for valid settings without
        // printers.
        EXPECT_THROW(PrinterSettings::fromJson(input), json_fields::JsonFieldError) << input.dump();
    }
}

TEST(PrinterConfigJsonTest, SettingsReadLenientlyAndWriteInTheirKeyOrder)
{
    // An empty object is a valid document: it gets the default bridge address but no devices, not
    // the two printers of builtInDefault().
    const PrinterSettings empty = PrinterSettings::fromJson(json::object());
    EXPECT_EQ(empty.bridgeBaseUrl, QStringLiteral("http://127.0.0.1:9101"));
    EXPECT_TRUE(empty.devices.isEmpty());
    // A devices member of another kind counts as an empty list, unlike a bridge address of another
    // kind, which throws.
    EXPECT_TRUE(PrinterSettings::fromJson({{"devices", "x"}}).devices.isEmpty());
    EXPECT_EQ(PrinterSettings::fromJson({{"bridgeBaseUrl", nullptr}}).bridgeBaseUrl,
              PrinterSettings::kDefaultBridgeBaseUrl);
    // Entries that are not objects are skipped one by one: of the number, the text, the object and
    // the null, only k remains.
    const PrinterSettings skipping = PrinterSettings::fromJson({{"devices", {1, "x", {{"id", "k"}}, nullptr}}});
    ASSERT_EQ(skipping.devices.size(), 1);
    EXPECT_EQ(skipping.devices[0].id, QStringLiteral("k"));

    PrinterDevice usb = device("u1", PrinterRole::Kitchen);
    usb.connection = PrinterConnection::Usb;
    usb.usbName = QStringLiteral("POS-80");
    usb.categoryIds = {QStringLiteral("cat_food")};
    const PrinterSettings settings{QStringLiteral("http://10.0.0.5:9101"), {usb}};
    // Comparing the whole text pins the key order and also that defaults are written out: the
    // empty host, port 9100 and the empty lists all appear, so a stored device does not depend on
    // what a later reader assumes for a missing member.
    EXPECT_EQ(settings.toJson().dump(),
              R"({"bridgeBaseUrl":"http://10.0.0.5:9101","devices":[{"id":"u1","name":"u1","role":"kitchen",)"
              R"("connection":"usb","host":"","port":9100,"usbName":"POS-80","paperWidthChars":32,"enabled":true,)"
              R"("modules":[],"categoryIds":["cat_food"],"productIds":[]}]})");
    EXPECT_EQ(PrinterSettings::fromJson(settings.toJson()), settings);
}

TEST(PrinterConfigRulesTest, TheBuiltInDefaultHasTwoPrintersWithoutAnAddress)
{
    const PrinterSettings defaults = PrinterSettings::builtInDefault();
    ASSERT_EQ(defaults.devices.size(), 2);
    EXPECT_EQ(defaults.devices[0].id, QStringLiteral("receipt"));
    EXPECT_EQ(defaults.devices[0].name, QStringLiteral("Front receipt"));
    EXPECT_EQ(defaults.devices[1].id, QStringLiteral("kitchen-1"));
    EXPECT_EQ(defaults.devices[1].role, PrinterRole::Kitchen);
    // The width is 48 here although a stored device without one reads as 32, so the built-in
    // printers must set it themselves. With an empty host they are not addressable until someone
    // enters an address.
    for (const PrinterDevice& d : defaults.devices) {
        EXPECT_EQ(d.paperWidthChars, 48);
        EXPECT_EQ(d.port, 9100);
        EXPECT_TRUE(d.enabled);
        EXPECT_FALSE(d.isAddressable());
    }
}

TEST(PrinterConfigRulesTest, AddressableAndHandlesItem)
{
    PrinterDevice network = device("n", PrinterRole::Kitchen);
    EXPECT_FALSE(network.isAddressable());
    // A host of blanks counts as none.
    network.host = QStringLiteral("  ");
    EXPECT_FALSE(network.isAddressable());
    network.host = QStringLiteral("10.0.0.7");
    EXPECT_TRUE(network.isAddressable());
    network.connection = PrinterConnection::Usb;
    EXPECT_FALSE(network.isAddressable()) << "a USB printer needs its system name, not a host";
    network.usbName = QStringLiteral("POS-80");
    EXPECT_TRUE(network.isAddressable());

    // A device with neither products nor categories takes every item, even one without a category.
    // As soon as one list is filled, an item has to match it.
    PrinterDevice catchAll = device("all", PrinterRole::Kitchen);
    PrinterDevice products = device("p", PrinterRole::Kitchen);
    products.productIds = {QStringLiteral("p1")};
    PrinterDevice categories = device("c", PrinterRole::Kitchen);
    categories.categoryIds = {QStringLiteral("cat1")};
    const struct {
        // The rows refer to the devices above instead of copying them, so those have to outlive
        // the table.
        const PrinterDevice& printer;
        std::optional<QString> category;
        QString product;
        bool expected;
    } cases[] = {
        {catchAll, std::nullopt, "anything", true},
        {products, "cat1", "p1", true},
        {products, "cat1", "p2", false},  // only products set: no match by category
        {categories, "cat1", "p9", true},
        {categories, std::nullopt, "p9", false},  // no category matches nothing
        {categories, "cat2", "p9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.printer.handlesItem(c.category, c.product), c.expected)
            << c.printer.id.toStdString() << " " << c.product.toStdString();
    }
}

TEST(PrinterConfigRulesTest, ChoicesFollowTheStoredOrder)
{
    // The order is the point of this list: a disabled receipt printer comes first, and the id k1
    // appears twice, as a kitchen printer and later as a label printer.
    const PrinterSettings settings{
        PrinterSettings::kDefaultBridgeBaseUrl,
        {device("r-off", PrinterRole::Receipt, false), device("k1", PrinterRole::Kitchen),
         device("r1", PrinterRole::Receipt), device("k2", PrinterRole::Kitchen), device("k1", PrinterRole::Label)}};
    // r-off stands earlier in the list but is disabled, so the choice passes over it to r1.
    EXPECT_EQ(settings.firstEnabledByRole(PrinterRole::Receipt)->id, QStringLiteral("r1"));
    // Without a role the first enabled entry wins whatever it prints, here the kitchen printer k1
    // ahead of the receipt printer r1.
    EXPECT_EQ(settings.firstEnabled()->id, QStringLiteral("k1"));
    const QList<PrinterDevice> kitchens = settings.enabledByRole(PrinterRole::Kitchen);
    // Two, not three: the second k1 shares its id with a kitchen printer but has the role Label.
    ASSERT_EQ(kitchens.size(), 2);
    EXPECT_EQ(kitchens[1].id, QStringLiteral("k2"));
    EXPECT_EQ(settings.deviceById(QStringLiteral("r-off"))->enabled, false)
        << "a disabled printer is still found by id";
    EXPECT_EQ(settings.deviceById(QStringLiteral("k1"))->role, PrinterRole::Kitchen) << "the first with the id";
    EXPECT_FALSE(settings.deviceById(QStringLiteral("gone")));
    // A search by role ignores ids, so the label printer is found even though deviceById() returns
    // the kitchen printer for the same id.
    EXPECT_FALSE(settings.firstEnabledByRole(PrinterRole::Label) == std::nullopt);
    EXPECT_FALSE(PrinterSettings{}.firstEnabled());

    // Only the members named in the argument change. The copy with {} therefore has to keep
    // enabled at false instead of resetting it to the default true.
    const PrinterDevice off = device("x", PrinterRole::Receipt).copyWith({.enabled = false});
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.copyWith({}), off);
}

}  // namespace
}  // namespace velbay
