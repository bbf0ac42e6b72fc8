// Documents drawn as one image: the dots and their framing, the layout rules (columns, clamps, the logo), the
// logo loader's failures, and pixel checks of Arabic shaping and direction on the dots read back from the
// job by our decoder and by npos. Golden images of the five kinds of document close the file.
#include "core/cloud/cloud_await.h"
#include "features/printer/escpos_builder.h"
#include "features/printer/escpos_raster_builder.h"
#include "features/printer/printer_network.h"
#include "features/printer/raster_dots.h"
#include "features/shift/shift_report.h"
#include "support/escpos_check.h"
#include "support/http_stub.h"
#include "support/printed_dots.h"
#include "support/utf8_text.h"
#include "test-printer/escpos_decoder.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QNetworkAccessManager>
#include <QPainter>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using namespace std::chrono_literals;
using Kind = RasterColumn::Placement::Kind;
using test::inkBox;
using test::isBlack;
using test::printedDots;

using test::u;

// Sizes and shapes are checked against the pinned typeface; elsewhere Qt's fallback draws other glyphs.
bool pinnedFontsInstalled()
{
    // Both families are needed, one for the Latin glyphs and one for the Arabic ones. Tests that
    // measure ink skip themselves when this is false, because their tolerances hold for these
    // shapes alone.
    return QFontDatabase::hasFamily(QStringLiteral("Noto Sans")) &&
           QFontDatabase::hasFamily(QStringLiteral("Noto Sans Arabic UI"));
}

// Encodes in memory. The buffer writes through the pointer into png, and the format is named
// because a buffer has no file suffix to tell it from.
QByteArray pngBytes(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The logo travels inside the address itself, so tests that use it need neither a server nor a
// network manager.
QString pngDataAddress(const QImage& image)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes(image).toBase64());
}

// ARGB32 keeps an alpha channel, so a caller can put half-transparent pixels into the image
// afterwards.
QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// appendRaster adds to what the array already holds. Starting from an empty one leaves the raster
// commands alone, without the reset, alignment and cut of a whole job.
QByteArray rasterOf(const QImage& image)
{
    QByteArray out;
    appendRaster(out, image);
    return out;
}

// The step from 384 to 576 dots lies between 47 and 48 characters, so both neighbours are in the
// table. A report with nothing but a locale is enough, since it still prints as one image.
TEST(EscPosRasterTest, TheDotsPerLineFollowThePaperAndTheHeaderIsLittleEndian)
{
    const struct {
        int paperWidthChars;
        int dots;
    } cases[] = {{32, 384}, {42, 384}, {47, 384}, {48, 576}, {64, 576}};
    for (const auto& c : cases) {
        const QByteArray job = EscPosRasterBuilder(c.paperWidthChars, 1.0).buildShiftReport({.locale = u("en")});
        const testprinter::EscPosDecoding decoding = testprinter::decodeEscPos(job);
        ASSERT_FALSE(decoding.error) << c.paperWidthChars;
        EXPECT_EQ(decoding.commandNames(), (QStringList{"ESC @", "ESC a", "GS v0", "GS V"})) << c.paperWidthChars;
        const QImage dots = decoding.rasterImage();
        EXPECT_EQ(dots.width(), c.dots) << c.paperWidthChars;
        // The third command is the raster. Its arguments are the mode, the bytes a row and the
        // rows, the last two with the low byte first. 384 dots are 48 bytes (30 hex) and 576 dots
        // are 72 (48 hex), so the high byte of the width is 00 for both papers.
        const QByteArray args = decoding.items[2].args;
        EXPECT_EQ(args.toHex(), QByteArray("00") + QByteArray(1, char(c.dots / 8)).toHex() + "00" +
                                    QByteArray(1, char(dots.height() % 256)).toHex() +
                                    QByteArray(1, char(dots.height() / 256)).toHex());
    }

    // 600 dots are 75 bytes a row, 4b 00. 300 rows are 1 x 256 + 44, so 2c comes before 01.
    EXPECT_EQ(rasterOf(filled({600, 300}, Qt::white)).left(8).toHex(' '), "1d 76 30 00 4b 00 2c 01");
    // 2,100 dots do not divide by 8: 262.5 bytes round up to 263. This width also fills the high
    // byte, which the real paper widths leave at 0.
    EXPECT_EQ(rasterOf(filled({2100, 1}, Qt::white)).left(8).toHex(' '), "1d 76 30 00 07 01 01 00")
        << "263 bytes a row: 07 01";
}

// Both limits are strict, so the table holds the value on the limit and its neighbour. Luminance
// weighs the channels 299, 587 and 114 in 1,000: pure red gives 0.299 x 255, about 76, and is
// black, while pure green gives about 150 and is white.
TEST(EscPosRasterTest, ADotIsBlackOnlyAboveTheAlphaAndBelowTheLuminanceThresholds)
{
    const struct {
        QRgb pixel;
        bool black;
        const char* why;
    } cases[] = {
        {qRgba(0, 0, 0, 255), true, "opaque black"},
        {qRgba(0, 0, 0, 129), true, "alpha 129"},
        {qRgba(0, 0, 0, 128), false, "alpha exactly 128 is white"},
        {qRgba(0, 0, 0, 0), false, "transparent"},
        {qRgba(128, 128, 128, 255), false, "luminance exactly 128 is white"},
        {qRgba(127, 127, 127, 255), true, "luminance 127"},
        {qRgba(255, 0, 0, 255), true, "red: 76"},
        {qRgba(0, 255, 0, 255), false, "green: 150"},
        {qRgba(0, 0, 255, 255), true, "blue: 29"},
        {qRgba(255, 255, 255, 255), false, "white"},
    };
    for (const auto& c : cases) {
        // Ten pixels a row: the second byte holds two dots and six bits of nothing.
        QImage image = filled({10, 2}, Qt::white);
        // The leftmost dot is the highest bit of its byte, so x = 0 in the first row is 80 hex in
        // byte 0.
        image.setPixel(0, 0, c.pixel);
        // x = 9 is the second dot of the second byte, 40 hex. Being in the last row, it also shows
        // that rows follow one another without padding beyond the byte.
        image.setPixel(9, 1, c.pixel);
        // The lengths are given because the bytes contain zeros, at which a plain literal would
        // end. The header says 2 bytes a row and 2 rows, so four bytes of dots follow.
        const QByteArray expected = QByteArray("\x1dv0\x00\x02\x00\x02\x00", 8) +
                                    (c.black ? QByteArray("\x80\x00\x00\x40", 4) : QByteArray(4, '\0'));
        EXPECT_EQ(rasterOf(image).toHex(' '), expected.toHex(' ')) << c.why;
    }

    // The same dots from any pixel format, premultiplied alpha included.
    QImage mixed = filled({16, 3}, Qt::white);
    // Alpha 200 passes the limit of 128, so this pixel prints black. The one with alpha 100 below
    // stays white although its colour is black too.
    mixed.setPixel(3, 0, qRgba(0, 0, 0, 200));
    mixed.setPixel(15, 2, qRgba(10, 10, 10, 255));
    mixed.setPixel(8, 1, qRgba(0, 0, 0, 100));
    // The ARGB32 picture is the yardstick: the other formats must give the same bytes, header
    // included.
    const QByteArray reference = rasterOf(mixed);
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888,
                                        QImage::Format_RGBA64, QImage::Format_Grayscale8}) {
        if (format == QImage::Format_Grayscale8) {
            continue;  // drops alpha: not the same picture
        }
        EXPECT_EQ(rasterOf(mixed.convertToFormat(format)), reference) << format;
    }
    EXPECT_EQ(rasterOf(QImage()), QByteArray()) << "no image, no command";
}

// Common 80 mm printers take at most 2,303 rows in one GS v 0 command: a taller image goes in bands of that
// height, one under the other, and the bands print the same dots as the image.
TEST(EscPosRasterTest, AnImageTallerThan2303RowsGoesInBandsOfTheSameDots)
{
    // Written out here instead of taken from the builder, so that a change of the band height
    // there fails this test.
    constexpr int kBand = 2'303;
    QImage tall = filled({8, 2 * kBand + 10}, Qt::white);
    // The marked rows are the first and last of each band. A row lost, doubled or swapped at a
    // seam would move one of these dots, and y % 8 spreads them over several columns.
    for (const int y : {0, kBand - 1, kBand, 2 * kBand - 1, 2 * kBand, 2 * kBand + 9}) {
        tall.setPixel(y % 8, y, qRgb(0, 0, 0));
    }
    const QByteArray job = rasterOf(tall);
    // Eight dots are one byte a row, so the job is three headers of 8 bytes and 2 x 2,303 + 10 =
    // 4,616 bytes of dots, 4,640 in all.
    ASSERT_EQ(job.size(), 3 * 8 + 2 * kBand + 10);
    // 2,303 is 8 x 256 + 255, so the height reads ff 08.
    EXPECT_EQ(job.left(8).toHex(' '), "1d 76 30 00 01 00 ff 08");
    // A band takes 8 + 2,303 bytes, so the second header starts at byte 2,311 and the third at
    // 4,622. The third announces the 10 rows that are left.
    EXPECT_EQ(job.mid(8 + kBand, 8).toHex(' '), "1d 76 30 00 01 00 ff 08");
    EXPECT_EQ(job.mid(2 * (8 + kBand), 8).toHex(' '), "1d 76 30 00 01 00 0a 00");
    EXPECT_EQ(testprinter::decodeEscPos(job).commandNames(), (QStringList{"GS v0", "GS v0", "GS v0"}));
    const QImage dots = printedDots(job);
    // The size is asserted first, because the loop below reads both images at the same
    // coordinates.
    ASSERT_EQ(dots.size(), tall.size());
    for (int y = 0; y < tall.height(); ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(isBlack(dots, x, y), qGray(tall.pixel(x, y)) < 128) << x << ", " << y;
        }
    }
    // The limit itself still fits: an image of exactly one band must not be followed by an empty
    // second one.
    EXPECT_EQ(rasterOf(filled({8, kBand}, Qt::white)).count("\x1dv0"), 1) << "exactly 2,303 rows: one command";
}

// A receipt with its optional blocks switched on: title, tax number, tax rows and customer. The
// lines add up to the subtotal, 24,000 + 5 + 4,500 = 28,505, and the change is 40,000 - 31,355 =
// 8,645. taxPiastres differs from the tax lines on purpose of contrast: where there are tax lines,
// it is not printed.
ReceiptContent arabicReceipt()
{
    return ReceiptContent{
        .voidedItemLabels = {u("1 x شاي بالنعناع")},
        .orderTypeLabel = u("تيكاواي"),
        .cashierName = u("عمر"),
        .printedAtLabel = u("طُبع في 2026/12/15 13:05"),
        .productsCount = 4,
        .showInvoiceTitle = true,
        .showTaxNumber = true,
        .showVatLine = true,
        .showCustomerBlock = true,
        .header = {.businessName = u("مطعم فلباي"),
                   .branchName = u("فرع وسط البلد"),
                   .address = u("12 شارع النيل، القاهرة"),
                   .phone = u("0100 123 4567"),
                   .taxRegistrationNumber = u("123-456-789")},
        .orderNumberLabel = u("#42"),
        .dateLabel = u("2026/12/15 13:05"),
        .locale = u("ar"),
        .lines = {{.name = u("برجر لحم"), .quantity = 2, .lineTotalPiastres = 24000, .modifierSummary = u("بدون بصل")},
                  {.name = u("محمد"), .quantity = 1, .lineTotalPiastres = 5},
                  {.name = u("بطاطس مقلية كبيرة بالجبنة والهالبينو"), .quantity = 1, .lineTotalPiastres = 4500}},
        .totals = {.subtotalPiastres = 28505,
                   .discountPiastres = 1000,
                   .taxPiastres = 999,
                   .totalPiastres = 31355,
                   .taxLines = {{u("ضريبة القيمة المضافة 14%"), 3850}, {u("رسوم المحليات 1%"), 275}}},
        .payments = {{.methodLabel = u("نقدي"), .amountPiastres = 40000, .changePiastres = 8645}},
        .customer = ReceiptCustomer{.name = u("منى أحمد"),
                                    .phone = u("01001234567"),
                                    .address = u("شارع التحرير"),
                                    .pointsEarned = 31,
                                    .pointsBalance = 120},
        .footer = u("شكراً لزيارتكم"),
    };
}

// The smaller receipt has a single tax amount and no tax lines: 14 % of 28,500 is 3,990, which
// makes the total 32,490. logoInvert has no effect until a caller sets logoUrl, and then the logo
// prints with its colours swapped.
ReceiptContent rasterEnglishReceipt()
{
    ReceiptContent receipt{
        .orderTypeLabel = u("Takeaway"),
        .cashierName = u("Omar"),
        .showVatLine = true,
        .logoInvert = true,
        .header = {.businessName = u("Velbay Grill"), .branchName = u("Downtown"), .phone = u("0100 123 4567")},
        .orderNumberLabel = u("#43"),
        .dateLabel = u("2026-12-15 13:07"),
        .locale = u("en"),
        .lines =
            {{.name = u("Beef burger"), .quantity = 2, .lineTotalPiastres = 24000, .modifierSummary = u("No onions")},
             {.name = u("Fries"), .quantity = 1, .lineTotalPiastres = 4500}},
        .totals = {.subtotalPiastres = 28500, .taxPiastres = 3990, .totalPiastres = 32490},
        .payments = {{.methodLabel = u("Card"), .amountPiastres = 32490}},
        .footer = u("Thank you!"),
    };
    return receipt;
}

// Gives the same order in either language, so tests can compare layouts. A locale other than "ar"
// gets the English texts but is still passed on as it is.
KitchenTicketContent rasterKitchenTicket(const char* locale)
{
    // QByteArray compares the characters. Comparing the two char pointers would compare addresses.
    const bool arabic = QByteArray(locale) == "ar";
    return KitchenTicketContent{
        .stationName = arabic ? u("المشويات") : u("Grill"),
        .orderLabel = u("#42"),
        .timeLabel = u("13:05"),
        .lines = {{.name = arabic ? u("برجر لحم") : u("Beef burger"),
                   .quantity = 2,
                   .modifiers = arabic ? u("بدون بصل") : u("No onions"),
                   .notes = arabic ? u("استواء كامل") : u("Well done")},
                  {.name = arabic ? u("بطاطس") : u("Fries"), .quantity = 1}},
        .cashierName = arabic ? u("عمر") : u("Omar"),
        .orderType = u("dine_in"),
        .tableLabel = u("5"),
        .locale = u(locale),
    };
}

// The figures fit together: 500.00 opening cash and 3,250.00 cash sales make the expected
// 3,750.00, card sales left out, and 3,740.00 counted is 10.00 short. The rule row has no texts of
// its own.
ShiftReportContent arabicShiftReport()
{
    return ShiftReportContent{
        .header = {.businessName = u("مطعم فلباي"), .branchName = u("فرع وسط البلد")},
        .title = u("تقرير الوردية"),
        .subtitle = u("عمر · 2026/12/15"),
        .locale = u("ar"),
        .rows = {{u("النقدية الافتتاحية"), u("500.00 ج.م")},
                 {u("مبيعات نقدية"), u("3,250.00 ج.م")},
                 {u("مبيعات البطاقات"), u("1,100.00 ج.م")},
                 {.isRule = true},
                 {u("النقدية المتوقعة"), u("3,750.00 ج.م"), true},
                 {u("النقدية المعدودة"), u("3,740.00 ج.م")}},
        .totalLabel = u("العجز"),
        .totalValue = u("- 10.00 ج.م"),
    };
}

TEST(EscPosRasterTest, ReceiptFramingAndTheDrawer)
{
    ReceiptContent receipt = rasterEnglishReceipt();
    receipt.openCashDrawer = true;
    const EscPosRasterBuilder builder(48, 1.0);
    // receiptJob takes a logo that is already loaded. The empty image means none, so the job is
    // built without waiting.
    EXPECT_EQ(testprinter::decodeEscPos(builder.receiptJob(receipt, {})).commandNames(),
              (QStringList{"ESC @", "ESC p", "ESC a", "GS v0", "GS V"}));
    // Reset, drawer pulse and centring are 2 + 5 + 3 = 10 bytes, with the pulse ahead of the
    // image. The literal is split before "a" because that letter is a hex digit and would be read
    // as part of the escape 1b.
    EXPECT_TRUE(builder.receiptJob(receipt, {})
                    .startsWith(QByteArray("\x1b@\x1bp\x00\x32\xfa\x1b"
                                           "a\x01",
                                           10)));
    receipt.openCashDrawer = false;
    const QByteArray job = builder.receiptJob(receipt, {});
    EXPECT_EQ(testprinter::decodeEscPos(job).commandNames(), (QStringList{"ESC @", "ESC a", "GS v0", "GS V"}));
    // Three line feeds and then the cut. The feeds are not among the command names, so only the
    // bytes show that they are there and come before the cut.
    EXPECT_TRUE(job.endsWith(QByteArray("\n\n\n\x1dVB\x00", 7)));
    // A kitchen ticket has the frame of a receipt without the pulse.
    EXPECT_EQ(testprinter::decodeEscPos(builder.buildKitchen(rasterKitchenTicket("ar"))).commandNames(),
              (QStringList{"ESC @", "ESC a", "GS v0", "GS V"}));
}

// Reduces a layout to the order of its elements. Tests on that order need no particular font, as
// sizes and positions are left out.
QList<Kind> kindsOf(const RasterColumn& column)
{
    QList<Kind> kinds;
    for (const RasterColumn::Placement& placement : column.placements()) {
        kinds.append(placement.kind);
    }
    return kinds;
}

// The expected layouts are put together from named pieces, so each case shows just what it adds to
// or takes from the bare receipt. The comparison is exact: an extra space or rule fails as much as
// a missing row.
TEST(EscPosRasterTest, TheReceiptLeavesOutWhatItHasNot)
{
    // The date is three spaces, not an empty text, so this also shows that a blank label counts as
    // absent.
    const ReceiptContent bare{.header = {.businessName = u("Velbay")}, .dateLabel = u("   "), .locale = u("en")};
    const QList<Kind> head{Kind::Single, Kind::Space, Kind::Rule};
    const QList<Kind> columnHeads{Kind::Rule, Kind::ThreeColumns, Kind::Rule};
    const QList<Kind> subtotal{Kind::Rule, Kind::TwoColumns};
    const QList<Kind> total{Kind::Rule, Kind::TwoColumns, Kind::Space};
    const QList<Kind> row{Kind::TwoColumns};

    ReceiptContent numbered = bare;
    numbered.orderNumberLabel = u("#7");
    ReceiptContent twoTaxes = bare;
    twoTaxes.showVatLine = true;
    // 500 equals the sum of the two tax lines. Printed as well, it would add a third row, which
    // the exact comparison would catch.
    twoTaxes.totals.taxPiastres = 500;
    twoTaxes.totals.taxLines = {{u("VAT"), 300}, {u("City"), 200}};
    ReceiptContent noTaxAtAll = twoTaxes;
    // Both sources of tax must be empty here: a receipt can carry a tax amount without any tax
    // lines.
    noTaxAtAll.totals.taxLines.clear();
    noTaxAtAll.totals.taxPiastres = 0;
    ReceiptContent hiddenTax = twoTaxes;
    hiddenTax.showVatLine = false;
    ReceiptContent dated = bare;
    dated.dateLabel = u("2026-12-15");
    ReceiptContent hiddenCustomer = bare;
    hiddenCustomer.customer = ReceiptCustomer{.name = u("Mona")};

    const struct {
        const char* name;
        // The cases hold references, so the receipts above must be declared before the table and
        // live as long as it does.
        const ReceiptContent& receipt;
        QList<Kind> kinds;
    } cases[] = {
        {"bare: no box, no date row for a blank date", bare, head + columnHeads + subtotal + total},
        {"order number: boxed with its spaces", numbered,
         QList<Kind>{Kind::Single, Kind::Space, Kind::Boxed, Kind::Space} + head.mid(1) + columnHeads + subtotal +
             total},
        {"two tax lines, taxPiastres ignored", twoTaxes, head + columnHeads + subtotal + row + row + total},
        {"no tax lines and no tax", noTaxAtAll, head + columnHeads + subtotal + total},
        {"tax rows hidden", hiddenTax, head + columnHeads + subtotal + total},
        {"a date row", dated, head + row + columnHeads + subtotal + total},
        {"customer block hidden", hiddenCustomer, head + columnHeads + subtotal + total},
    };
    const EscPosRasterBuilder builder(48, 1.0);
    for (const auto& c : cases) {
        // The second argument says whether a logo was loaded. The column does not draw the logo
        // here; it only makes room for it.
        EXPECT_EQ(kindsOf(builder.receiptColumn(c.receipt, false)), c.kinds) << c.name;
    }
    EXPECT_EQ(kindsOf(builder.receiptColumn(bare, true)).first(), Kind::Space) << "a loaded logo: a space of 6 first";
}

// Paper of 48 characters is 576 dots, or 560 of content between margins of 8. Paper of 32
// characters is 384 dots, or 368 of content. The value of 200 digits is wider than either and
// forces the clamps.
TEST(EscPosRasterTest, ColumnWidthsAndTheirClamps)
{
    RasterColumn column(48, 1.0, Qt::LeftToRight);
    column.twoColumns(u("Total"), QString(200, u'8'), 24);
    column.twoColumns(u("Total"), u("EGP 1.00"), 24);
    column.threeColumns(u("2"), u("Burger"), QString(200, u'8'), 23);
    RasterColumn rightToLeft(32, 1.0, Qt::RightToLeft);
    rightToLeft.twoColumns(u("الإجمالي"), QString(200, u'8'), 24);
    rightToLeft.threeColumns(u("2"), u("برجر"), u("EGP 1.00"), 23);

    const std::vector<RasterColumn::Placement> ltr = column.placements();
    EXPECT_EQ(ltr[0].widths[0], 560) << "a value wider than the content: the label takes the line";
    EXPECT_EQ(ltr[0].x[0], 8);
    EXPECT_EQ(ltr[0].y[1], ltr[0].y[0] + 36) << "and the value the next one (a line of 1.5 x 24)";
    // A value that fits keeps its measured width, and the label gets the rest less a gap of 10
    // dots. Both then start at the same height.
    EXPECT_EQ(ltr[1].widths[0], 560 - ltr[1].longestLines[1] - 10);
    EXPECT_EQ(ltr[1].y, (std::vector<double>{0, 0}));
    EXPECT_NEAR(ltr[2].widths[0], 0.13 * 560, 1e-9) << "quantity: 13 % of 560 = 72.8";
    EXPECT_NEAR(ltr[2].widths[1], 560 - 72.8 - 8, 1e-9) << "no room beside the price: the name takes the row";
    // The name starts after the margin, the quantity column and a gap of 8: 8 + 72.8 + 8 = 88.8.
    EXPECT_NEAR(ltr[2].x[1], 8 + 72.8 + 8, 1e-9);
    EXPECT_GT(ltr[2].y[2], 0) << "and the price goes below it";

    const std::vector<RasterColumn::Placement> rtl = rightToLeft.placements();
    // The label takes the whole 368 dots and so starts at the left margin, in this direction too.
    EXPECT_EQ(rtl[0].widths[0], 368);
    EXPECT_EQ(rtl[0].x[0], 8);
    // A short value is needed to see the mirroring: a label as wide as the content starts at 8 in
    // both directions.
    RasterColumn besideRtl(32, 1.0, Qt::RightToLeft);
    besideRtl.twoColumns(u("الإجمالي"), u("EGP 1.00"), 24);
    const RasterColumn::Placement beside = besideRtl.placements()[0];
    EXPECT_EQ(beside.x[0], 8 + 368 - beside.widths[0]) << "right to left: the label at the right edge";
    EXPECT_NEAR(rtl[1].widths[0], 0.13 * 368, 1e-9);
    // Mirrored, the quantity column ends at the right margin: 8 + 368 - 47.84 = 328.16.
    EXPECT_NEAR(rtl[1].x[0], 8 + 368 - 0.13 * 368, 1e-9);
    // The name ends 8 dots left of the quantity column, so its start follows from its own width.
    EXPECT_NEAR(rtl[1].x[1], 8 + 368 - 0.13 * 368 - 8 - rtl[1].widths[1], 1e-9);

    // One-character texts do not shrink the quantity column: it keeps its 13 %, here 47.84 dots.
    RasterColumn narrow(32, 1.0, Qt::LeftToRight);
    narrow.threeColumns(u("1"), u("x"), u("y"), 20);
    EXPECT_NEAR(narrow.placements()[0].widths[0], 0.13 * 368, 1e-9);
    EXPECT_DOUBLE_EQ(std::clamp(0.13 * 100, 28.0, 90.0), 28.0) << "the quantity's floor";
}

TEST(EscPosRasterTest, TheLogoIsScaledCentredAndInvertedOnRequest)
{
    // The scales for a content of 560 dots. 1000 x 200 is held by its width and comes to 252 x
    // 50.4. A small logo is never enlarged. 300 x 400 is held by its height, 110 dots, which gives
    // 0.275 and a width of 82.5.
    EXPECT_DOUBLE_EQ(logoScale({1000, 200}, 560), 0.252);
    EXPECT_DOUBLE_EQ(logoScale({100, 50}, 560), 1.0);
    EXPECT_DOUBLE_EQ(logoScale({300, 400}, 560), 110.0 / 400);

    const ReceiptContent receipt{.header = {.businessName = u("Velbay")}, .locale = u("en")};
    // A white logo shows that inversion happens before the dots are chosen: inverted it prints
    // solid, as it is it prints nothing. The last case still takes its room on the paper.
    const struct {
        QSize logo;
        QColor colour;
        bool invert;
        QSize ink;
    } cases[] = {
        {{1000, 200}, Qt::black, false, {252, 50}},
        {{100, 50}, Qt::black, false, {100, 50}},
        {{100, 50}, Qt::white, true, {100, 50}},
        {{100, 50}, Qt::white, false, {0, 0}},
    };
    for (const auto& c : cases) {
        ReceiptContent withLogo = receipt;
        withLogo.logoUrl = pngDataAddress(filled(c.logo, c.colour));
        withLogo.logoInvert = c.invert;
        // build loads the logo before it draws, so its result has to be awaited. No network
        // manager is given, as the address carries the image.
        const QByteArray job = test::await(EscPosRasterBuilder(48, 1.0).build(withLogo));
        const QImage dots = printedDots(job);
        // Above the first element (8 + height + 9 + the space of 6).
        const int logoBottom = 8 + int(c.logo.height() * logoScale(c.logo, 560));
        // The box reaches 4 rows below the logo, which leaves room for rounding and still stops
        // short of the first text, 15 rows or more below.
        const QRect ink = inkBox(dots, QRect(0, 0, dots.width(), logoBottom + 4));
        EXPECT_NEAR(ink.width(), c.ink.width(), 2) << c.logo.width() << " " << c.invert;
        EXPECT_NEAR(ink.height(), c.ink.height(), 2) << c.logo.width() << " " << c.invert;
        if (!ink.isEmpty()) {
            // 288 is the middle of the 576 dots.
            EXPECT_NEAR(ink.center().x(), 288, 2) << "centred";
            EXPECT_NEAR(ink.top(), 8, 1);
        }
        const QImage without = printedDots(EscPosRasterBuilder(48, 1.0).receiptJob(receipt, {}));
        // For a logo 50 rows high the receipt grows by 50 + 9 + 6 + 9 = 74 rows. The white logo
        // that prints no dots must add as many.
        EXPECT_NEAR(dots.height() - without.height(), logoBottom - 8 + 9 + 6 + 9, 2) << "the image grows by the logo";
    }
}

// Whatever goes wrong with the logo, the job must come out byte for byte as the one built without
// a logo. A sale can then be printed even if the picture is gone.
TEST(EscPosRasterTest, ALogoThatCannotBeHadLeavesTheReceiptWithoutOne)
{
    const QByteArray logo = pngBytes(filled({100, 50}, Qt::black));
    test::HttpStub served;
    served.answer(200, logo, "image/png");
    test::HttpStub notFound;
    // The body is a good image, so the status alone is what turns it away.
    notFound.answer(404, logo, "image/png");
    test::HttpStub silent;
    silent.neverAnswer();
    test::HttpStub huge;  // a good image, but followed by more than 5 MB of padding
    // The padding by itself is as long as the limit, so image and padding together are over it,
    // while the start would still decode.
    huge.answer(200, logo + QByteArray(kMaxLogoBytes, '\0'), "image/png");
    test::HttpStub garbage;
    // Status and content type are both good here. What fails is decoding the bytes.
    garbage.answer(200, "not an image", "image/png");
    // The network reference is taken from the container, which has to stay alive until the last
    // job is built.
    Container container;  // the till's printing HTTP client, as the printer service takes it
    QNetworkAccessManager& network = container.read(printerNetworkProvider);

    const ReceiptContent receipt = rasterEnglishReceipt();
    // The yardstick for the failures below: the same receipt, drawn with no logo at all.
    const QByteArray withoutLogo = EscPosRasterBuilder(48, 1.0).receiptJob(receipt, {});
    const struct {
        QString url;
        bool logo;
        const char* why;
    } cases[] = {
        {served.origin() + "/logo.png", true, "200 with an image"},
        {notFound.origin() + "/logo.png", false, "404"},
        {silent.origin() + "/logo.png", false, "slower than the deadline"},
        {huge.origin() + "/logo.png", false, "larger than 5 MB"},
        {garbage.origin() + "/logo.png", false, "not an image"},
        {u("data:image/png;base64"), false, "a data address without a comma"},
        {u("data:image/png;base64,***"), false, "bad Base64"},
        {u("file:///etc/hostname"), false, "another scheme"},
        {u("qrc:/logo.png"), false, "another scheme"},
        {u("ftp://127.0.0.1/logo.png"), false, "another scheme"},
        {u("http://"), false, "no host"},
    };
    for (const auto& c : cases) {
        ReceiptContent withLogo = receipt;
        withLogo.logoUrl = c.url;
        // Short for the one that never answers; long enough for the others on a busy machine.
        const auto deadline = c.url.startsWith(silent.origin()) ? 300ms : 10s;
        const QByteArray job = test::await(EscPosRasterBuilder(48, 1.0, &network, deadline).build(withLogo));
        // A loaded logo makes the image taller, so the job differs from the plain one even where
        // the inverted logo has no black dots of its own.
        EXPECT_EQ(job != withoutLogo, c.logo) << c.why;
    }
    // The cases pass their own deadlines, so the one for the till is checked here by itself.
    EXPECT_EQ(kLogoDeadline, 6s);
    // One request each: neither a bad status nor an answer that is too large is tried again.
    EXPECT_EQ(notFound.requests().size(), 1);
    EXPECT_EQ(huge.requests().size(), 1);
}

// Data addresses are decoded without the network, which is why the manager may be null in these
// calls. Without ";base64" the part after the comma is percent-encoded: %0A is a line break and
// %20 a space.
TEST(EscPosRasterTest, DataLogosBase64OrPercentEncoded)
{
    // A 2 x 2 portable bitmap, a text format: black, white / white, black.
    EXPECT_EQ(test::await(tryLoadLogo(u("data:image/x-portable-bitmap,P1%0A2%202%0A1%200%0A0%201"), nullptr)).size(),
              QSize(2, 2));
    // The unequal sides show that width and height are not swapped, and the red pixel that the
    // colours are kept until the raster step.
    const QImage image = test::await(tryLoadLogo(pngDataAddress(filled({3, 5}, Qt::red)), nullptr));
    EXPECT_EQ(image.size(), QSize(3, 5));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
    // The address is well formed but carries nothing. The result is a null image, as for other
    // failures.
    EXPECT_TRUE(test::await(tryLoadLogo(u("data:,"), nullptr)).isNull());

    // A small file that claims a huge picture is refused by the decoder's allocation limit.
    QImage wide(20'000, 20'000, QImage::Format_Mono);
    // At one bit a pixel the picture takes about 50 MB here. The check makes sure that it was
    // really made, as otherwise the refusal below would prove nothing.
    ASSERT_FALSE(wide.isNull());
    // A single colour compresses to a small PNG, so the claimed size and not the length of the
    // data is what matters.
    wide.fill(0);
    EXPECT_TRUE(test::await(tryLoadLogo(pngDataAddress(wide), nullptr)).isNull());
}

// Groups of rows holding a black run across at least 90 % of the content: the printed rules.
int ruleCount(const QImage& dots)
{
    int rules = 0;
    bool inRule = false;
    for (int y = 0; y < dots.height(); ++y) {
        int longest = 0;
        int run = 0;
        for (int x = 0; x < dots.width(); ++x) {
            // A white dot starts the run anew, so a line of text with much ink but gaps between
            // its letters is not taken for a rule.
            run = isBlack(dots, x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // The 16 dots are the two margins. On 384 dots a run must be at least 0.9 x 368 = 331.2
        // long, so 332 dots.
        const bool isRule = longest >= 0.9 * (dots.width() - 16);
        rules += isRule && !inRule ? 1 : 0;
        inRule = isRule;
    }
    return rules;
}

// The rule row carries texts on purpose, to show that isRule wins over them.
TEST(EscPosRasterTest, AShiftReportWithARuleRow)
{
    const ShiftReportContent report{.title = u("Shift report"),
                                    .locale = u("en"),
                                    .rows = {{u("Cash sales"), u("EGP 10.00")},
                                             {.label = u("ignored"), .value = u("ignored"), .isRule = true},
                                             {u("Card sales"), u("EGP 5.00")}}};
    const QByteArray job = EscPosRasterBuilder(32, 1.0).buildShiftReport(report);
    EXPECT_EQ(testprinter::decodeEscPos(job).commandNames(), (QStringList{"ESC @", "ESC a", "GS v0", "GS V"}));
    const QImage dots = printedDots(job);
    EXPECT_EQ(dots.width(), 384);
    EXPECT_EQ(ruleCount(dots), 4) << "under the header, under the title, the rule row, over the total";

    const EscPosRasterBuilder builder(32, 1.0);
    // The layout comes from the same content and settings as the job above, so it can tell what
    // the dots cannot: a closing row with empty texts leaves no ink.
    const std::vector<RasterColumn::Placement> placed = builder.shiftReportColumn(report).placements();
    EXPECT_EQ(placed.back().kind, Kind::TwoColumns) << "the closing row is printed even with empty texts";
    // Counted from the end: the total, the rule over it, the card sales and then the rule row.
    EXPECT_EQ(placed[placed.size() - 4].kind, Kind::Rule) << "the rule row, its texts ignored";
}

// Control characters in a name must neither reach the printer as commands nor change the drawing.
// The two jobs are compared byte for byte, so a placeholder box or a few dots of extra width would
// fail.
TEST(EscPosRasterTest, ControlCharactersDrawAsNothing)
{
    KitchenTicketContent hostile = rasterKitchenTicket("en");
    // The characters are appended one by one because a zero inside a literal would end the text.
    hostile.lines[0].name = u("Beef") + QChar(0x1b) + u("p") + QChar(0) + QChar(0x19) + u(" burger") + QChar(0x7f);
    KitchenTicketContent clean = rasterKitchenTicket("en");
    // The escape character goes but the "p" after it stays, as it is an ordinary letter once it
    // stands alone.
    clean.lines[0].name = u("Beefp burger");
    const EscPosRasterBuilder builder(48, 1.0);
    const QByteArray job = builder.buildKitchen(hostile);
    EXPECT_EQ(testprinter::decodeEscPos(job).commandNames(), (QStringList{"ESC @", "ESC a", "GS v0", "GS V"}));
    EXPECT_EQ(job, builder.buildKitchen(clean));
}

// Arabic letters change shape and connect within a word. The word was picked for letters that
// carry no dots, since a dot would be a separate patch of ink, so joined letters leave exactly one
// patch.
TEST(EscPosRasterTest, ArabicLettersAreJoined)
{
    if (!pinnedFontsInstalled()) {
        GTEST_SKIP() << "the pinned fonts (fonts-noto-core) are not installed";
    }
    RasterColumn column(48, 1.0, Qt::RightToLeft);
    column.centred(u("محمد"), 40);
    QByteArray job;
    // The column is painted, encoded and read back, so the check sees what the printer receives
    // and not what Qt drew.
    appendRaster(job, column.paint());
    const QImage dots = printedDots(job);
    ASSERT_FALSE(dots.isNull());
    EXPECT_EQ(test::inkComponents(dots, dots.rect()), 1)
        << "shaped: one connected word; unshaped letters would be four";

    // The same letters apart (each followed by a zero-width non-joiner) are four shapes: the check can fail.
    RasterColumn apart(48, 1.0, Qt::RightToLeft);
    apart.centred(u("م\u200Cح\u200Cم\u200Cد"), 40);
    QByteArray apartJob;
    appendRaster(apartJob, apart.paint());
    const QImage apartDots = printedDots(apartJob);
    EXPECT_EQ(test::inkComponents(apartDots, apartDots.rect()), 4);
}

// The dots of `text` centred alone on a column of that direction, cut to their ink.
QImage inkOf(const QString& text, Qt::LayoutDirection direction)
{
    RasterColumn column(48, 1.0, direction);
    column.centred(text, 24);
    const QImage dots = printedDots(rasterOf(column.paint()));
    return dots.copy(inkBox(dots, dots.rect()));
}

// `text` prints in the same dots in a right-to-left document as in a left-to-right one, a few dots of
// rounding apart: its characters keep their left-to-right order.
void expectTheSameDotsInBothDirections(const QString& text)
{
    const QImage rtl = inkOf(text, Qt::RightToLeft);
    const QImage ltr = inkOf(text, Qt::LeftToRight);
    // The widths must nearly agree before the dots are compared, because the loop covers only the
    // part the two pictures share.
    ASSERT_LE(std::abs(rtl.width() - ltr.width()), 2) << text.toStdString();
    qint64 black = 0;
    qint64 differing = 0;
    for (int y = 0; y < std::min(rtl.height(), ltr.height()); ++y) {
        for (int x = 0; x < std::min(rtl.width(), ltr.width()); ++x) {
            black += isBlack(ltr, x, y) ? 1 : 0;
            differing += isBlack(ltr, x, y) != isBlack(rtl, x, y) ? 1 : 0;
        }
    }
    // With 1,500 black dots up to 149 may differ. Two blank pictures fail too, since 0 is not less
    // than 0, so a text that draws nothing cannot pass.
    EXPECT_LT(differing, black / 10) << text.toStdString() << ": " << differing << " of " << black << " dots differ";
}

// Numbers, ids, phones and dates read left to right inside right-to-left documents: each prints in the same
// dots as in a left-to-right one (a few dots of rounding apart), not with its groups in reverse.
TEST(EscPosRasterTest, NumbersKeepTheirOrderInRightToLeftDocuments)
{
    if (!pinnedFontsInstalled()) {
        GTEST_SKIP() << "the pinned fonts (fonts-noto-core) are not installed";
    }
    // The texts hold several groups of digits, or a sign or mark beside them. These are what the
    // right-to-left order would move around, while a single group of digits would look right
    // either way.
    for (const char* text :
         {"123-456-789", "0100 123 4567", "#A1B2", "2026-12-15 13:05", "15/12/2026", "+31", "-0.05", "TB-981 12"}) {
        expectTheSameDotsInBothDirections(u(text));
    }
    // The run is wrapped in U+2066, which opens a left-to-right isolate, and U+2069, which closes
    // it. Arabic text and the colon stay outside.
    EXPECT_EQ(isolateLeftToRightRuns(u("الرقم الضريبي: 123-456-789")), u("الرقم الضريبي: \u2066123-456-789\u2069"));
    EXPECT_EQ(isolateLeftToRightRuns(u("ضريبة 14% و Talabat")), u("ضريبة \u206614%\u2069 و Talabat"))
        << "a run without a digit stays as it is";
    // The sign and the space after it belong inside the isolate. Left outside, the sign would be
    // placed by the direction of the Arabic text and land on the other side of the amount.
    EXPECT_EQ(isolateLeftToRightRuns(u("- 50.00 ج.م")), u("\u2066- 50.00\u2069 ج.م")) << "a report's signed amount";
    EXPECT_EQ(isolateLeftToRightRuns(u("الهاتف - 0100")), u("الهاتف - \u20660100\u2069"))
        << "a dash between words is no sign";
}

// The Arabic shift report's signed amounts (refunds, cash in, expenses, the verdict's difference) are "- " or
// "+ " and the money: the sign prints beside its digits, as in left-to-right text, not after the amount.
TEST(PrintedAsSoldTest, ArabicShiftReportSignsStayBesideTheirDigits)
{
    if (!pinnedFontsInstalled()) {
        GTEST_SKIP() << "the pinned fonts (fonts-noto-core) are not installed";
    }
    // The expected cash is 100.00 opening + 800.00 cash sales + 20.00 paid in - 5.00 expenses =
    // 915.00. The refunds of 50.00 are not part of that sum, but they do print as a row of their
    // own.
    ShiftReportFacts facts;
    facts.summary.orderCount = 3;
    facts.summary.revenuePiastres = 95'000;
    facts.summary.refundsPiastres = 5'000;
    facts.summary.cashByMethod = {{u("cash"), 80'000}};
    facts.summary.paidInPiastres = 2'000;
    facts.summary.expensesPiastres = 500;
    facts.openingCashPiastres = 10'000;
    facts.countedPiastres = 90'000;  // expected 915.00: 15.00 short
    ReportContext context;
    context.cashierName = u("عمر");
    context.language = AppLanguage::Arabic;
    const ShiftReportContent report = buildShiftReport(facts, {}, context);
    // The closing value goes first, which is why the shortage of 15.00 leads the list expected
    // below.
    QStringList values{report.totalValue};
    for (const ShiftReportRow& row : report.rows) {
        values.append(row.value);
    }
    QStringList amounts;
    for (const QString& value : values) {
        if (value.startsWith(u("- ")) || value.startsWith(u("+ "))) {
            // The isolate must open right before the sign, with nothing between them.
            EXPECT_TRUE(isolateLeftToRightRuns(value).startsWith(QChar(0x2066) + value.left(2))) << value.toStdString();
            // Keeps the sign and the digits and drops the currency, whose Arabic letters would set
            // the two directions apart for a reason of their own.
            amounts.append(value.section(u' ', 0, 1));
        }
    }
    // The exact list also guards the loop: if the report stopped using these signs, no amount
    // would be collected and the comparison below would have nothing to check.
    EXPECT_EQ(amounts, (QStringList{u("- 15.00"), u("- 50.00"), u("+ 20.00"), u("- 5.00")}));
    for (const QString& amount : amounts) {
        expectTheSameDotsInBothDirections(amount);
    }
}

// Common 80 mm printers drop a raster command taller than 2,303 rows: a long Arabic receipt goes in bands no
// taller than that, and the bands print exactly the dots of the drawn receipt.
TEST(PrintedAsSoldTest, ALongArabicReceiptGoesInBandsThePrinterTakes)
{
    // The receipt is made long by repeating its first line, which has a modifier and so adds more
    // height each time.
    ReceiptContent receipt = arabicReceipt();
    const ReceiptLine line = receipt.lines.first();
    for (int i = 0; i < 40; ++i) {
        receipt.lines.append(line);
    }
    const EscPosRasterBuilder builder(48, 1.0);
    const QImage drawn = builder.receiptColumn(receipt, false).paint();
    // Without this a more compact layout would turn the test into one about a single band, and it
    // would pass without crossing a seam.
    ASSERT_GT(drawn.height(), 2'303) << "the receipt must need more than one band";
    const QByteArray job = builder.receiptJob(receipt, {});
    const testprinter::EscPosDecoding decoding = testprinter::decodeEscPos(job);
    ASSERT_FALSE(decoding.error);
    int bands = 0;
    for (const testprinter::EscPosItem& item : decoding.items) {
        if (item.name == u("GS v0")) {
            ++bands;
            EXPECT_LE(item.image.height(), 2'303);
            // The height in the header must match the decoded rows. The bytes go through unsigned
            // char because a plain char can be signed, and ff would then count as -1 instead of
            // 255.
            EXPECT_EQ(item.image.height(),
                      static_cast<unsigned char>(item.args.at(3)) + 256 * static_cast<unsigned char>(item.args.at(4)));
        }
    }
    // Division rounded up: 2,303 rows give 4,605 / 2,303 = 1 band, 2,304 rows give 2.
    EXPECT_EQ(bands, (drawn.height() + 2'302) / 2'303);
    const QImage dots = printedDots(job);
    ASSERT_EQ(dots.size(), drawn.size());
    for (int y = 0; y < drawn.height(); ++y) {
        // The scan line is read as QRgb, so this holds only while paint() returns a format of 32
        // bits a pixel in that order.
        const auto* pixels = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb pixel = pixels[x];
            // The rule of the raster step worked out anew in whole numbers: alpha above 128, and
            // luminance below 128 with both sides multiplied by 1,000.
            const bool black =
                qAlpha(pixel) > 128 && 299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel) < 128'000;
            ASSERT_EQ(isBlack(dots, x, y), black) << x << ", " << y;
        }
    }
}

// Narrow paper and larger text: the quantity heading and every number stay whole, a name wraps between its
// words, and fields side by side never touch, in both languages.
TEST(EscPosRasterTest, ColumnsHoldTheirWidestNumberAndHeadingOnEveryPaperAndScale)
{
    if (!pinnedFontsInstalled()) {
        GTEST_SKIP() << "the pinned fonts (fonts-noto-core) are not installed";
    }
    for (const int paper : {32, 48}) {
        for (const double scale : {1.0, 1.2, 1.3}) {
            for (const bool arabic : {true, false}) {
                SCOPED_TRACE(testing::Message() << paper << " chars, scale " << scale << (arabic ? ", ar" : ", en"));
                ReceiptContent receipt = arabic ? arabicReceipt() : englishReceipt();
                // The first line pairs a short name with extreme numbers: a quantity of five
                // digits and a price of 1,234,500.00. The second has the long name that must wrap.
                // The heading is the first table row, so "Margherita" is the second.
                receipt.lines = {
                    {.name = u("Margherita"), .quantity = 12345, .lineTotalPiastres = 123'450'000},
                    {.name = arabic ? u("بيتزا مارجريتا كبيرة بالجبنة الموتزاريلا")
                                    : u("Large margherita pizza with extra mozzarella"),
                     .quantity = 1,
                     .lineTotalPiastres = 4'500},
                    {.name = arabic ? u("مشروبات") : u("Drinks"), .quantity = 2, .lineTotalPiastres = 1'000}};
                const EscPosRasterBuilder builder(paper, scale);
                const RasterColumn column = builder.receiptColumn(receipt, false);
                const double content = column.contentWidth();
                int tableRows = 0;
                for (const RasterColumn::Placement& row : column.placements()) {
                    if (row.kind != Kind::TwoColumns && row.kind != Kind::ThreeColumns) {
                        continue;
                    }
                    // The last part is laid across the whole content, so its x and width say
                    // nothing about where its ink is. The edges are worked out from its longest
                    // line instead.
                    const std::size_t value = row.x.size() - 1;  // the value or price: laid across the content
                    for (std::size_t i = 0; i < row.x.size(); ++i) {
                        // No line may be wider than its own column, or it would run into the next
                        // one. The half dot allows for rounding in the measured widths.
                        EXPECT_LE(row.longestLines[i], row.widths[i] + 0.5) << "row at " << row.top << ", part " << i;
                    }
                    // Where the value's ink lies: at the end edge of the content.
                    const double valueLeft = arabic ? 8 : 8 + content - row.longestLines[value];
                    // In a right-to-left document the end edge is the left one, so the value runs
                    // from the margin of 8 to its own length.
                    const double valueRight = arabic ? 8 + row.longestLines[value] : 8 + content;
                    for (std::size_t i = 0; i < value; ++i) {
                        // Parts on another line cannot touch the value, and a part without text
                        // has no ink to touch it with.
                        if (row.y[i] != row.y[value] || row.longestLines[i] == 0 || row.longestLines[value] == 0) {
                            continue;
                        }
                        // The part may lie on either side of the value, depending on the
                        // direction. Its whole column is compared, not just its ink, and meeting
                        // edges already count as touching.
                        const bool apart = row.x[i] + row.widths[i] < valueLeft || valueRight < row.x[i];
                        EXPECT_TRUE(apart) << "part " << i << " touches the value, row at " << row.top;
                    }
                    if (row.kind == Kind::ThreeColumns) {
                        // One line each means that digits were not broken in two. On 32 characters
                        // at scale 1.3 this is where the quantity column is tightest.
                        EXPECT_EQ(row.lineCounts[0], 1) << "a quantity or its heading split, row at " << row.top;
                        EXPECT_EQ(row.lineCounts[2], 1) << "a price split, row at " << row.top;
                        if (tableRows == 1) {
                            EXPECT_EQ(row.lineCounts[1], 1) << "\"Margherita\" cut";
                        }
                        ++tableRows;
                    }
                }
                // Shows that the loop really met the table. Without it a receipt with no table
                // rows would pass all the checks above.
                EXPECT_EQ(tableRows, 4) << "the heading and three lines";
            }
        }
    }
}

// The same in the printer's own font: the order number and its date never run together, no line passes the
// paper, no word is cut beside its value.
TEST(EscPosRasterTest, TextReceiptsKeepTheirFieldsApartOnEveryPaperAndScale)
{
    for (const int paper : {32, 48}) {
        for (const double scale : {1.0, 1.2, 1.3}) {
            SCOPED_TRACE(testing::Message() << paper << " chars, scale " << scale);
            ReceiptContent receipt = englishReceipt();
            receipt.orderNumberLabel = u("Order# 1042");
            receipt.dateLabel = u("2026-12-15 13:05");
            receipt.lines = {{.name = u("Margherita"), .quantity = 12345, .lineTotalPiastres = 123'450'000}};
            // From a scale of 1.1 on, characters print at double width and the line holds half as
            // many: 24 on paper of 48 and 16 on paper of 32.
            const int width = scale >= 1.1 ? paper / 2 : paper;
            const QStringList printed =
                testprinter::decodeEscPos(EscPosBuilder(paper, scale).build(receipt)).plainText().split(u'\n');
            for (const QString& line : printed) {
                EXPECT_LE(line.size(), width) << line.toStdString();
                // The end of the order number directly followed by the start of the date, which is
                // how the two would read without a space or a line break between them.
                EXPECT_FALSE(line.contains(u("10422026"))) << line.toStdString();
            }
            // The name has 10 letters and so fits whole even on the narrowest line of 16. It must
            // be found within a single line, not spread over two.
            EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [](const QString& line) {
                return line.contains(u("Margherita"));
            })) << "the name is never cut";
        }
    }
}

// The ink of one two-column row split at its widest white gap: {left part, right part} as x ranges.
std::pair<QRect, QRect> rowInk(const QImage& dots, const RasterColumn::Placement& row)
{
    const QRect band(0, int(row.top), dots.width(), int(row.height));
    std::vector<bool> inked(dots.width(), false);
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = 0; x < dots.width(); ++x) {
            inked[x] = inked[x] || isBlack(dots, x, y);
        }
    }
    int bestStart = -1;
    int bestLength = 0;
    int first = -1;
    int last = -1;
    for (int x = 0; x < dots.width(); ++x) {
        if (inked[x]) {
            // A gap is measured between two inked columns, so the margins never count. With ink at
            // 8 to 100 and 400 to 567 the gap starts at 101 and is 299 long. Of two equal gaps the
            // left one is kept.
            if (last >= 0 && x - last - 1 > bestLength) {
                bestLength = x - last - 1;
                bestStart = last + 1;
            }
            first = first < 0 ? x : first;
            last = x;
        }
    }
    // A blank row, or one with a single unbroken piece of ink, has nothing to split.
    if (bestStart < 0) {
        return {};
    }
    return {QRect(QPoint(first, band.top()), QPoint(bestStart - 1, band.bottom())),
            QRect(QPoint(bestStart + bestLength, band.top()), QPoint(last, band.bottom()))};
}

TEST(EscPosRasterTest, TwoColumnRowsRunFromTheDocumentsStartEdge)
{
    if (!pinnedFontsInstalled()) {
        GTEST_SKIP() << "the pinned fonts (fonts-noto-core) are not installed";
    }
    for (const ReceiptContent& receipt : {arabicReceipt(), rasterEnglishReceipt()}) {
        const bool arabic = receipt.locale == u("ar");
        const EscPosRasterBuilder builder(48, 1.0);
        // The dots and the placements come from separate calls on the same receipt, both without a
        // logo. A logo in one of them would shift its rows against the other.
        const QImage dots = printedDots(builder.receiptJob(receipt, {}));
        int rows = 0;
        for (const RasterColumn::Placement& row : builder.receiptColumn(receipt, false).placements()) {
            if (row.kind != Kind::TwoColumns) {
                continue;
            }
            ++rows;
            const auto [left, right] = rowInk(dots, row);
            ASSERT_FALSE(left.isEmpty()) << "row at " << row.top;
            // The value (the amount) is measured by the layout; its ink is the part of about that width.
            const QRect label = arabic ? right : left;
            const QRect value = arabic ? left : right;
            // Also checks the split itself: if the widest gap lay between two words of the label,
            // the part taken for the value would have the wrong width.
            EXPECT_NEAR(value.width(), row.longestLines[1], 8) << "row at " << row.top;
            if (arabic) {
                // 567 is the last dot inside the right margin, as QRect::right() names the last
                // column and not the one after it. The 12 dots leave room for white space beside
                // the outer glyphs.
                EXPECT_LE(576 - 8 - 1 - label.right(), 12) << "the label ends at the right margin, row at " << row.top;
                EXPECT_LE(value.left() - 8, 12) << "the amount starts at the left margin, row at " << row.top;
            } else {
                EXPECT_LE(label.left() - 8, 12) << "row at " << row.top;
                EXPECT_LE(576 - 8 - 1 - value.right(), 12) << "row at " << row.top;
            }
        }
        // A lower bound on the rows met, so the loop cannot pass by finding none. The Arabic
        // receipt has more rows because of its customer block, discount and second tax.
        EXPECT_GE(rows, arabic ? 14 : 6);
    }
}

TEST(EscPosRasterTest, AKitchenTicketForADeliveryShowsNeitherChannelNorCustomer)
{
    KitchenTicketContent plain = rasterKitchenTicket("en");
    plain.orderType = u("delivery");
    // The table goes so that both tickets describe a delivery. They then differ in the channel and
    // customer fields alone.
    plain.tableLabel.reset();
    KitchenTicketContent full = plain;
    full.channelRef = u("TB-1");
    full.channelName = u("Talabat");
    full.customerName = u("Mona");
    full.customerPhone = u("0100");
    full.customerAddress = u("12 Nile St");
    const EscPosRasterBuilder builder(48, 1.0);
    // Equal bytes mean that none of the five fields leaves a dot or a blank row on the ticket.
    EXPECT_EQ(builder.buildKitchen(full), builder.buildKitchen(plain));
}

// Golden images: the dots of the five kinds of document, read back from the job. They are compared with
// room for small differences of the rasteriser: the same width, a height within 4 rows, and at most 1 % of
// the golden's black dots differing. VELBAY_UPDATE_GOLDENS=1 writes them anew, and the same pictures as the
// screenshots in docs/.
struct Golden {
    // Serves as the file name without its suffix and as the label in failure messages, so renaming
    // one means renaming its picture too.
    const char* name;
    QByteArray job;
};

QList<Golden> goldens()
{
    const EscPosRasterBuilder receipts(48, 1.0);
    ReceiptContent english = rasterEnglishReceipt();
    QImage logo = filled({240, 80}, Qt::white);
    {
        // The braces end the painter before the logo is encoded, so the drawing is finished and
        // the image is no longer in use.
        QPainter painter(&logo);
        painter.fillRect(QRect(10, 10, 220, 60), Qt::black);
        // White inside black leaves a frame, a shape that looks clearly different when inverted,
        // which this receipt asks for. At 240 x 80 the logo prints at its own size.
        painter.fillRect(QRect(30, 25, 180, 30), Qt::white);
    }
    english.logoUrl = pngDataAddress(logo);
    return {
        {"printed_receipt_ar", receipts.receiptJob(arabicReceipt(), {})},
        {"printed_receipt_en_logo", test::await(receipts.build(english))},
        {"printed_kitchen_ar", receipts.buildKitchen(rasterKitchenTicket("ar"))},
        {"printed_kitchen_en", receipts.buildKitchen(rasterKitchenTicket("en"))},
        {"printed_shift_report_ar", receipts.buildShiftReport(arabicShiftReport())},
    };
}

QImage asPicture(const QImage& dots)
{
    // Black on white for people; Format_Mono's colour table says which is which.
    return dots.convertToFormat(QImage::Format_Grayscale8);
}

TEST(RasterGoldenTest, TheFiveDocumentsLookAsTheyDid)
{
    if (!pinnedFontsInstalled()) {
        GTEST_SKIP() << "the pinned fonts (fonts-noto-core) are not installed";
    }
    const QDir goldenDir(QStringLiteral(VELBAY_PRINTER_GOLDEN_DIR));
    const QDir screenshots(QStringLiteral(VELBAY_SCREENSHOT_DIR));
    // Only the exact value "1" switches to writing. Any other value, or none, compares.
    const bool update = qEnvironmentVariable("VELBAY_UPDATE_GOLDENS") == QStringLiteral("1");
    for (const Golden& golden : goldens()) {
        const QImage dots = printedDots(golden.job);
        ASSERT_FALSE(dots.isNull()) << golden.name;
        const QString file = QString::fromLatin1(golden.name) + QStringLiteral(".png");
        // In this mode nothing is compared: a run that writes the pictures passes whatever they
        // show, so they need looking at before they are kept.
        if (update) {
            QDir().mkpath(goldenDir.path());
            QDir().mkpath(screenshots.path());
            ASSERT_TRUE(asPicture(dots).save(goldenDir.filePath(file)));
            ASSERT_TRUE(asPicture(dots).save(screenshots.filePath(file)));
            continue;
        }
        const QImage expected = QImage(goldenDir.filePath(file)).convertToFormat(QImage::Format_Grayscale8);
        // A file that is missing or cannot be read gives a null image. Stopping here keeps the
        // loop from comparing against nothing.
        ASSERT_FALSE(expected.isNull()) << "missing golden " << file.toStdString() << " (VELBAY_UPDATE_GOLDENS=1)";
        EXPECT_EQ(dots.width(), expected.width()) << golden.name;
        EXPECT_LE(std::abs(dots.height() - expected.height()), 4) << golden.name;
        qint64 goldenBlack = 0;
        qint64 differing = 0;
        // The taller of the two sets the number of rows. Rows that one side lacks count as white,
        // so black dots in the extra rows still count as differences.
        const int rows = std::max(dots.height(), expected.height());
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const bool wanted = y < expected.height() && qGray(expected.pixel(x, y)) < 128;
                const bool got = y < dots.height() && x < dots.width() && isBlack(dots, x, y);
                goldenBlack += wanted ? 1 : 0;
                differing += wanted != got ? 1 : 0;
            }
        }
        // Guards against an empty golden, which would set the allowance below to zero and say
        // nothing about the layout.
        EXPECT_GT(goldenBlack, 1000) << golden.name;
        // The allowance grows with the ink: a golden with 50,000 black dots lets 500 differ. A
        // text moved by a few rows soon goes past that, even within the 4 rows of height allowed
        // above.
        EXPECT_LE(differing, goldenBlack / 100)
            << golden.name << ": " << differing << " of " << goldenBlack << " black dots differ";
    }
}

}  // namespace
}  // namespace velbay
