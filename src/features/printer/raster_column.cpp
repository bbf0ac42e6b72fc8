#include "features/printer/raster_column.h"

#include "features/printer/printed_bounds.h"
#include "features/printer/printed_text.h"

#include <QHash>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace velbay {
namespace {

// 72 dots per inch: one point is one dot, so fractional sizes (size × scale) keep their value.
constexpr int kDotsPerMeter = 2835;
constexpr double kGap = 9;
constexpr double kRuleHeight = 14;
constexpr double kBoxPadding = 16;
constexpr double kBoxedSize = 34;
constexpr double kMinimumColumn = 40;
constexpr double kLogoTop = 8;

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

double positiveOrZero(double width)
{
    return std::isfinite(width) && width > 0 ? width : 0;
}

}  // namespace

RasterColumn::RasterColumn(int paperWidthChars, double textScale, Qt::LayoutDirection direction)
    : m_dotsPerLine(paperWidthChars < 48 ? 384 : 576), m_textScale(textScale), m_direction(direction)
{
}

RasterColumn::RasterColumn(RasterColumn&&) noexcept = default;
RasterColumn& RasterColumn::operator=(RasterColumn&&) noexcept = default;
RasterColumn::~RasterColumn() = default;

double RasterColumn::Element::height() const
{
    if (fixedHeight) {
        return *fixedHeight;
    }
    double tallest = 0;
    for (const Paragraph& paragraph : paragraphs) {
        tallest = std::max(tallest, paragraph.height);
    }
    return tallest;
}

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

RasterColumn::Paragraph RasterColumn::para(const QString& text, Align align, double width, double size, bool bold) const
{
    const double fontSize = size * m_textScale;
    const double lineHeight = 1.5 * fontSize;
    Paragraph paragraph;
    paragraph.width = width;
    paragraph.layout = std::make_unique<QTextLayout>(drawableText(text), fontOf(fontSize, bold));
    QTextOption option(alignmentOf(align, m_direction));
    option.setTextDirection(m_direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    paragraph.layout->setTextOption(option);
    paragraph.layout->setCacheEnabled(true);
    paragraph.layout->beginLayout();
    double y = 0;
    for (QTextLine line = paragraph.layout->createLine(); line.isValid(); line = paragraph.layout->createLine()) {
        line.setLineWidth(width);
        // The line's own height is centred in its 1.5 × size box, the extra leading half above, half below.
        const double natural = line.ascent() + line.descent();
        line.setPosition(QPointF(0, y + (lineHeight - natural) / 2));
        paragraph.longestLine = std::max(paragraph.longestLine, line.naturalTextWidth());
        y += lineHeight;
    }
    paragraph.layout->endLayout();
    paragraph.height = y;
    return paragraph;
}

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
    element.xOffsets = {0};
    m_elements.push_back(std::move(element));
}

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

void RasterColumn::twoColumns(const QString& label, const QString& value, double size, bool bold)
{
    const double content = contentWidth();
    Paragraph valuePara = para(value, Align::End, content, size, bold);
    const double valueWidth = positiveOrZero(valuePara.longestLine);
    const double labelWidth = std::clamp(content - valueWidth - 10, kMinimumColumn, content);
    Paragraph labelPara = para(label, Align::Start, labelWidth, size, bold);

    Element element;
    element.kind = Placement::Kind::TwoColumns;
    element.paragraphs.push_back(std::move(labelPara));
    element.paragraphs.push_back(std::move(valuePara));
    element.xOffsets = {m_direction == Qt::RightToLeft ? content - labelWidth : 0, 0};
    m_elements.push_back(std::move(element));
}

void RasterColumn::threeColumns(const QString& quantity, const QString& name, const QString& price, double size,
                                bool bold)
{
    const double content = contentWidth();
    const double quantityWidth = std::clamp(0.13 * content, 28.0, 90.0);
    Paragraph pricePara = para(price, Align::End, content, size, bold);
    const double priceWidth = positiveOrZero(pricePara.longestLine);
    const double nameWidth = std::clamp(content - quantityWidth - priceWidth - 16, kMinimumColumn, content);

    Element element;
    element.kind = Placement::Kind::ThreeColumns;
    element.paragraphs.push_back(para(quantity, Align::Start, quantityWidth, size, bold));
    element.paragraphs.push_back(para(name, Align::Start, nameWidth, size, bold));
    element.paragraphs.push_back(std::move(pricePara));
    if (m_direction == Qt::RightToLeft) {
        element.xOffsets = {content - quantityWidth, content - quantityWidth - 8 - nameWidth, 0};
    } else {
        element.xOffsets = {0, quantityWidth + 8, 0};
    }
    m_elements.push_back(std::move(element));
}

void RasterColumn::boxedCenter(const QString& text)
{
    Element element;
    element.kind = Placement::Kind::Boxed;
    element.boxed = true;
    Paragraph paragraph = para(text, Align::Centre, contentWidth(), kBoxedSize, true);
    element.fixedHeight = paragraph.height + kBoxPadding;
    element.paragraphs.push_back(std::move(paragraph));
    element.xOffsets = {0};
    m_elements.push_back(std::move(element));
}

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
            placement.x.push_back(kMargin + element.xOffsets[i]);
            placement.widths.push_back(element.paragraphs[i].width);
            placement.longestLines.push_back(element.paragraphs[i].longestLine);
        }
        y += placement.height + kGap;
        placed.push_back(std::move(placement));
    }
    return placed;
}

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

double logoScale(QSize logo, double contentWidth)
{
    if (logo.isEmpty()) {
        return 0;
    }
    return std::min({0.45 * contentWidth / logo.width(), 110.0 / logo.height(), 1.0});
}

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
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (!logo.isNull()) {
        QImage drawn = logo.convertToFormat(QImage::Format_ARGB32);
        if (invertLogo) {
            drawn.invertPixels(QImage::InvertRgb);
        }
        const QRectF target((m_dotsPerLine - logoWidth) / 2, kLogoTop, logoWidth, logoHeight);
        painter.drawImage(target, drawn);
    }
    paintColumn(painter, kMargin + logoBand);
    return image;
}

void RasterColumn::paintColumn(QPainter& painter, double top) const
{
    const double right = m_dotsPerLine - kMargin;
    double y = top;
    for (const Element& element : m_elements) {
        const double height = element.height();
        if (element.isRule) {
            painter.setPen(QPen(Qt::black, 2));
            painter.drawLine(QPointF(kMargin, y + 7), QPointF(right, y + 7));
        } else if (element.boxed && !element.paragraphs.empty()) {
            const Paragraph& paragraph = element.paragraphs.front();
            const double longest = positiveOrZero(paragraph.longestLine);
            const double middle = m_dotsPerLine / 2.0;
            const double left = std::clamp(middle - longest / 2 - 16, kMargin, right);
            const double boxRight = std::clamp(middle + longest / 2 + 16, kMargin, right);
            painter.setPen(QPen(Qt::black, 2.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(QPointF(left, y + 2), QPointF(boxRight, y + height - 2)), 6, 6);
            painter.setPen(Qt::black);
            paragraph.layout->draw(&painter, QPointF(kMargin, y + 8));
        } else {
            painter.setPen(Qt::black);
            for (std::size_t i = 0; i < element.paragraphs.size(); ++i) {
                element.paragraphs[i].layout->draw(&painter, QPointF(kMargin + element.xOffsets[i], y));
            }
        }
        y += height + kGap;
    }
}

}  // namespace velbay
