/*
 * Builds a document as a column of elements and paints it into an image as wide as the printer's
 * line. Each adding method lays its text out at once with QTextLayout, picks the column widths
 * from the measured lines and stores the result; painting later only draws those layouts at their
 * offsets. Measuring and painting share one resolution, so a width found while adding holds on
 * paper. Heights, placements and painting all walk the elements in the order they were added, with
 * the same gap after each, and must stay in step.
 */
#include "features/printer/raster_column.h"

#include "features/printer/printed_bounds.h"
#include "features/printer/printed_text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace velbay {
namespace {

// 72 dots per inch: one point is one dot, so fractional sizes (size × scale) keep their value.
constexpr int kDotsPerMeter = 2835;
// Vertical room after each element, the last one included.
constexpr double kGap = 9;
constexpr double kRuleHeight = 14;
// Split evenly: the boxed text is drawn 8 dots below the top of its element.
constexpr double kBoxPadding = 16;
constexpr double kBoxedSize = 34;
// Lower bound of the label and name columns. It is also the low end of std::clamp calls whose high
// end is the content width, so the content must not be narrower than this.
constexpr double kMinimumColumn = 40;
constexpr double kLogoTop = 8;
// The room a fraction of a dot of rounding may take before a line counts as wider than its width.
constexpr double kOverflowSlack = 0.5;
constexpr double kLabelGap = 10;
constexpr double kQuantityGap = 8;
// The whole gap of a three-column row, with kQuantityGap being part of it: 8 dots before the name
// and 16 - 8 = 8 before the price.
constexpr double kPriceGap = 16;

// A one-dot image that exists only for its resolution, which must equal the one paint() sets on
// the real image.
const QImage& measuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(kDotsPerMeter);
        image.setDotsPerMeterY(kDotsPerMeter);
        return image;
    }();
    return device;
}

QFont documentFont(double pointSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic UI")});
    font.setPointSizeF(pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Not the screen's choice (the application font turns kerning off): paper keeps one spacing everywhere.
    font.setKerning(true);
    // Binding the font to the device makes points resolve at 72 dots per inch. On a 96 dots per
    // inch screen a size of 24 would otherwise measure as 32 dots.
    return QFont(font, &measuringDevice());
}

// Control characters draw as nothing; a line break inside a text (a multi-line header) stays a line break.
QString drawableText(const QString& text)
{
    return withoutControlCharacters(text).replace(u'\n', QChar::LineSeparator);
}

// QTextLayout aligns to absolute edges whatever the text direction, so start and end are turned into left
// and right here: start is the right edge of a right-to-left document.
Qt::Alignment alignmentOf(RasterColumn::Align align, Qt::LayoutDirection direction)
{
    const bool rightToLeft = direction == Qt::RightToLeft;
    switch (align) {
    case RasterColumn::Align::Start:
        return rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    case RasterColumn::Align::End:
        return rightToLeft ? Qt::AlignLeft : Qt::AlignRight;
    case RasterColumn::Align::Centre:
        break;
    }
    return Qt::AlignHCenter;
}

// Keeps a negative, infinite or NaN measurement out of the column arithmetic.
double positiveOrZero(double width)
{
    return std::isfinite(width) && width > 0 ? width : 0;
}

}  // namespace

// The character count only selects the width in dots: 32 and 47 give 384, 48 and more give 576.
RasterColumn::RasterColumn(int paperWidthChars, double textScale, Qt::LayoutDirection direction)
    : m_dotsPerLine(paperWidthChars < 48 ? 384 : 576), m_textScale(textScale), m_direction(direction)
{
}

RasterColumn::RasterColumn(RasterColumn&&) noexcept = default;
RasterColumn& RasterColumn::operator=(RasterColumn&&) noexcept = default;
RasterColumn::~RasterColumn() = default;

// Elements whose paragraphs all start at the top leave yOffsets empty, which reads as 0 here.
double RasterColumn::Element::yOffset(std::size_t paragraph) const
{
    return paragraph < yOffsets.size() ? yOffsets[paragraph] : 0;
}

// A fixed height wins; otherwise the lowest paragraph edge counts. A label 72 dots tall with its
// value of 36 placed below it gives 72 + 36 = 108.
double RasterColumn::Element::height() const
{
    if (fixedHeight) {
        return *fixedHeight;
    }
    double tallest = 0;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        tallest = std::max(tallest, yOffset(i) + paragraphs[i].height);
    }
    return tallest;
}

// The key is the size after scaling. The reference points into the cache and a later insert may
// move its target, so use it before asking for another font.
const QFont& RasterColumn::fontOf(double pointSize, bool bold) const
{
    // A document uses a handful of sizes; resolving a font costs more than laying out a short line.
    const auto key = qMakePair(pointSize, bold);
    auto found = m_fonts.find(key);
    if (found == m_fonts.end()) {
        found = m_fonts.insert(key, documentFont(pointSize, bold));
    }
    return *found;
}

// Takes the unscaled size and applies the text scale itself. Lines are first broken between words
// only; cutWords tells the column methods that this was not enough, so they can choose another
// arrangement.
RasterColumn::Paragraph RasterColumn::para(const QString& text, Align align, double width, double size, bool bold) const
{
    QString drawable = drawableText(text);
    // Isolated before measuring, so that the text measured is the text drawn.
    if (m_direction == Qt::RightToLeft) {
        drawable = isolateLeftToRightRuns(drawable);
    }
    const double fontSize = size * m_textScale;
    Paragraph paragraph = laidOut(drawable, align, width, fontSize, bold, false);
    if (paragraph.longestLine > width + kOverflowSlack) {
        // A word wider than the whole width: cutting it is the only way to keep it on the paper.
        paragraph = laidOut(drawable, align, width, fontSize, bold, true);
        paragraph.cutWords = true;
    }
    return paragraph;
}

// Expects a size already scaled and text already prepared for drawing. longestLine may exceed the
// width when cutAnywhere is false, and para() relies on that to detect a word that does not fit.
RasterColumn::Paragraph RasterColumn::laidOut(const QString& drawable, Align align, double width, double fontSize,
                                              bool bold, bool cutAnywhere) const
{
    // Line spacing depends on the size alone, not on the font that supplies the glyphs: at size 24
    // each line takes 36 dots and two lines take 72.
    const double lineHeight = 1.5 * fontSize;
    Paragraph paragraph;
    paragraph.width = width;
    paragraph.layout = std::make_unique<QTextLayout>(drawable, fontOf(fontSize, bold));
    QTextOption option(alignmentOf(align, m_direction));
    option.setTextDirection(m_direction);
    option.setWrapMode(cutAnywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    paragraph.layout->setTextOption(option);
    // Keeps the shaped text after endLayout(), since the layout is drawn later by paintColumn().
    paragraph.layout->setCacheEnabled(true);
    paragraph.layout->beginLayout();
    double y = 0;
    for (QTextLine line = paragraph.layout->createLine(); line.isValid(); line = paragraph.layout->createLine()) {
        // A line receives its text when its width is set, so the ascent, descent and natural width
        // below can only be read after this.
        line.setLineWidth(width);
        // The line's own height is centred in its 1.5 × size box, the extra leading half above, half below.
        const double natural = line.ascent() + line.descent();
        line.setPosition(QPointF(0, y + (lineHeight - natural) / 2));
        paragraph.longestLine = std::max(paragraph.longestLine, line.naturalTextWidth());
        ++paragraph.lineCount;
        y += lineHeight;
    }
    paragraph.layout->endLayout();
    paragraph.height = y;
    return paragraph;
}

// Left edge of a column standing at the start side. With a content width of 360, a column of 200
// starts at 0 from left to right and at 160 from right to left.
double RasterColumn::startOffset(double width) const
{
    return m_direction == Qt::RightToLeft ? contentWidth() - width : 0;
}

// Empty text adds no element and so no gap either.
void RasterColumn::centred(const QString& text, double size, bool bold)
{
    if (text.isEmpty()) {
        return;
    }
    single(text, Align::Centre, size, bold);
}

void RasterColumn::single(const QString& text, Align align, double size, bool bold)
{
    Element element;
    element.kind = Placement::Kind::Single;
    element.paragraphs.push_back(para(text, align, contentWidth(), size, bold));
    // The paragraph is as wide as the content, so its alignment alone places the text.
    element.xOffsets = {0};
    m_elements.push_back(std::move(element));
}

// The usual gap still follows, so a space of 10 moves the next element down by 19 dots.
void RasterColumn::space(double height)
{
    Element element;
    element.fixedHeight = height;
    m_elements.push_back(std::move(element));
}

void RasterColumn::rule()
{
    Element element;
    element.kind = Placement::Kind::Rule;
    element.isRule = true;
    element.fixedHeight = kRuleHeight;
    m_elements.push_back(std::move(element));
}

// The value is measured first and the label gets what is left. The value's paragraph spans the
// whole content and is aligned to the end, which is why its x offset is 0 in both directions.
void RasterColumn::twoColumns(const QString& label, const QString& value, double size, bool bold)
{
    const double content = contentWidth();
    Paragraph valuePara = para(value, Align::End, content, size, bold);
    const double valueWidth = positiveOrZero(valuePara.longestLine);
    // With a content width of 360, a value of 100 leaves the label 250, and 250 + 100 + 10 just
    // fits. A value of 330 leaves 20, raised to 40; 40 + 330 + 10 = 380 does not fit, so the value
    // goes below.
    const double besideWidth = std::clamp(content - valueWidth - kLabelGap, kMinimumColumn, content);
    Paragraph labelPara = para(label, Align::Start, besideWidth, size, bold);

    Element element;
    element.kind = Placement::Kind::TwoColumns;
    const bool fitsBeside = besideWidth + valueWidth + kLabelGap <= content + kOverflowSlack && !labelPara.cutWords;
    if (fitsBeside) {
        element.xOffsets = {startOffset(besideWidth), 0};
    } else {
        // A word of the label would be cut or run into the value: the label takes the line, the value the
        // next one.
        labelPara = para(label, Align::Start, content, size, bold);
        element.xOffsets = {0, 0};
        element.yOffsets = {0, labelPara.height};
    }
    element.paragraphs.push_back(std::move(labelPara));
    element.paragraphs.push_back(std::move(valuePara));
    m_elements.push_back(std::move(element));
}

// Widens the quantity column for the rows added afterwards; rows already laid out keep their
// width. Calling it for every quantity before the first row lines the names up. The width only
// grows: an advance of 41.3 asks for 43.
void RasterColumn::fitQuantityColumn(const QString& text, double size, bool bold)
{
    const QFontMetricsF metrics(fontOf(size * m_textScale, bold));
    // A little room for the rounding of the laid-out advance against the measured one.
    m_quantityWidth = std::max(m_quantityWidth, std::ceil(metrics.horizontalAdvance(drawableText(text))) + 1);
}

// Quantity and price are measured first and the name takes the rest. As in twoColumns(), the price
// is laid out over the whole content and aligned to the end, so its x offset is 0.
void RasterColumn::threeColumns(const QString& quantity, const QString& name, const QString& price, double size,
                                bool bold)
{
    const double content = contentWidth();
    // A content width of 360 gives 46.8 dots, unless fitQuantityColumn() has asked for more.
    double quantityWidth = std::max(std::clamp(0.13 * content, 28.0, 90.0), m_quantityWidth);
    Paragraph quantityPara = para(quantity, Align::Start, quantityWidth, size, bold);
    if (quantityPara.lineCount > 1 || quantityPara.cutWords) {
        // A number is never broken: the column widens to it.
        quantityWidth = std::min(
            content,
            std::ceil(laidOut(drawableText(quantity), Align::Start, 1e6, size * m_textScale, bold, false).longestLine) +
                1);
        quantityPara = para(quantity, Align::Start, quantityWidth, size, bold);
    }
    Paragraph pricePara = para(price, Align::End, content, size, bold);
    const double priceWidth = positiveOrZero(pricePara.longestLine);
    // With a content width of 360, a quantity of 46.8 and a price of 60, the name gets 360 - 46.8
    // - 60 - 16 = 237.2.
    const double nameWidth = std::clamp(content - quantityWidth - priceWidth - kPriceGap, kMinimumColumn, content);
    Paragraph namePara = para(name, Align::Start, nameWidth, size, bold);

    Element element;
    element.kind = Placement::Kind::ThreeColumns;
    const bool fitsBeside = quantityWidth + kQuantityGap + nameWidth + (kPriceGap - kQuantityGap) + priceWidth <=
                                content + kOverflowSlack &&
                            !namePara.cutWords;
    double besideName = nameWidth;
    if (!fitsBeside) {
        // A word of the name would be cut or run into the price: the price goes below the name.
        besideName = std::max(content - quantityWidth - kQuantityGap, kMinimumColumn);
        namePara = para(name, Align::Start, besideName, size, bold);
        // Below the taller of the two, because a quantity may take more lines than the name.
        element.yOffsets = {0, 0, std::max(namePara.height, quantityPara.height)};
    }
    // Mirrored from right to left: in the example above the quantity starts at 313.2 and the name
    // at 68, which leaves 60 for the price and 8 between them.
    if (m_direction == Qt::RightToLeft) {
        element.xOffsets = {content - quantityWidth, content - quantityWidth - kQuantityGap - besideName, 0};
    } else {
        element.xOffsets = {0, quantityWidth + kQuantityGap, 0};
    }
    element.paragraphs.push_back(std::move(quantityPara));
    element.paragraphs.push_back(std::move(namePara));
    element.paragraphs.push_back(std::move(pricePara));
    m_elements.push_back(std::move(element));
}

void RasterColumn::boxedCenter(const QString& text)
{
    Element element;
    element.kind = Placement::Kind::Boxed;
    element.boxed = true;
    Paragraph paragraph = para(text, Align::Centre, contentWidth(), kBoxedSize, true);
    // At a text scale of 1, one line takes 34 × 1.5 = 51 dots and the element 67.
    element.fixedHeight = paragraph.height + kBoxPadding;
    element.paragraphs.push_back(std::move(paragraph));
    element.xOffsets = {0};
    m_elements.push_back(std::move(element));
}

// Reports the geometry without painting. The x values and top are measured from the image's edges,
// the y values from the element's top. The logo is not counted, so with one everything is painted
// lower by the logo's band.
std::vector<RasterColumn::Placement> RasterColumn::placements() const
{
    std::vector<Placement> placed;
    double y = kMargin;
    for (const Element& element : m_elements) {
        Placement placement;
        placement.kind = element.kind;
        placement.top = y;
        placement.height = element.height();
        for (std::size_t i = 0; i < element.paragraphs.size(); ++i) {
            // Unlike yOffsets, xOffsets is indexed directly, so an element must hold one entry for
            // each paragraph.
            placement.x.push_back(kMargin + element.xOffsets[i]);
            placement.y.push_back(element.yOffset(i));
            placement.widths.push_back(element.paragraphs[i].width);
            placement.longestLines.push_back(element.paragraphs[i].longestLine);
            placement.lineCounts.push_back(element.paragraphs[i].lineCount);
        }
        y += placement.height + kGap;
        placed.push_back(std::move(placement));
    }
    return placed;
}

// Must add up exactly what paintColumn() advances, or the last elements would run off the image.
// An empty column is its two margins; the logo is not included.
double RasterColumn::columnHeight() const
{
    double height = 2 * kMargin;
    for (const Element& element : m_elements) {
        height += element.height() + kGap;
    }
    return height;
}

int RasterColumn::imageHeight() const
{
    return static_cast<int>(std::ceil(columnHeight()));
}

// Wraps each run that contains a digit in U+2066 and U+2069, so a right-to-left line cannot
// reorder its parts. In "50.00 ج.م" only "50.00" is wrapped, and "12/05 10:30" is wrapped as one
// run.
QString isolateLeftToRightRuns(const QString& text)
{
    // A text that opens with a sign and a space before a number ("- 50.00 ج.م", a report's amount) keeps the
    // sign inside the isolate: outside it, right to left would print the sign after the digits.
    static const QRegularExpression run(
        QStringLiteral("(?:^[-+] (?=[0-9]))?[-+#]?[0-9A-Za-z]+(?:[-/:., ][0-9A-Za-z]+)*%?"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    QString isolated;
    isolated.reserve(text.size() + 8);
    qsizetype done = 0;
    for (auto it = run.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!match.captured().contains(digit)) {
            // The run stays uncopied because done does not move; it goes out with the text before
            // the next isolated run or with the tail.
            continue;
        }
        isolated += QStringView(text).mid(done, match.capturedStart() - done);
        isolated += QChar(0x2066);
        isolated += match.captured();
        isolated += QChar(0x2069);
        done = match.capturedEnd();
    }
    isolated += QStringView(text).mid(done);
    return isolated;
}

// Fits the logo into 45% of the content width and 110 dots of height without enlarging it. For 400
// × 200 dots and a content width of 360 the factors are 0.405 and 0.55, so it prints at 162 × 81.
// An empty size returns before the divisions.
double logoScale(QSize logo, double contentWidth)
{
    if (logo.isEmpty()) {
        return 0;
    }
    return std::min({0.45 * contentWidth / logo.width(), 110.0 / logo.height(), 1.0});
}

// Returns a null image when the document is too long or the image cannot be allocated, so callers
// have to check for it.
QImage RasterColumn::paint(const QImage& logo, bool invertLogo) const
{
    const double scale = logoScale(logo.size(), contentWidth());
    const double logoWidth = logo.width() * scale;
    const double logoHeight = logo.height() * scale;
    const double logoBand = logo.isNull() ? 0 : logoHeight + kGap;
    const double wanted = std::ceil(columnHeight() + logoBand);
    // Longer than any paper a document may take: no image at all, rather than gigabytes for one.
    if (!(wanted <= kMostPrintedImageDots)) {
        return {};
    }
    const int height = static_cast<int>(wanted);

    QImage image(m_dotsPerLine, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    // Must be set before the painter opens and match measuringDevice(), the resolution the layouts
    // were made for.
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (!logo.isNull()) {
        QImage drawn = logo.convertToFormat(QImage::Format_ARGB32);
        if (invertLogo) {
            // Inverts the colours but not the alpha, so transparent parts stay transparent and a
            // white logo turns black.
            drawn.invertPixels(QImage::InvertRgb);
        }
        const QRectF target((m_dotsPerLine - logoWidth) / 2, kLogoTop, logoWidth, logoHeight);
        painter.drawImage(target, drawn);
    }
    paintColumn(painter, kMargin + logoBand);
    return image;
}

// Each branch sets its own pen, since the element before may have left a wider one.
void RasterColumn::paintColumn(QPainter& painter, double top) const
{
    const double right = m_dotsPerLine - kMargin;
    double y = top;
    for (const Element& element : m_elements) {
        const double height = element.height();
        if (element.isRule) {
            painter.setPen(QPen(Qt::black, 2));
            // Half of kRuleHeight, which puts the line in the middle of its element.
            painter.drawLine(QPointF(kMargin, y + 7), QPointF(right, y + 7));
        } else if (element.boxed && !element.paragraphs.empty()) {
            const Paragraph& paragraph = element.paragraphs.front();
            const double longest = positiveOrZero(paragraph.longestLine);
            const double middle = m_dotsPerLine / 2.0;
            // The frame follows the longest line, not the paragraph's width: a line of 100 on 384
            // dots is framed from 126 to 258. The clamps stop a long line's frame at the margins.
            const double left = std::clamp(middle - longest / 2 - 16, kMargin, right);
            const double boxRight = std::clamp(middle + longest / 2 + 16, kMargin, right);
            painter.setPen(QPen(Qt::black, 2.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(QPointF(left, y + 2), QPointF(boxRight, y + height - 2)), 6, 6);
            painter.setPen(Qt::black);
            // Half of kBoxPadding; the two must change together.
            paragraph.layout->draw(&painter, QPointF(kMargin, y + 8));
        } else {
            painter.setPen(Qt::black);
            for (std::size_t i = 0; i < element.paragraphs.size(); ++i) {
                element.paragraphs[i].layout->draw(&painter,
                                                   QPointF(kMargin + element.xOffsets[i], y + element.yOffset(i)));
            }
        }
        y += height + kGap;
    }
}

}  // namespace velbay
