// The receipt as JSON, the form a bill request carries from one till to another through the cloud: what
// the lenient reader makes of values the cloud may have changed, where it refuses a document, and a bill
// request written into the emulator and read back.
#include "features/printer/receipt_content_json.h"
#include "core/models/json_fields.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using json = nlohmann::json;

// The tests turn a receipt into its JSON form, change that form in one place or leave it alone,
// and check what the reader makes of it. One filled-in receipt is the usual starting point, and a
// default-constructed one joins it where a whole round trip is compared. Because two fields do not
// survive the trip unchanged, round trips are compared with an adjusted copy and not with the
// receipt itself. The tolerated and the refused changes sit in two tables that run the same way.
// The last test needs the emulator and sends the receipts through a stored order document instead
// of plain JSON.
ReceiptContent fullReceipt()
{
    // The amounts agree with each other: 2900 - 100 + 50 + 406 + 1000 = 4256, and 5000 paid leaves
    // 744 change. Other values are picked for the tests below: the drawer flag is on so that
    // losing it shows, the header's phone and the customer's address are absent so that null is
    // written, and showTaxNumber is off so that a fallback to on can be told apart.
    return ReceiptContent{.voidedItemLabels = {QStringLiteral("1 x Tea"), QStringLiteral("2 x كشري")},
                          .orderTypeLabel = QStringLiteral("Dine-in"),
                          .cashierName = QStringLiteral("Mona"),
                          .printedAtLabel = QStringLiteral("Printed 12:00"),
                          .productsCount = 3,
                          .showInvoiceTitle = true,
                          .showTaxNumber = false,
                          .showVatLine = true,
                          .showCustomerBlock = true,
                          .showBarcode = true,
                          .logoUrl = QStringLiteral("https://example.invalid/logo.png"),
                          .logoInvert = true,
                          .openCashDrawer = true,
                          .header = {.businessName = QStringLiteral("مطعم"),
                                     .branchName = QStringLiteral("Downtown"),
                                     .address = QStringLiteral("1 Nile St"),
                                     .phone = std::nullopt,
                                     .taxRegistrationNumber = QStringLiteral("123-456"),
                                     .extraHeaderText = QStringLiteral("Line one\nLine two")},
                          .orderNumberLabel = QStringLiteral("#42"),
                          .dateLabel = QStringLiteral("2026-01-01 12:00"),
                          .locale = QStringLiteral("en"),
                          .lines = {{.name = QStringLiteral("Tea"),
                                     .quantity = 2,
                                     .unitPricePiastres = 1250,
                                     .lineTotalPiastres = 2400,
                                     .modifierSummary = QStringLiteral("Large"),
                                     .notes = QStringLiteral("no sugar")},
                                    {.name = QStringLiteral("Water"), .quantity = 1, .lineTotalPiastres = 500}},
                          .totals = {.subtotalPiastres = 2900,
                                     .discountPiastres = 100,
                                     .serviceChargePiastres = 50,
                                     .taxPiastres = 406,
                                     .tipPiastres = 0,
                                     .deliveryFeePiastres = 1000,
                                     .totalPiastres = 4256,
                                     .taxLabel = QStringLiteral("VAT (14%)"),
                                     .taxLines = {{QStringLiteral("VAT"), 406}}},
                          .payments = {{QStringLiteral("Cash"), 5000, 744}},
                          .customer = ReceiptCustomer{.name = QStringLiteral("Ali"),
                                                      .phone = QStringLiteral("0100"),
                                                      .address = std::nullopt,
                                                      .pointsEarned = 4,
                                                      .pointsBalance = -2},
                          .footer = QStringLiteral("Thanks")};
}

// What reading the written form gives back: the drawer never opens, and a locale other than "en" is "ar".
ReceiptContent readBack(ReceiptContent receipt)
{
    // The writer leaves this flag out, so a receipt that had it on, as the full one does, comes
    // back with it off. Without this line the whole-receipt comparisons would fail.
    receipt.openCashDrawer = false;
    // The match is exact, as in the reader: "fr" becomes "ar", and "ar" stays what it is.
    if (receipt.locale != QStringLiteral("en")) {
        receipt.locale = QStringLiteral("ar");
    }
    return receipt;
}

// Gives a fresh document on each call, so a case can change it without affecting the next. The
// plain json type sorts object keys by name, which means the reader is also tested without the
// writer's key order.
json written()
{
    return json(receiptContentToJson(fullReceipt()));
}

TEST(ReceiptContentJsonTest, EveryKeyIsWrittenInItsOrderAndNothingIsLost)
{
    // The ordered type is needed here: a plain json would hand the keys back sorted and hide the
    // order the writer chose.
    const nlohmann::ordered_json form = receiptContentToJson(fullReceipt());
    std::vector<std::string> keys;
    for (const auto& item : form.items()) {
        keys.push_back(item.key());
    }
    // The lists are compared as sequences, so a key that is added, dropped, renamed or moved at
    // the top level fails here. A new field in the written form needs its place in this list.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "header",          "orderNumberLabel",  "dateLabel",   "locale",           "lines",
                        "totals",          "payments",          "customer",    "footer",           "showTaxNumber",
                        "showVatLine",     "showCustomerBlock", "showBarcode", "showInvoiceTitle", "logoUrl",
                        "logoInvert",      "orderTypeLabel",    "cashierName", "printedAtLabel",   "productsCount",
                        "voidedItemLabels"}));
    // The full receipt has the drawer flag on, so the key is missing because it is not written at
    // all, not because the value was false.
    EXPECT_FALSE(form.contains("openCashDrawer"));
    EXPECT_TRUE(form["header"]["phone"].is_null()) << "an absent value is written as null";
    EXPECT_TRUE(form["customer"]["address"].is_null());

    // The default receipt covers the other end: fields nobody set have to survive the trip as well
    // as filled ones.
    for (ReceiptContent receipt : {fullReceipt(), ReceiptContent{}}) {
        EXPECT_EQ(receiptContentFromJson(json(receiptContentToJson(receipt))), readBack(receipt));
    }
    ReceiptContent french = fullReceipt();
    french.locale = QStringLiteral("fr");
    EXPECT_EQ(receiptContentFromJson(json(receiptContentToJson(french))).locale, QStringLiteral("ar"));
}

TEST(ReceiptContentJsonTest, TheReaderForgivesWhatTheCloudMayHaveChanged)
{
    // Each change edits one document in place, and holds looks only at what that change should
    // affect. The starting values matter: showTaxNumber starts off, so reading it as on can only
    // come from the fallback, and the total starts at 4256, so 1250 or 0 can only come from the
    // change. Flags accept real booleans only; anything else gives the flag's own default, which
    // is on for the tax number, the VAT line and the invoice title, and off for the barcode and
    // the inverted logo.
    const struct {
        const char* name;
        std::function<void(json&)> change;
        std::function<bool(const ReceiptContent&)> holds;
    } cases[] = {
        {"a whole number that came back as a real", [](json& j) { j["totals"]["totalPiastres"] = 1250.0; },
         [](const ReceiptContent& r) { return r.totals.totalPiastres == 1250; }},
        {"a real is cut toward zero", [](json& j) { j["lines"][0]["quantity"] = -2.7; },
         [](const ReceiptContent& r) { return r.lines[0].quantity == -2; }},
        {"a number given as text is 0", [](json& j) { j["totals"]["totalPiastres"] = "1250"; },
         [](const ReceiptContent& r) { return r.totals.totalPiastres == 0; }},
        {"a missing amount is 0", [](json& j) { j["payments"][0].erase("changePiastres"); },
         [](const ReceiptContent& r) { return r.payments[0].changePiastres == 0; }},
        {"\"EN\" is Arabic", [](json& j) { j["locale"] = "EN"; },
         [](const ReceiptContent& r) { return r.locale == QStringLiteral("ar"); }},
        {"a missing locale is Arabic", [](json& j) { j.erase("locale"); },
         [](const ReceiptContent& r) { return r.locale == QStringLiteral("ar"); }},
        {"null for a flag that defaults on", [](json& j) { j["showVatLine"] = nullptr; },
         [](const ReceiptContent& r) { return r.showVatLine; }},
        {"a missing flag that defaults on", [](json& j) { j.erase("showInvoiceTitle"); },
         [](const ReceiptContent& r) { return r.showInvoiceTitle; }},
        {"\"true\" as text is no barcode", [](json& j) { j["showBarcode"] = "true"; },
         [](const ReceiptContent& r) { return !r.showBarcode; }},
        {"\"false\" as text keeps a flag on", [](json& j) { j["showTaxNumber"] = "false"; },
         [](const ReceiptContent& r) { return r.showTaxNumber; }},
        {"1 is no inverted logo", [](json& j) { j["logoInvert"] = 1; },
         [](const ReceiptContent& r) { return !r.logoInvert; }},
        {"customer null: none", [](json& j) { j["customer"] = nullptr; },
         [](const ReceiptContent& r) { return !r.customer; }},
        {"customer {}: a customer named \"\" and nothing else", [](json& j) { j["customer"] = json::object(); },
         [](const ReceiptContent& r) { return r.customer == ReceiptCustomer{}; }},
        {"points as reals", [](json& j) { j["customer"]["pointsEarned"] = 4.9; },
         [](const ReceiptContent& r) { return r.customer->pointsEarned == 4; }},
        {"lists missing or null",
         [](json& j) {
             // Two lists are removed and two are set to null, since both forms must read as an
             // empty list. A value of another kind in the same place is refused, as the next test
             // shows.
             j.erase("lines");
             j["payments"] = nullptr;
             j["totals"].erase("taxLines");
             j["voidedItemLabels"] = nullptr;
         },
         [](const ReceiptContent& r) {
             return r.lines.isEmpty() && r.payments.isEmpty() && r.totals.taxLines.isEmpty() &&
                    r.voidedItemLabels.isEmpty();
         }},
        {"a voided label that is no text is \"\"",
         [](json& j) {
             j["voidedItemLabels"] = json::array({"a", 5});
         },
         [](const ReceiptContent& r) {
             // The element that is no text keeps its place as an empty label, so the list still
             // has two entries.
             return r.voidedItemLabels == QStringList({"a", ""});
         }},
        {"a name that is no text is \"\"", [](json& j) { j["header"]["businessName"] = 7; },
         [](const ReceiptContent& r) { return r.header.businessName.isEmpty(); }},
        {"the drawer never opens from JSON", [](json& j) { j["openCashDrawer"] = true; },
         [](const ReceiptContent& r) { return !r.openCashDrawer; }},
    };
    // An exception from the reader also fails the case, so each entry shows both that the document
    // is accepted and what it becomes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json form = written();
        c.change(form);
        EXPECT_TRUE(c.holds(receiptContentFromJson(form)));
    }
}

// Marks the border of the reader's leniency. Amounts, flags and required texts of the wrong kind
// fall back, but the objects and lists that give the document its shape do not, nor do optional
// texts and points. So a businessName of 7 reads as "" while a phone of 100 throws, and a total of
// "1250" reads as 0 while a points balance of "7" throws.
TEST(ReceiptContentJsonTest, TheReaderRefusesAWrongShape)
{
    // Each case spoils a single value in an otherwise good document, so the refusal can only be
    // due to that value.
    const struct {
        const char* name;
        std::function<void(json&)> change;
    } cases[] = {
        {"no header", [](json& j) { j.erase("header"); }},
        {"a header that is no object", [](json& j) { j["header"] = "Cafe"; }},
        {"totals null", [](json& j) { j["totals"] = nullptr; }},
        {"lines that are no list", [](json& j) { j["lines"] = json::object(); }},
        {"a line that is no object", [](json& j) { j["lines"][1] = "Water"; }},
        {"payments that are no list", [](json& j) { j["payments"] = 5; }},
        {"a payment that is no object", [](json& j) { j["payments"][0] = json::array(); }},
        {"tax lines that are no list", [](json& j) { j["totals"]["taxLines"] = "VAT"; }},
        {"a tax line that is no object", [](json& j) { j["totals"]["taxLines"][0] = 406; }},
        {"voided labels that are no list", [](json& j) { j["voidedItemLabels"] = "1 x Tea"; }},
        {"a customer that is no object", [](json& j) { j["customer"] = "Ali"; }},
        {"an optional text of another kind", [](json& j) { j["footer"] = 5; }},
        {"a header's optional text of another kind", [](json& j) { j["header"]["phone"] = 100; }},
        {"a line's optional text of another kind", [](json& j) { j["lines"][0]["notes"] = true; }},
        {"a tax label of another kind", [](json& j) { j["totals"]["taxLabel"] = json::array(); }},
        {"points that are no number", [](json& j) { j["customer"]["pointsBalance"] = "7"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json form = written();
        c.change(form);
        // The type is part of the contract: an exception of the JSON library's own escaping from
        // the reader would fail the case.
        EXPECT_THROW(receiptContentFromJson(form), json_fields::JsonFieldError);
    }
    // The outermost value has to be an object too.
    EXPECT_THROW(receiptContentFromJson(json::array()), json_fields::JsonFieldError);
}

// Adds nothing to the emulator fixture but a suite name, so the tests above run without the
// emulator.
class ReceiptContentJsonCloudTest : public test::EmulatorTest {};

TEST_F(ReceiptContentJsonCloudTest, ABillRequestMergedIntoTheOrderReadsBackEqual)
{
    int number = 0;
    for (const ReceiptContent& receipt : {fullReceipt(), ReceiptContent{}}) {
        // Each receipt gets its own order, o1 and then o2. Merged into the same document, the
        // second could pick up fields left by the first.
        const QString order = QStringLiteral("tenants/t1/orders/o%1").arg(++number);
        m_cloud->merge(order,
                       cloud::Map{{QStringLiteral("billRequest"), cloud::Value(receiptContentToCloud(receipt))}});
        const cloud::DocumentSnapshot stored = m_cloud->get(order);
        const cloud::Value* request = stored.field(QStringLiteral("billRequest"));
        // Both checks stop the test, because the lines below dereference these pointers.
        ASSERT_NE(request, nullptr);
        ASSERT_NE(request->mapValue(), nullptr);
        // The comparison below would not notice a total stored as 4256.0, since the reader turns a
        // real back into a whole number. Only the stored kind shows the difference.
        EXPECT_EQ(request->mapValue()->at(QStringLiteral("totals")).field(QStringLiteral("totalPiastres"))->kind(),
                  cloud::ValueKind::Integer)
            << "whole numbers stay whole in the document";
        EXPECT_EQ(receiptContentFromCloud(*request->mapValue()), readBack(receipt));
    }
}

}  // namespace
}  // namespace velbay
