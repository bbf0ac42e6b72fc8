// The shift report and the cash-movements report as printed: their rows in order, the rows that come and
// go with refunds, tips, the reference and deliveries, the verdict line, method names on paper and on the
// screen, and the treasury and custody expenses read from their documents.
#include "features/shift/shift_report.h"
#include "support/utf8_text.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

// A fixed offset of two hours, which is Cairo's winter time, so the printed times do not depend on
// the machine's zone or its time zone data. It fits the December instants below; a summer date
// would need another offset.
const QTimeZone kCairoWinter(2 * 3600);
// 2026-12-15 09:05 and 18:30 in Cairo.
constexpr std::int64_t kOpenedMs = 1'797'318'300'000;
// 33'900'000 ms after the opening, that is 9 h 25 min. The reports get it as the current time and
// print it both as the closing time and in the subtitle.
constexpr std::int64_t kNowMs = 1'797'352'200'000;

using test::u;

ShiftReportRow r(const char* label, const char* value, bool bold = false)
{
    return ShiftReportRow{.label = u(label), .value = u(value), .bold = bold};
}

const ShiftReportRow kRule{.isRule = true};

// Only the language varies between the tests. The names are fixed, so the header and subtitle
// expectations can be written out in full.
ReportContext context(AppLanguage language = AppLanguage::English)
{
    return ReportContext{.businessName = u("Demo Grill"),
                         .branchName = u("Downtown"),
                         .cashierName = u("Demo Cashier"),
                         .language = language,
                         .nowMs = kNowMs,
                         .timeZone = kCairoWinter};
}

// Each entry sets up a naming case: cash has a name in both languages, while card's Arabic name is
// empty and must fall back to its plain name. The ids wallet_cash and bank_transfer, used in
// facts(), are left out on purpose to reach the path for methods that are not configured.
const QList<PaymentMethod> kMethods{
    {.id = u("cash"), .name = u("Cash drawer"), .nameAr = u("الدرج"), .cashLike = true, .channelIds = {}},
    {.id = u("card"), .name = u("Visa"), .nameAr = u(""), .cashLike = false, .channelIds = {}},
};

// Cash 800.00 (+ a wallet of 50.00), card 300.00 and an unconfigured bank transfer; 20.00 in, 5.00 out.
ShiftReportFacts facts()
{
    // The drawer should hold 10'000 opening + 80'000 + 5'000 cash + 2'000 in - 500 out = 96'500.
    // Against the 100'000 counted that leaves a surplus of 3'500, the 35.00 that several tests
    // expect. Changing a cash figure here moves those verdicts and the hard-coded 96'500 in the
    // verdict test.
    ShiftReportFacts facts;
    facts.summary.orderCount = 7;
    facts.summary.revenuePiastres = 120'000;
    facts.summary.cashByMethod = {{u("cash"), 80'000}, {u("wallet_cash"), 5'000}};
    // Card is listed before bank_transfer here, yet the report is expected to print bank_transfer
    // first: the method rows follow the order of the ids, not that of this list or of kMethods.
    facts.summary.nonCashByMethod = {{u("card"), 30'000}, {u("bank_transfer"), 10'000}};
    facts.summary.paidInPiastres = 2'000;
    facts.summary.expensesPiastres = 500;
    facts.openingCashPiastres = 10'000;
    facts.countedPiastres = 100'000;
    facts.openedAtUtcMs = kOpenedMs;
    return facts;
}

// Reduces a report to its labels, with a dash for each rule, so that a test can check which rows
// are present, their order and the number of rules without spelling out the amounts.
QStringList labels(const ShiftReportContent& report)
{
    QStringList found;
    for (const ShiftReportRow& row : report.rows) {
        found.append(row.isRule ? QStringLiteral("—") : row.label);
    }
    return found;
}

TEST(ShiftReport, EveryRowInOrderWithRefundsTipsReferenceAndDeliveries)
{
    ShiftReportFacts full = facts();
    // The refund changes the revenue block only: 120'000 + 5'000 prints as 1250.00 with 50.00
    // taken off below it. Expected cash stays at 965.00, the same as without a refund.
    full.summary.refundsPiastres = 5'000;
    full.tipsPiastres = 750;
    // The blanks around the reference must be gone in the printed row.
    full.visaRef = u("  V-17 ");
    // 30'000 + 20'000 gives the delivered total of 500.00. What remains is taken from the counted
    // cash, not the expected: 1000.00 - 500.00 = 500.00.
    full.deliveries = {{.amountPiastres = 30'000, .id = u("t1"), .kind = u("treasury"), .name = u("Main safe")},
                       {.amountPiastres = 20'000, .id = u("c1"), .kind = u("custody"), .name = u("Ali")}};
    const ShiftReportContent report = buildShiftReport(full, kMethods, context());

    const QList<ShiftReportRow> expected{
        r("Branch", "Downtown"),
        r("Cashier", "Demo Cashier"),
        r("Shift opened", "2026-12-15 09:05"),
        r("Shift closed", "2026-12-15 18:30"),
        kRule,
        r("Orders", "7"),
        r("Revenue", "1250.00 EGP"),  // before the refunds printed under it: the shift's revenue is 1200.00
        r("Refunds", "- 50.00 EGP"),
        kRule,
        r("Cash drawer", "800.00 EGP"),
        r("wallet_cash", "50.00 EGP"),
        r("Cash total (drawer)", "850.00 EGP", true),
        r("Opening cash", "100.00 EGP"),
        r("Cash in", "+ 20.00 EGP"),
        r("Expenses", "- 5.00 EGP"),
        r("Expected cash", "965.00 EGP", true),
        r("Counted cash", "1000.00 EGP", true),
        r("bank_transfer", "100.00 EGP"),  // not configured: printed as the id
        r("Visa", "300.00 EGP"),
        kRule,
        r("Tips", "7.50 EGP", true),
        r("Visa settlement #", "V-17"),
        kRule,
        r("Deliveries", "", true),
        r("Main safe", "300.00 EGP"),
        r("Ali", "200.00 EGP"),
        r("Delivered total", "500.00 EGP", true),
        r("Remaining in drawer", "500.00 EGP"),
    };
    EXPECT_EQ(report.rows, expected);
    EXPECT_EQ(report.header, (ReceiptHeader{.businessName = u("Demo Grill"), .branchName = u("Downtown")}));
    EXPECT_EQ(report.title, u("Shift report"));
    EXPECT_EQ(report.subtitle, u("Demo Cashier · 2026-12-15 18:30"));
    EXPECT_EQ(report.locale, u("en"));
    // The verdict is not among the rows; it travels in the report's total line, as a label and a
    // signed amount: 100'000 - 96'500 = + 35.00.
    EXPECT_EQ(report.totalLabel, u("Surplus (over)"));
    EXPECT_EQ(report.totalValue, u("+ 35.00 EGP"));
}

TEST(ShiftReport, OptionalRowsStayOutWhenThereIsNothingToSay)
{
    struct Case {
        const char* what;
        std::optional<Piastres> tips;
        const char* visaRef;
    };
    // Tips that are unknown and tips of zero are different values, but both must leave the row
    // out. Likewise a reference made only of blanks counts as none, just like an empty one.
    const Case cases[] = {
        {"tips not known yet", std::nullopt, ""},
        {"no tips", 0, "   "},
    };
    for (const Case& c : cases) {
        ShiftReportFacts quiet = facts();
        quiet.tipsPiastres = c.tips;
        quiet.visaRef = u(c.visaRef);
        const QStringList found = labels(buildShiftReport(quiet, kMethods, context()));
        // Two rules only: after the times and after the revenue.
        EXPECT_EQ(found.count(QStringLiteral("—")), 2) << c.what;
        // Leaving out a block must also leave out the rule that introduces it, which the count of
        // two above checks; these labels check the rows themselves.
        for (const char* absent : {"Refunds", "Tips", "Visa settlement #", "Deliveries", "Delivered total"}) {
            EXPECT_FALSE(found.contains(u(absent))) << c.what << ": " << absent;
        }
        EXPECT_EQ(found.last(), u("Visa")) << c.what;  // the last non-cash method ends the report's rows
    }
}

TEST(ShiftReport, TheVerdictLineAtAShortageABalanceAndASurplus)
{
    // The expected cash of facts(), worked out by hand rather than read from the report, so that a
    // wrong formula in the report shows up here.
    const Piastres expected = 96'500;
    // The cases step just off the balance on both sides, so there is no tolerance: 20 piastres
    // under is already a shortage and 10 over a surplus. An exact balance still prints a plus
    // sign, and a count of zero is a real count, short by the whole 965.00.
    const struct {
        Piastres counted;
        const char* label;
        const char* value;
    } cases[] = {
        {expected - 20, "Shortage", "- 0.20 EGP"},
        {expected, "Balanced", "+ 0.00 EGP"},
        {expected + 10, "Surplus (over)", "+ 0.10 EGP"},
        {0, "Shortage", "- 965.00 EGP"},
    };
    for (const auto& c : cases) {
        ShiftReportFacts counted = facts();
        counted.countedPiastres = c.counted;
        const ShiftReportContent report = buildShiftReport(counted, kMethods, context());
        EXPECT_EQ(report.totalLabel, u(c.label)) << c.counted;
        EXPECT_EQ(report.totalValue, u(c.value)) << c.counted;
    }
}

TEST(ShiftReport, InArabicTheTextsNamesAndMoneyFollowTheScreensLanguage)
{
    ShiftReportFacts plain = facts();
    // The two cash methods of facts() become one with the same sum, 85'000, so the expected cash
    // and the surplus of 35.00 stay as they were while only the language changes.
    plain.summary.cashByMethod = {{u("cash"), 85'000}};
    plain.summary.nonCashByMethod = {{u("card"), 30'000}};
    const ShiftReportContent withNames = buildShiftReport(plain, kMethods, context(AppLanguage::Arabic));
    EXPECT_EQ(withNames.locale, u("ar"));
    EXPECT_EQ(withNames.title, u("تقرير الوردية"));
    EXPECT_EQ(withNames.totalLabel, u("زيادة"));
    EXPECT_EQ(withNames.totalValue, u("+ 35.00 ج.م"));
    EXPECT_TRUE(withNames.rows.contains(r("الدرج", "850.00 ج.م")));  // the Arabic name
    EXPECT_TRUE(withNames.rows.contains(r("Visa", "300.00 ج.م")));   // no Arabic name: the name
    EXPECT_TRUE(withNames.rows.contains(r("الكاش المتوقع", "965.00 ج.م", true)));

    // Without configured methods the cash method still has its word.
    const ShiftReportContent bare = buildShiftReport(plain, {}, context(AppLanguage::Arabic));
    EXPECT_TRUE(bare.rows.contains(r("نقدي", "850.00 ج.م")));
    // Only cash has a word of its own; any other method without a configuration prints its id, in
    // Arabic too.
    EXPECT_TRUE(bare.rows.contains(r("card", "300.00 ج.م")));
}

// A configured name is used alike on paper and on the screen. The two part ways for an id that is
// not configured: paper keeps it as it is, the screen makes it readable whatever the language. It
// splits at underscores, drops empty parts and raises each first letter, leaving the rest alone,
// so "_a__bC_" gives "a" and "bC", then "A BC".
TEST(ShiftReport, MethodNamesOnPaperAndOnTheScreen)
{
    const struct {
        const char* id;
        AppLanguage language;
        const char* printed;
        const char* shown;
    } cases[] = {
        {"card", AppLanguage::English, "Visa", "Visa"},
        {"cash", AppLanguage::English, "Cash drawer", "Cash drawer"},
        {"cash", AppLanguage::Arabic, "الدرج", "الدرج"},
        {"bank_transfer", AppLanguage::English, "bank_transfer", "Bank Transfer"},
        {"mobile_wallet", AppLanguage::Arabic, "mobile_wallet", "Mobile Wallet"},
        {"_a__bC_", AppLanguage::English, "_a__bC_", "A BC"},
        {"instapay", AppLanguage::English, "instapay", "Instapay"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printedMethodName(u(c.id), kMethods, c.language), u(c.printed)) << c.id;
        EXPECT_EQ(shownMethodName(u(c.id), kMethods, c.language), u(c.shown)) << c.id;
    }
    // With no methods configured, cash is shown by the word of the language instead of one made
    // from its id.
    EXPECT_EQ(shownMethodName(u("cash"), {}, AppLanguage::English), u("Cash"));
    EXPECT_EQ(shownMethodName(u("cash"), {}, AppLanguage::Arabic), u("نقدي"));
}

TEST(ShiftReport, DeliveryAmountsAsTyped)
{
    // The amount is rounded to whole piastres before it is judged, so 0.005 passes as 1 while
    // 0.004 becomes 0 and is refused with zero and negative amounts. The last two rows fix the
    // upper bound: 999'999'999'999'999 piastres is accepted, one piastre more is not. Text such as
    // "inf" and "nan", which number parsers may accept, gives no amount.
    const std::pair<const char*, std::optional<Piastres>> cases[] = {
        {" 12.5 ", 1'250},
        {"300", 30'000},
        {"0.005", 1},  // half a piastre rounds up to one
        {"0.004", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"9999999999999.99", 999'999'999'999'999},
        {"10000000000000", std::nullopt},
    };
    for (const auto& [typed, piastres] : cases) {
        EXPECT_EQ(deliveryAmountFromText(u(typed)), piastres) << typed;
    }
}

// Leaves the ids and the shift unset, as the report is built from type, amount, time, note and
// category. A missing note and a blank one stay distinct here, so both can be tested.
CashMovementRow movement(const QString& type, Piastres amount, std::int64_t at, std::optional<QString> note = {},
                         std::optional<QString> categoryId = {})
{
    CashMovementRow row;
    row.type = type;
    row.amountPiastres = amount;
    row.createdAtUtcMs = at;
    row.note = std::move(note);
    row.categoryId = std::move(categoryId);
    return row;
}

constexpr std::int64_t kMinute = 60'000;
// The ids cat_gone and cat_unknown used below are missing here on purpose, to exercise expenses
// whose category cannot be named.
const QMap<QString, QString> kCategories{{u("cat_fuel"), u("Fuel")}, {u("cat_ice"), u("Ice")}};

TEST(ShiftReport, CashMovementsReportSectionsRowsAndTotal)
{
    // Listed out of time order, so the report has to sort within each section: the expenses at
    // 09:35, 09:25, 09:45 and 09:55 must print from 09:25 on. The row of type "other" belongs to
    // no section, and its 99.99 must not reach any total.
    const std::vector<CashMovementRow> movements{
        movement(CashMovementType::expense, 3'000, kOpenedMs + 30 * kMinute, u(" for the van "), u("cat_fuel")),
        movement(CashMovementType::paidIn, 10'000, kOpenedMs),  // 09:05, no note
        movement(CashMovementType::expense, 1'500, kOpenedMs + 20 * kMinute, u("bread"), u("cat_gone")),
        movement(CashMovementType::expense, 500, kOpenedMs + 40 * kMinute, u("  "), u("cat_ice")),
        movement(CashMovementType::expense, 200, kOpenedMs + 50 * kMinute),
        movement(CashMovementType::paidIn, 2'500, kOpenedMs + 10 * kMinute, u("  float top-up ")),
        movement(u("other"), 9'999, kOpenedMs),
    };
    const QList<TreasuryExpense> treasury{
        {.amount = 4'000, .at = kOpenedMs + 5 * kMinute, .label = u("Gas"), .source = u("Main safe")}};
    const auto report = buildCashMovementsReport(movements, kCategories, treasury, context());
    ASSERT_TRUE(report);

    // An expense takes its category's name, with the note on an indented row beneath; without a
    // known category the note moves up to be the label, and with neither the general word is used.
    // The drawer total is 3'000 + 1'500 + 500 + 200 = 5'200, and with the treasury's 4'000 the
    // closing line comes to 92.00.
    const QList<ShiftReportRow> expected{
        r("Cash in", "", true),
        r("09:05  Cash in", "+ 100.00 EGP"),
        r("09:15  float top-up", "+ 25.00 EGP"),
        r("Total cash in", "+ 125.00 EGP", true),
        kRule,
        r("Drawer expenses", "", true),
        r("09:25  bread", "15.00 EGP"),  // its category is unknown: the note
        r("09:35  Fuel", "30.00 EGP"),
        r("    for the van", ""),
        r("09:45  Ice", "5.00 EGP"),  // a blank note adds no row
        r("09:55  Expense", "2.00 EGP"),
        r("Total drawer expenses", "52.00 EGP", true),
        kRule,
        r("Treasury / custody", "", true),
        r("09:10  Gas · Main safe", "40.00 EGP"),
        r("Total treasury/custody", "40.00 EGP", true),
    };
    EXPECT_EQ(report->rows, expected);
    EXPECT_EQ(report->title, u("Cash movements"));
    EXPECT_EQ(report->subtitle, u("Demo Cashier · 2026-12-15 18:30"));
    EXPECT_EQ(report->totalLabel, u("Total expenses"));
    EXPECT_EQ(report->totalValue, u("92.00 EGP"));  // cash in is not an expense
}

TEST(ShiftReport, CashMovementsReportWithSomeSectionsOrNone)
{
    // No report at all, rather than an empty one, when no movement fits a section; a movement of
    // an unknown type alone does not make one.
    EXPECT_FALSE(buildCashMovementsReport({}, kCategories, {}, context()));
    EXPECT_FALSE(buildCashMovementsReport({movement(u("other"), 100, 0)}, kCategories, {}, context()));

    // Only treasury expenses: the section comes first, with no rule before it.
    const auto onlyTreasury = buildCashMovementsReport(
        {}, {}, {{.amount = 700, .at = kOpenedMs, .label = u("Expense"), .source = u("Treasury")}},
        context(AppLanguage::Arabic));
    ASSERT_TRUE(onlyTreasury);
    // The label and source of a treasury expense are printed as handed in, even in an Arabic
    // report: treasuryExpensesFrom() has already chosen their language.
    EXPECT_EQ(labels(*onlyTreasury),
              (QStringList{u("مصروفات الخزائن/العُهد"), u("09:05  Expense · Treasury"), u("إجمالي الخزائن/العُهد")}));
    EXPECT_EQ(onlyTreasury->totalValue, u("7.00 ج.م"));

    // 100.00 in and 30.00 out: the total is 30.00.
    const auto inAndOut = buildCashMovementsReport(
        {movement(CashMovementType::paidIn, 10'000, kOpenedMs), movement(CashMovementType::expense, 3'000, kOpenedMs)},
        {}, {}, context());
    ASSERT_TRUE(inAndOut);
    EXPECT_EQ(inAndOut->totalValue, u("30.00 EGP"));
    // One rule for two sections: it separates them and does not follow the last.
    EXPECT_EQ(labels(*inAndOut).count(QStringLiteral("—")), 1);
}

cloud::DocumentSnapshot expense(const char* id, cloud::Map data)
{
    return {.path = cloud::DocumentPath::parse(u("tenants/demo/expenses/") + u(id)),
            .exists = true,
            .data = data,
            .updateTime = {}};
}

// Checks how loosely shaped documents become expenses: which fields win, what replaces a missing
// or mistyped one, which documents are skipped and where reading stops.
TEST(ShiftReport, TreasuryExpensesFromTheirDocuments)
{
    using cloud::Value;
    // Names are looked up by id alone: e5 says its source is a treasury but has the id c1, and
    // still gets "Ali". The kind only chooses the word used when the id is not found.
    const QMap<QString, QString> sources{{u("t1"), u("Main safe")}, {u("c1"), u("Ali")}};
    const QList<cloud::DocumentSnapshot> documents{
        expense("e1", {{u("sourceKind"), Value("treasury")},
                       {u("sourceId"), Value("t1")},
                       {u("categoryId"), Value("cat_ice")},
                       {u("customName"), Value("ignored")},
                       {u("at"), Value(kOpenedMs + 3 * kMinute)},
                       {u("amountPiastres"), Value(1'000)}}),
        expense("e2", {{u("sourceKind"), Value("custody")},
                       {u("sourceId"), Value("gone")},
                       {u("categoryId"), Value("cat_unknown")},
                       {u("customName"), Value("  Cleaning ")},
                       {u("at"), Value(double(kOpenedMs + kMinute) + 0.9)},
                       {u("amountPiastres"), Value(250.7)}}),
        expense("e3", {{u("sourceKind"), Value("drawer")}, {u("at"), Value(0)}, {u("amountPiastres"), Value(5)}}),
        expense("e4", {{u("sourceKind"), Value("treasury")},
                       {u("sourceId"), Value("nowhere")},
                       {u("customName"), Value("   ")}}),  // no time, no amount: 0 and 0
        expense("e5", {{u("sourceKind"), Value("treasury")},
                       {u("sourceId"), Value("c1")},
                       {u("categoryId"), Value(7)},
                       {u("at"), Value(kOpenedMs + 2 * kMinute)},
                       {u("amountPiastres"), Value(300)}}),
    };
    // Sorted by time, so e4, whose missing time counts as 0, comes first. The drawer expense e3 is
    // left out. In e2 the fractions are cut off, not rounded: 250.7 gives 250. In e5 the category
    // is a number, not text, and counts as absent, hence "Expense".
    const QList<TreasuryExpense> expected{
        {.amount = 0, .at = 0, .label = u("Expense"), .source = u("Treasury")},
        {.amount = 250, .at = kOpenedMs + kMinute, .label = u("Cleaning"), .source = u("Custody")},
        {.amount = 300, .at = kOpenedMs + 2 * kMinute, .label = u("Expense"), .source = u("Ali")},
        {.amount = 1'000, .at = kOpenedMs + 3 * kMinute, .label = u("Ice"), .source = u("Main safe")},
    };
    EXPECT_EQ(treasuryExpensesFrom(documents, sources, kCategories, AppLanguage::English), expected);

    // A time that is not a number ends the reading: what came before stays, in the order read.
    const QList<cloud::DocumentSnapshot> broken{
        documents[0], documents[1], expense("e6", {{u("sourceKind"), Value("custody")}, {u("at"), Value("yesterday")}}),
        documents[4]};
    // The document after the bad time, e5, would be valid on its own but is never reached.
    const QList<TreasuryExpense> readBefore = treasuryExpensesFrom(broken, sources, kCategories, AppLanguage::Arabic);
    ASSERT_EQ(readBefore.size(), 2);
    // Ice, at three minutes past the opening, stays ahead of the expense at one minute: the sort
    // by time does not happen when reading breaks off.
    EXPECT_EQ(readBefore[0].label, u("Ice"));
    EXPECT_EQ(readBefore[1].source, u("عهدة"));
}

}  // namespace
}  // namespace velbay
