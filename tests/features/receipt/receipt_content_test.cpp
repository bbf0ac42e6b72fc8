// The receipt of a stored order and of a partial payment, field by field, as tables of orders, items and
// settings; then the two look-ups against a real database file.
#include "features/receipt/receipt_content.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/products_dao.h"
#include "core/db/daos/tables_dao.h"
#include "support/branch_session.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// QDateTime built from a date and a time is local time, and the labels print local time too, so
// "09:07" is expected in whatever zone the tests run. This is the moment of printing, handed to
// the builders in place of the clock.
const std::int64_t kNow = QDateTime(QDate(2026, 3, 5), QTime(9, 7)).toMSecsSinceEpoch();
// The order is 37 minutes older than kNow, so a label that mixes up the creation time and the
// printing time shows the wrong one of 08:30 and 09:07.
const std::int64_t kCreated = QDateTime(QDate(2026, 3, 5), QTime(8, 30)).toMSecsSinceEpoch();

// The baseline that tests copy and then change one setting at a time. Prices and configured taxes
// keep their defaults, and the customer block is off, so a block that appears anyway has to come
// from the order itself.
TenantConfig englishTenant()
{
    TenantConfig config;
    config.businessName = QStringLiteral("Velbay Grill");
    config.branchName = QStringLiteral("Downtown");
    config.defaultLanguage = QStringLiteral("en");
    config.showCustomerBlock = false;
    config.receiptFooter = QStringLiteral("Thank you");
    return config;
}

// A takeaway order with only a total and a creation time. It has no order number, tip, delivery
// fee, discount or customer until a test sets them, so each test shows the fields its result
// depends on.
OrderRow storedOrder(Piastres total)
{
    OrderRow order;
    order.id = QStringLiteral("o1");
    order.totalPiastres = total;
    order.createdAtUtcMs = kCreated;
    order.orderType = QStringLiteral("takeaway");
    return order;
}

// Money is in piastres, 100 to the pound, so a unit of 1'500 is 15.00. The row id is derived from
// the product id, so two items of one product in the same list would share an id. Texts go through
// fromLatin1, so Arabic belongs in the fields a test sets afterwards.
OrderItemRow item(const char* productId, std::int64_t qty, Piastres unit, Piastres discount = 0,
                  const char* status = "ready")
{
    OrderItemRow row;
    row.id = QStringLiteral("i-") + QString::fromLatin1(productId);
    row.productId = QString::fromLatin1(productId);
    row.qty = qty;
    row.unitPricePiastres = unit;
    row.discountPiastres = discount;
    row.itemStatus = QString::fromLatin1(status);
    return row;
}

// Supplies the arguments most tests do not care about: the cashier, the printing time and an empty
// name map. With that map empty, lines fall back to the product id. Tests that need names or
// ReceiptExtras call buildReceiptContent themselves.
ReceiptContent build(const std::optional<OrderRow>& order, const std::vector<OrderItemRow>& items = {},
                     const TenantConfig& config = englishTenant(), bool showNumber = true,
                     const std::optional<CustomerRow>& customer = std::nullopt,
                     const std::optional<QString>& tableLabel = std::nullopt, const QList<PaymentInput>& tenders = {})
{
    return buildReceiptContent(QStringLiteral("Mona"), customer, items, order, tenders, {}, showNumber, tableLabel,
                               config, kNow);
}

// An item of 10.00 with a 2.00 discount but no order: the total, subtotal and tax stay 0 because
// they come from the stored order and are not summed from the items. The discount still appears
// because the items' share of it is added up separately.
TEST(ReceiptContentTest, WithoutAnOrder)
{
    const ReceiptContent receipt = build(std::nullopt, {item("p1", 1, 1'000, 200)});
    EXPECT_EQ(receipt.totals.subtotalPiastres, 0);
    EXPECT_EQ(receipt.totals.taxPiastres, 0);
    EXPECT_EQ(receipt.totals.deliveryFeePiastres, 0);
    EXPECT_EQ(receipt.totals.totalPiastres, 0);
    EXPECT_EQ(receipt.totals.discountPiastres, 200) << "the items' discounts";
    EXPECT_TRUE(receipt.totals.taxLines.isEmpty());
    EXPECT_EQ(receipt.orderTypeLabel, std::nullopt);
    // With no order there is no creation time, so the date falls back to the printing time, 09:07.
    // LinesNamesAndCounts holds the opposite case, where an order's own 08:30 is shown.
    EXPECT_EQ(receipt.dateLabel, QStringLiteral("2026-03-05  09:07"));
    EXPECT_EQ(receipt.orderNumberLabel, QStringLiteral("New Order"));
    TenantConfig arabic = englishTenant();
    arabic.defaultLanguage = QStringLiteral("ar");
    EXPECT_EQ(build(std::nullopt, {}, arabic).orderNumberLabel, QStringLiteral("طلب جديد"));
}

// The order of choice is the server's number, then the local one, then the "New Order" text.
// Hiding numbers overrides all three and leaves an empty label, so a hidden number is not mistaken
// for a missing one.
TEST(ReceiptContentTest, OrderNumberLabel)
{
    const struct {
        const char* what;
        std::optional<std::int64_t> server;
        std::optional<std::int64_t> local;
        bool show;
        const char* expected;
    } cases[] = {
        {"the server's number first", 12, 3, true, "Order# 12"},
        {"only a local number", std::nullopt, 3, true, "Order# 3"},
        {"no number yet", std::nullopt, std::nullopt, true, "New Order"},
        {"the branch hides numbers", 12, 3, false, ""},
    };
    for (const auto& c : cases) {
        OrderRow order = storedOrder(1'000);
        order.serverOrderNumber = c.server;
        order.localOrderNumber = c.local;
        EXPECT_EQ(build(order, {}, englishTenant(), c.show).orderNumberLabel, QString::fromUtf8(c.expected)) << c.what;
    }
}

// A stored order keeps its total but the receipt needs the parts, so the tax is derived backwards.
// The delivery fee comes off first, then 11'400 splits into 10'000 and 1'400 at 14 %. The split is
// the same whether the VAT was added on top or contained, which is why the first two cases expect
// equal numbers.
TEST(ReceiptContentTest, TaxIsWorkedOutAgainFromTheStoredTotal)
{
    // In the last case 1'000 less the fee of 1'500 leaves -500. No tax is taken on a negative
    // amount, but the subtotal keeps its sign, so the rows still add up to the total: -500 + 0 +
    // 1'500 = 1'000.
    const struct {
        const char* what;
        Piastres total;
        Piastres deliveryFee;
        bool pricesIncludeVat;
        Piastres tax;
        Piastres subtotal;
    } cases[] = {
        {"14 % added on top of 100.00", 11'400, 0, false, 1'400, 10'000},
        {"14 % contained in 114.00", 11'400, 0, true, 1'400, 10'000},
        {"a total of 0", 0, 0, false, 0, 0},
        {"a delivery fee above the total", 1'000, 1'500, false, 0, -500},
    };
    for (const auto& c : cases) {
        TenantConfig config = englishTenant();
        config.pricesIncludeVat = c.pricesIncludeVat;
        OrderRow order = storedOrder(c.total);
        order.deliveryFeePiastres = c.deliveryFee;
        const ReceiptContent receipt = build(order, {}, config);
        EXPECT_EQ(receipt.totals.taxPiastres, c.tax) << c.what;
        EXPECT_EQ(receipt.totals.subtotalPiastres, c.subtotal) << c.what;
        EXPECT_EQ(receipt.totals.taxLabel, QStringLiteral("VAT (14%)")) << c.what;
    }
    // Configured taxes added on top: 10 % and 4 % on a base of 100.00.
    TenantConfig configured = englishTenant();
    // Configured taxes replace the plain 14 %. Their percentages are summed before dividing: 10
    // and 4 make 14, and 11'400 / 1.14 is 10'000. Taking one tax off after the other would give a
    // different base.
    configured.taxConfigured = true;
    configured.taxEnabled = true;
    configured.taxes = {TenantTax{.nameEn = {}, .nameAr = {}, .percent = 10},
                        TenantTax{.nameEn = {}, .nameAr = {}, .percent = 4}};
    EXPECT_EQ(reconstructTaxBase(11'400, configured), 10'000);
    // When the taxes are contained, the base comes back unchanged at 11'400. Dividing here as well
    // would remove the tax twice, once from the base and once in the tax step.
    configured.taxInclusive = true;
    EXPECT_EQ(reconstructTaxBase(11'400, configured), 11'400) << "inclusive taxes are taken out by the tax itself";
    // VAT contained in an amount is 14 parts of 114, not 14 % of it: 11'400 * 14 / 114 is 1'400,
    // while 14 % of 11'400 would be 1'596.
    EXPECT_EQ(extractVat(11'400), 1'400);
    EXPECT_EQ(extractVat(0), 0);
}

// The stored total holds the sale's tip: untaxed, outside the subtotal, on a row of its own.
TEST(ReceiptContentTest, ATipHasItsRowAndTheRowsAddUpToTheTotal)
{
    // The cases pair the tip with both ways of pricing and with a delivery fee, since each is
    // removed from the stored total before the tax is worked out. The row without a tip shows that
    // the same sums hold when there is nothing to remove.
    const struct {
        const char* what;
        Piastres tip;
        Piastres deliveryFee;
        bool pricesIncludeVat;
    } cases[] = {
        {"a tip on 14 % added on top", 500, 0, false},
        {"a tip on 14 % contained", 500, 0, true},
        {"a tip and a delivery fee", 500, 1'000, false},
        {"no tip", 0, 0, false},
    };
    for (const auto& c : cases) {
        TenantConfig config = englishTenant();
        config.pricesIncludeVat = c.pricesIncludeVat;
        // The goods with their tax are 11'400 in each case, and the tip and fee are put on top.
        // With both, the stored total is 11'400 + 500 + 1'000 = 12'900. That is why one tax and
        // one subtotal can be expected for the whole table.
        OrderRow order = storedOrder(11'400 + c.tip + c.deliveryFee);
        order.deliveryFeePiastres = c.deliveryFee;
        order.tipPiastres = c.tip;
        const ReceiptContent receipt = buildReceiptContent(QStringLiteral("Mona"), std::nullopt, {}, order, {}, {},
                                                           true, std::nullopt, config, kNow);
        const ReceiptTotals& totals = receipt.totals;
        EXPECT_EQ(totals.tipPiastres, c.tip) << c.what;
        EXPECT_EQ(totals.taxPiastres, 1'400) << c.what << ": the tip is never taxed";
        EXPECT_EQ(totals.subtotalPiastres, 10'000) << c.what;
        // The printed rows must lead to the printed total, or the customer cannot check the
        // receipt. For the tip with a fee: 10'000 - 0 + 1'400 + 500 + 1'000 = 12'900. The discount
        // is subtracted because the subtotal is stated before it.
        EXPECT_EQ(totals.subtotalPiastres - totals.discountPiastres + totals.taxPiastres + totals.tipPiastres +
                      totals.deliveryFeePiastres,
                  totals.totalPiastres)
            << c.what;
    }
}

// Covers the list part of the receipt in one order: which items become lines, where their names
// come from, and what is counted. The second half checks the name map that the first half is
// simply given.
TEST(ReceiptContentTest, LinesNamesAndCounts)
{
    OrderRow order = storedOrder(10'000);
    // The order's own discount of 300 and the tea's item discount of 100 are shown as one sum, the
    // 400 expected below.
    order.orderDiscountPiastres = 300;
    // The voided item has the largest amount and a quantity of 2, so it would stand out if it
    // leaked in: a third line would appear and the product count would be 7 instead of 2 + 3 = 5.
    std::vector<OrderItemRow> items = {item("tea", 2, 1'500, 100), item("cake", 3, 2'000),
                                       item("gone", 2, 5'000, 0, "voided")};
    // Both languages are filled in, so the expected "Large" proves that the summary follows the
    // tenant's language and not whichever text happens to be present.
    items[0].modifierSummaryEn = QStringLiteral("Large");
    items[0].modifierSummaryAr = QStringLiteral("كبير");
    items[1].notes = QStringLiteral("no sugar");
    const QHash<QString, QString> names{{QStringLiteral("tea"), QStringLiteral("Tea")}};
    // The labels of voided items are passed in ready made through the extras. The builder skips
    // the voided row itself and copies these labels over, so the caller has to supply them for the
    // void to be visible.
    const ReceiptContent receipt =
        buildReceiptContent(QStringLiteral("Mona"), std::nullopt, items, order, {}, names, true, std::nullopt,
                            englishTenant(), kNow, {.voidedItemLabels = {QStringLiteral("2 x Gone")}});
    // ASSERT and not EXPECT, because the checks below index into the list and would read past its
    // end if a line were missing.
    ASSERT_EQ(receipt.lines.size(), 2) << "a voided item is listed by its voided label only";
    // The unit price stays the full 1'500 and only the line total carries the item's discount: 2 *
    // 1'500 - 100 = 2'900.
    EXPECT_EQ(receipt.lines[0], (ReceiptLine{.name = QStringLiteral("Tea"),
                                             .quantity = 2,
                                             .unitPricePiastres = 1'500,
                                             .lineTotalPiastres = 2'900,
                                             .modifierSummary = QStringLiteral("Large")}));
    EXPECT_EQ(receipt.lines[1].name, QStringLiteral("cake")) << "no name known: the product id";
    EXPECT_EQ(receipt.lines[1].notes, QStringLiteral("no sugar"));
    EXPECT_EQ(receipt.productsCount, 5);
    EXPECT_EQ(receipt.totals.discountPiastres, 400);
    EXPECT_EQ(receipt.voidedItemLabels, QStringList{QStringLiteral("2 x Gone")});
    EXPECT_EQ(receipt.cashierName, QStringLiteral("Mona"));
    // The two labels have different sources: this one is the printing time given to the builder,
    // the next one the order's creation time.
    EXPECT_EQ(receipt.printedAtLabel, QStringLiteral("Printed At: 2026-03-05  09:07"));
    EXPECT_EQ(receipt.dateLabel, QStringLiteral("2026-03-05  08:30"));
    EXPECT_EQ(receipt.footer, QStringLiteral("Thank you"));
    EXPECT_TRUE(receipt.showInvoiceTitle);
    EXPECT_FALSE(receipt.openCashDrawer);

    // Only the id and the two names matter to mapProductNames, so the other fields of the row keep
    // their defaults.
    const auto product = [](const char* id, const QString& nameAr, const QString& nameEn) {
        ProductRow row;
        row.id = QString::fromLatin1(id);
        row.nameAr = nameAr;
        row.nameEn = nameEn;
        return row;
    };
    // One product for each step of the fallback when Arabic is wanted: without an Arabic name the
    // English one is used, with both names the Arabic one, and with neither the id. "missing"
    // below has no product at all and ends at its id too.
    const std::vector<ProductRow> products = {product("tea", QString(), QStringLiteral("Tea")),
                                              product("cake", QStringLiteral("كيك"), QStringLiteral("Cake")),
                                              product("nameless", QString(), QString())};
    const std::vector<OrderItemRow> named = {item("tea", 1, 1), item("cake", 1, 1), item("nameless", 1, 1),
                                             item("missing", 1, 1)};
    // Each of the four items gets an entry, even when nothing better than its id is known, so a
    // line never ends up with an empty name.
    EXPECT_EQ(mapProductNames(named, products, true),
              (QHash<QString, QString>{{QStringLiteral("tea"), QStringLiteral("Tea")},
                                       {QStringLiteral("cake"), QStringLiteral("كيك")},
                                       {QStringLiteral("nameless"), QStringLiteral("nameless")},
                                       {QStringLiteral("missing"), QStringLiteral("missing")}}));
}

TEST(ReceiptContentTest, LabelsOfTendersAndOrderTypes)
{
    // Known methods have a fixed label in each language, and two ids share "Card". Other ids are
    // turned into words: underscores become gaps, repeated or leading ones leave no blanks, and
    // each word gets a capital. Such a label stays English even for an Arabic receipt, as
    // "bank_transfer" shows.
    const struct {
        const char* method;
        bool isAr;
        const char* expected;
    } tenders[] = {
        {"cash", false, "Cash"},
        {"cash", true, "نقدًا"},
        {"paymob", false, "Card"},
        {"card", true, "بطاقة"},
        {"split", false, "Split"},
        {"bank_transfer", true, "Bank Transfer"},
        {"__on__account", false, "On Account"},
    };
    for (const auto& c : tenders) {
        EXPECT_EQ(receiptPaymentLabel(c.isAr, QString::fromLatin1(c.method)), QString::fromUtf8(c.expected))
            << c.method;
    }

    const std::optional<QString> none;
    // The table belongs to dine-in alone, so the takeaway case passes "T4" and expects it to be
    // ignored. For delivery, the channel and the reference are appended in that order, and an
    // empty channel counts as absent, leaving no dangling separator. An unknown type gives no
    // label instead of showing its raw id.
    const struct {
        const char* what;
        std::optional<QString> type;
        std::optional<QString> table;
        bool isAr;
        std::optional<QString> channel;
        std::optional<QString> reference;
        std::optional<QString> expected;
    } types[] = {
        {"dine-in without a table", QStringLiteral("dine_in"), none, false, none, none, QStringLiteral("Dine In")},
        {"dine-in at a table, Arabic", QStringLiteral("dine_in"), QStringLiteral("T4"), true, none, none,
         QStringLiteral("صالة (طاولة T4)")},
        {"takeaway", QStringLiteral("takeaway"), QStringLiteral("T4"), false, none, none, QStringLiteral("Takeaway")},
        {"delivery with its channel", QStringLiteral("delivery"), none, false, QStringLiteral("Talabat"),
         QStringLiteral("881"), QStringLiteral("Delivery · Talabat · #881")},
        {"delivery with an empty channel", QStringLiteral("delivery"), none, true, QString(), none,
         QStringLiteral("توصيل")},
        {"an unknown type", QStringLiteral("pickup"), none, false, none, none, none},
        {"no type", none, none, false, none, none, none},
    };
    for (const auto& c : types) {
        EXPECT_EQ(receiptOrderTypeLabel(c.type, c.table, c.isAr, c.channel, c.reference), c.expected) << c.what;
    }
}

// Checks what is left out of the header as well as what is shown, then the two sources of the
// customer block: the delivery details stored on the order and a customer record.
TEST(ReceiptContentTest, HeaderAndCustomerBlock)
{
    TenantConfig config = englishTenant();
    // Each header value below is present but suppressed for its own reason: the branch repeats the
    // business name, and the tax number and logo are switched off. A failure therefore means that
    // a setting was ignored, not that data was missing.
    config.branchName = config.businessName;
    config.taxRegistrationNumber = QStringLiteral("123-456");
    config.showTaxNumber = false;
    config.logoUrl = QStringLiteral("https://example.invalid/logo.png");
    config.showLogo = false;
    ReceiptContent receipt = build(storedOrder(1'000), {}, config);
    EXPECT_EQ(receipt.header.branchName, QString()) << "the branch is named like the business";
    EXPECT_EQ(receipt.header.taxRegistrationNumber, std::nullopt);
    EXPECT_EQ(receipt.logoUrl, std::nullopt);

    // A delivery with the customer's name on the order: shown even with the block switched off.
    OrderRow delivery = storedOrder(12'999);
    // The default tenant has the block switched off, and a courier still needs the name and
    // address, so a delivery that carries a name turns the block on by itself. The whole struct is
    // compared, which also requires the points to stay unset, since no customer record was given.
    delivery.orderType = QStringLiteral("delivery");
    delivery.customerName = QStringLiteral("Omar");
    delivery.customerPhone = QStringLiteral("0100");
    delivery.customerAddress = QStringLiteral("5 Nile St");
    receipt = build(delivery);
    EXPECT_TRUE(receipt.showCustomerBlock);
    EXPECT_EQ(receipt.customer, (ReceiptCustomer{.name = QStringLiteral("Omar"),
                                                 .phone = QStringLiteral("0100"),
                                                 .address = QStringLiteral("5 Nile St")}));

    // A customer record with the block on: its points, 12 earned on 129.99.
    CustomerRow customer;
    customer.name = QStringLiteral("Huda");
    customer.phone = QStringLiteral("0111");
    // The balance is printed as stored, 40, and the 12 points of this order are not added to it.
    // Those 12 fit one point for each full 10.00, rounded down: 129.99 gives 12 and not 13.
    customer.loyaltyPoints = 40;
    config = englishTenant();
    config.showCustomerBlock = true;
    receipt = build(storedOrder(12'999), {}, config, true, customer);
    EXPECT_EQ(
        receipt.customer,
        (ReceiptCustomer{
            .name = QStringLiteral("Huda"), .phone = QStringLiteral("0111"), .pointsEarned = 12, .pointsBalance = 40}));
    EXPECT_EQ(build(storedOrder(12'999)).customer, std::nullopt) << "block off, no delivery name";
}

// A partial payment has no order behind it, only the amount paid, its tenders and what is still
// due. The receipt reuses the normal layout with a single line that stands for the payment.
TEST(ReceiptContentTest, PartialPaymentReceipt)
{
    const QList<PaymentInput> cash{
        PaymentInput{.method = QStringLiteral("cash"), .amountPiastres = 4'000, .providerRef = std::nullopt}};
    ReceiptContent receipt = buildPartialReceiptContent(4'000, cash, 6'000, englishTenant(), true, kNow);
    // The balance takes the place of the tenant's own "Thank you". When nothing is due the footer
    // is absent altogether and does not fall back to the tenant's text, as the later call with 0
    // shows.
    EXPECT_EQ(receipt.footer, QStringLiteral("Balance still due on this table: 60.00 EGP"));
    EXPECT_EQ(receipt.orderNumberLabel, QStringLiteral("PARTIAL PAYMENT"));
    EXPECT_EQ(receipt.dateLabel, QStringLiteral("2026-03-05  09:07")) << "the local date, as on every receipt";
    ASSERT_EQ(receipt.payments.size(), 1);
    EXPECT_EQ(receipt.payments[0],
              (ReceiptPayment{.methodLabel = QStringLiteral("Cash"), .amountPiastres = 4'000, .changePiastres = 0}))
        << "the method's name, not its id";
    // The line exists so that the printed amount has a row to stand on. It is not a product, so
    // the product count further down is 0 although the list has one entry.
    EXPECT_EQ(receipt.lines, (QList<ReceiptLine>{{.name = QStringLiteral("Partial payment"),
                                                  .quantity = 1,
                                                  .unitPricePiastres = 4'000,
                                                  .lineTotalPiastres = 4'000}}));
    EXPECT_EQ(receipt.totals.totalPiastres, 4'000);
    // No tax is stated on a part payment. It appears once, on the final receipt for the whole
    // order.
    EXPECT_EQ(receipt.totals.taxLabel, std::nullopt);
    EXPECT_TRUE(receipt.openCashDrawer);
    EXPECT_EQ(receipt.productsCount, 0);
    EXPECT_FALSE(receipt.showCustomerBlock);

    EXPECT_EQ(buildPartialReceiptContent(4'000, cash, 0, englishTenant(), false, kNow).footer, std::nullopt)
        << "nothing left due";
    TenantConfig arabic = englishTenant();
    arabic.defaultLanguage = QStringLiteral("ar");
    receipt = buildPartialReceiptContent(4'000, cash, 6'000, arabic, false, kNow);
    EXPECT_EQ(receipt.footer, QStringLiteral("الباقي على الطاولة: 60.00 ج.م"));
    EXPECT_EQ(receipt.orderNumberLabel, QStringLiteral("دفعة جزئية"));
    EXPECT_EQ(receipt.payments[0].methodLabel, QStringLiteral("نقدًا"));
}

// Guards against counting the earlier payments twice or not at all when the last receipt is built
// from an order that stores only the remainder.
TEST(ReceiptContentTest, AfterPartialPaymentsTheWholeOrderShowsOnce)
{
    // 100.00 of soup less a 5.00 item discount is 95.00 before 14 % VAT on top: 108.30. 20.00 was paid
    // earlier; the order stores the 88.30 left, paid now by card.
    OrderRow order = storedOrder(8'830);
    const std::vector<OrderItemRow> items{item("soup", 2, 5'000, 500)};
    const QList<PaymentInput> card{
        PaymentInput{.method = QStringLiteral("card"), .amountPiastres = 8'830, .providerRef = std::nullopt}};
    // The 2'000 paid earlier is added back before anything is derived: 8'830 + 2'000 = 10'830, of
    // which 14/114 is 1'330 tax. The subtotal is then 10'830 - 1'330 + 500 = 10'000, which matches
    // 2 * 5'000 for the soup.
    const ReceiptContent receipt =
        buildReceiptContent(QStringLiteral("Mona"), std::nullopt, items, order, card, {}, true, std::nullopt,
                            englishTenant(), kNow, ReceiptExtras{.paidEarlierPiastres = 2'000});
    EXPECT_EQ(receipt.totals.totalPiastres, 10'830);
    EXPECT_EQ(receipt.totals.taxPiastres, 1'330) << "14 % of 95.00, not of what was left";
    EXPECT_EQ(receipt.totals.discountPiastres, 500);
    EXPECT_EQ(receipt.totals.subtotalPiastres, 10'000) << "the items before their discount, once";
    // The earlier payments come first as one summed row, then the tender of today. Together they
    // make up the total of 10'830, so the payments balance with the rows above them.
    EXPECT_EQ(receipt.payments,
              (QList<ReceiptPayment>{{.methodLabel = QStringLiteral("Paid earlier"), .amountPiastres = 2'000},
                                     {.methodLabel = QStringLiteral("Card"), .amountPiastres = 8'830}}));
    EXPECT_EQ(build(order, items).payments, QList<ReceiptPayment>{}) << "no earlier row without partial payments";
}

// These tests need a container with a real database and session behind it, which the plain tests
// above do without. The empty class gives them a suite name of their own.
class ReceiptLookUpTest : public test::EmulatorTest {};

TEST_F(ReceiptLookUpTest, TableLabelsAndProductNamesFromTheLocalTables)
{
    Container& container = m_cloud->container();
    // The sign-in comes first because the product look-up below takes its tenant and branch from
    // the session.
    test::signInAtBranch(container, QStringLiteral("t1"), QStringLiteral("br1"));
    AppDatabase& db = container.read(appDatabaseProvider);
    // The table is stored under another tenant and branch than the signed-in one on purpose:
    // finding it proves that the table look-up filters by id only.
    const auto store = [](Sql& sql) {
        TableRow table;
        table.id = QStringLiteral("tb1");
        table.tenantId = QStringLiteral("t2");
        table.branchId = QStringLiteral("br9");
        table.label = QStringLiteral("T4");
        table.status = QStringLiteral("free");
        TablesDao(sql).upsert(table);
        ProductRow tea;
        tea.id = QStringLiteral("tea");
        tea.tenantId = QStringLiteral("t1");
        tea.branchId = QStringLiteral("br1");
        tea.nameAr = QStringLiteral("شاي");
        tea.nameEn = QStringLiteral("Tea");
        ProductsDao(sql).upsertMirror(tea);
        // A copy of the tea that differs in id and branch alone. It keeps the Arabic name, so
        // getting "latte" back further down shows that the row was filtered out by branch and not
        // that it had no name.
        ProductRow elsewhere = tea;
        elsewhere.id = QStringLiteral("latte");
        elsewhere.branchId = QStringLiteral("br2");
        ProductsDao(sql).upsertMirror(elsewhere);
    };
    // Waiting here makes sure that the rows are written before the first look-up reads them.
    test::await(db.run(store));

    EXPECT_EQ(test::await(resolveTableLabel(container.read(tablesRepositoryProvider), QStringLiteral("tb1"))),
              QStringLiteral("T4"))
        << "looked up by id alone";
    EXPECT_EQ(test::await(resolveTableLabel(container.read(tablesRepositoryProvider), QStringLiteral("nope"))),
              std::nullopt);
    // An empty id and an absent one both give no label, the same answer as for an id that is not
    // in the table, so callers have one case to handle.
    EXPECT_EQ(test::await(resolveTableLabel(container.read(tablesRepositoryProvider), QString())), std::nullopt);
    EXPECT_EQ(test::await(resolveTableLabel(container.read(tablesRepositoryProvider), std::nullopt)), std::nullopt);

    const std::vector<OrderItemRow> items = {item("tea", 1, 1), item("latte", 1, 1)};
    // Arabic is asked for, so the tea comes back by its Arabic name. The latte falls back to its
    // id, just as an unknown product does in mapProductNames.
    EXPECT_EQ(test::await(resolveReceiptProductNames(true, items, db, container.read(posSessionProvider))),
              (QHash<QString, QString>{{QStringLiteral("tea"), QStringLiteral("شاي")},
                                       {QStringLiteral("latte"), QStringLiteral("latte")}}))
        << "another branch's product is not this branch's catalogue";
}

}  // namespace
}  // namespace velbay
