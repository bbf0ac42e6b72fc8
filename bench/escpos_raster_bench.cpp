// An 80 mm Arabic receipt (48 characters, 576 dots) printed as one image: a full header, the invoice title,
// the boxed order number, 40 item lines (every fourth with a modifier line), totals with two tax lines, two
// payments with change and a customer block, built and converted to its complete GS v 0 job. Bound: 5 ms a
// receipt on one core. The split shows where the time goes (layout, drawing, dot conversion); the same
// receipt through the text builder (English) is beside it for scale.
//
//     build/release/bench/escpos_raster_bench
#include "features/printer/escpos_builder.h"
#include "features/printer/escpos_raster_builder.h"
#include "features/printer/raster_dots.h"
#include "support/verdict.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace velbay {
namespace {

// Builds one invented receipt per language and times how long the printer builders take to turn it
// into a job. The receipt and the builder are made before each loop, so the stage sums hold only
// the work repeated for every receipt. The image benchmark adds up three stages separately, each
// fed by the one before: column, image, job bytes. The text benchmark has a single stage and a
// single sum. Both divide by their own receipt count and report milliseconds through counters,
// apart from the time the benchmark library takes around the whole loop.
constexpr double kBoundMs = 5.0;

// Only the exact locale "ar" selects the Arabic texts; any other value gives the English ones,
// while the locale itself is passed on in the receipt. Amounts are the same in both languages, so
// the two benchmarks differ in text and builder, not in figures. The totals are set by hand, not
// summed from the lines; the payments do settle the total: 1,000,000 + 500,000 less 100,000 change
// is 1,400,000.
ReceiptContent fullReceipt(const QString& locale)
{
    const bool arabic = locale == QStringLiteral("ar");
    ReceiptContent receipt{
        .orderTypeLabel = arabic ? QStringLiteral("صالة") : QStringLiteral("Dine-in"),
        .cashierName = arabic ? QStringLiteral("عمر خالد") : QStringLiteral("Omar Khaled"),
        .printedAtLabel = QStringLiteral("2026/12/15 13:05"),
        .productsCount = 50,
        .showInvoiceTitle = true,
        .showTaxNumber = true,
        .showVatLine = true,
        .showCustomerBlock = true,
        .header = {.businessName = arabic ? QStringLiteral("مطعم فلباي") : QStringLiteral("Velbay Grill"),
                   .branchName = arabic ? QStringLiteral("فرع وسط البلد") : QStringLiteral("Downtown"),
                   .address = arabic ? QStringLiteral("12 شارع النيل، القاهرة") : QStringLiteral("12 Nile St, Cairo"),
                   .phone = QStringLiteral("0100 123 4567"),
                   .taxRegistrationNumber = QStringLiteral("123-456-789"),
                   .extraHeaderText = arabic ? QStringLiteral("أهلاً بكم") : QStringLiteral("Welcome")},
        .orderNumberLabel = QStringLiteral("#1042"),
        .dateLabel = QStringLiteral("2026/12/15 13:05"),
        .locale = locale,
        .totals = {.subtotalPiastres = 1'234'500,
                   .discountPiastres = 10'000,
                   .totalPiastres = 1'400'000,
                   .taxLines = {{arabic ? QStringLiteral("ضريبة القيمة المضافة 14%") : QStringLiteral("VAT 14%"),
                                 172'830},
                                {arabic ? QStringLiteral("رسوم المحليات 1%") : QStringLiteral("City fee 1%"), 12'345}}},
        .payments = {{arabic ? QStringLiteral("نقدي") : QStringLiteral("Cash"), 1'000'000, 0},
                     {arabic ? QStringLiteral("نقدي") : QStringLiteral("Cash"), 500'000, 100'000}},
        .customer = ReceiptCustomer{.name = arabic ? QStringLiteral("منى أحمد") : QStringLiteral("Mona Ahmed"),
                                    .phone = QStringLiteral("01001234567"),
                                    .address = arabic ? QStringLiteral("شارع التحرير") : QStringLiteral("Tahrir St"),
                                    .pointsEarned = 140,
                                    .pointsBalance = 1'200},
        .footer = arabic ? QStringLiteral("شكراً لزيارتكم") : QStringLiteral("Thank you!"),
    };
    // Both lists need at least four names, because the loop below picks them by i % 4.
    const QStringList names = arabic ? QStringList{QStringLiteral("برجر لحم مشوي"), QStringLiteral("بطاطس مقلية"),
                                                   QStringLiteral("شاي بالنعناع"), QStringLiteral("سلطة خضراء")}
                                     : QStringList{QStringLiteral("Grilled beef burger"), QStringLiteral("Fries"),
                                                   QStringLiteral("Mint tea"), QStringLiteral("Green salad")};
    for (int i = 0; i < 40; ++i) {
        const QString modifier =
            arabic ? QStringLiteral("بدون بصل، جبنة إضافية") : QStringLiteral("No onions, extra cheese");
        // For i = 5 this gives the second name, quantity 3, a line total of 5,750 and no modifier.
        // Modifiers fall on i = 0, 4, up to 36, ten lines in all, and so always under the first
        // name.
        receipt.lines.append(ReceiptLine{.name = names[i % 4],
                                         .quantity = 1 + i % 3,
                                         .lineTotalPiastres = 4'500 + 250 * i,
                                         .modifierSummary = i % 4 == 0 ? std::optional(modifier) : std::nullopt});
    }
    return receipt;
}

// Processor time of this program: on a busy machine the wall clock also counts the waits for a core.
double msSince(std::clock_t start)
{
    // Multiplying by 1000.0 first keeps the division in floating point: 2,500 ticks at 1,000,000 a
    // second give 2.5 ms, where whole-number division would give 0.
    return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void BM_ArabicReceiptAsImage(benchmark::State& state)
{
    const ReceiptContent receipt = fullReceipt(QStringLiteral("ar"));
    const EscPosRasterBuilder builder(48, 1.0);
    double layoutMs = 0;
    double drawingMs = 0;
    double dotsMs = 0;
    std::int64_t receipts = 0;
    qsizetype jobBytes = 0;
    int rows = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        const RasterColumn column = builder.receiptColumn(receipt, false);
        layoutMs += msSince(start);
        // The clock is read again before each stage, so no stage's time is counted in the next.
        start = std::clock();
        const QImage image = column.paint();
        drawingMs += msSince(start);
        start = std::clock();
        // A fresh job for each receipt, since the raster is appended: a job kept across iterations
        // would grow, and its size would no longer be that of one receipt.
        QByteArray job;
        appendRaster(job, image);
        dotsMs += msSince(start);
        benchmark::DoNotOptimize(job.data());
        // Size and height are overwritten, not summed; the same receipt is drawn every time, so
        // the last values stand for all.
        jobBytes = job.size();
        rows = image.height();
        ++receipts;
    }
    // With no iterations run, dividing by 1 reports zeros instead of dividing by zero.
    const double n = receipts > 0 ? static_cast<double>(receipts) : 1;
    state.counters["receipt_ms"] = (layoutMs + drawingMs + dotsMs) / n;
    state.counters["bound_ms"] = kBoundMs;
    bench::labelVerdict(state, "a receipt", (layoutMs + drawingMs + dotsMs) / n, kBoundMs, " ms");
    state.counters["layout_ms"] = layoutMs / n;
    state.counters["drawing_ms"] = drawingMs / n;
    state.counters["dots_ms"] = dotsMs / n;
    state.counters["rows"] = rows;
    state.counters["job_kB"] = static_cast<double>(jobBytes) / 1000;
}
BENCHMARK(BM_ArabicReceiptAsImage)->Unit(benchmark::kMillisecond);

void BM_EnglishReceiptAsText(benchmark::State& state)
{
    const ReceiptContent receipt = fullReceipt(QStringLiteral("en"));
    const EscPosBuilder builder(48, 1.0);
    double totalMs = 0;
    std::int64_t receipts = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        const QByteArray job = builder.build(receipt);
        benchmark::DoNotOptimize(job.data());
        // The sum is taken while the job still exists, so freeing it is not counted.
        totalMs += msSince(start);
        ++receipts;
    }
    state.counters["receipt_ms"] = receipts > 0 ? totalMs / static_cast<double>(receipts) : 0;
    // For scale beside the image; the text job is held to the image's bound too.
    bench::labelVerdict(state, "a receipt as text", receipts > 0 ? totalMs / static_cast<double>(receipts) : 0,
                        kBoundMs, " ms");
}
BENCHMARK(BM_EnglishReceiptAsText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velbay
