#pragma once

// The layout engine of documents printed as one image: a vertical column of elements (centred lines,
// label/value rows, quantity/name/price rows, a boxed order number, rules and spaces), laid out with Qt's
// text engine so that Arabic is shaped and runs right to left, then drawn into a white image of the
// printer's width (384 dots for 58 mm heads, 576 for 80 mm).
//
//     RasterColumn column(device.paperWidthChars, textScale, Qt::RightToLeft);
//     column.centred(header.businessName, 36, true);
//     column.rule();
//     column.twoColumns(u"الإجمالي", money, 32, true);
//     const QImage image = column.paint();
//
// Sizes are font sizes in dots before the text scale; every line is 1.5 times its font size high. The
// typeface is pinned (Noto Sans, with Noto Sans Arabic UI for Arabic) so that paper looks the same on
// every till; where it is missing Qt's fallback serves.
//
// Texts wrap at word boundaries only; a word is cut only when it is wider than the whole content. Fields
// side by side never touch: when a word of a label or a name would not fit beside its value, the value
// goes on a line of its own below it. In right-to-left documents numbers, ids, phones and dates are laid
// out as left-to-right isolates (isolateLeftToRightRuns), so that "123-456-789" keeps its order.
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

namespace velbay {

class RasterColumn {
public:
    // Start and end follow the document's direction: start is the right edge in right-to-left documents.
    enum class Align { Start, End, Centre };

    static constexpr double kMargin = 8;

    RasterColumn(int paperWidthChars, double textScale, Qt::LayoutDirection direction);
    RasterColumn(RasterColumn&&) noexcept;
    RasterColumn& operator=(RasterColumn&&) noexcept;
    ~RasterColumn();

    // Dots per line D and the content width C = D - 16 between the margins.
    int dotsPerLine() const { return m_dotsPerLine; }
    double contentWidth() const { return m_dotsPerLine - 2 * kMargin; }

    // A centre-aligned paragraph across the content width; nothing at all for an empty text.
    void centred(const QString& text, double size, bool bold = false);
    // A paragraph across the content width.
    void single(const QString& text, Align align, double size, bool bold = false);
    void space(double height);
    // A black line 2 dots thick across the content, in an element 14 dots high.
    void rule();
    // Label at the start, value at the end; the label gets what the value leaves (at least 40 dots), or
    // the whole width with the value below it when a word of the label would not fit there.
    void twoColumns(const QString& label, const QString& value, double size, bool bold = false);
    // Quantity at the start (13 % of the width, 28 to 90 dots, widened by fitQuantityColumn and to its own
    // text), the name beside it, the price at the end; the price below the name when a word of the name
    // would not fit beside it.
    void threeColumns(const QString& quantity, const QString& name, const QString& price, double size,
                      bool bold = false);
    // Widens the quantity column of the threeColumns rows added after it to hold `text` on one line: a
    // table calls it with its heading and every quantity first, so that all its rows share one column.
    void fitQuantityColumn(const QString& text, double size, bool bold = false);
    // The text centred, size 34, bold, inside a rounded box that hugs its longest line.
    void boxedCenter(const QString& text);

    // Where each element landed, in image coordinates (a column drawn without a logo): for tests that find a
    // row's ink in the printed dots.
    struct Placement {
        enum class Kind { Space, Rule, Single, TwoColumns, ThreeColumns, Boxed };
        Kind kind = Kind::Space;
        double top = 0;
        double height = 0;
        std::vector<double> x;             // each paragraph's left edge
        std::vector<double> y;             // each paragraph's top, from the element's top
        std::vector<double> widths;        // each paragraph's layout width
        std::vector<double> longestLines;  // each paragraph's widest laid-out line
        std::vector<int> lineCounts;       // each paragraph's number of lines
    };
    std::vector<Placement> placements() const;

    // The height of the image without a logo: margins of 8, every element followed by a gap of 9.
    int imageHeight() const;
    // Draws the column into a white image of dotsPerLine() × imageHeight(). With a logo, the logo is drawn
    // first, centred at the top and scaled to fit (at most 45 % of the content width and 110 dots high, never
    // enlarged), and the column starts below it; `invertLogo` draws it with red, green and blue inverted.
    QImage paint(const QImage& logo = QImage(), bool invertLogo = false) const;

private:
    struct Paragraph {
        std::unique_ptr<QTextLayout> layout;
        double width = 0;
        double height = 0;
        double longestLine = 0;
        int lineCount = 0;
        bool cutWords = false;  // a word wider than the width had to be cut
    };
    struct Element {
        Placement::Kind kind = Placement::Kind::Space;
        bool boxed = false;
        std::vector<Paragraph> paragraphs;
        bool isRule = false;
        std::optional<double> fixedHeight;
        std::vector<double> xOffsets;
        std::vector<double> yOffsets;  // empty: every paragraph at the element's top

        double yOffset(std::size_t paragraph) const;
        double height() const;
    };

    double columnHeight() const;
    const QFont& fontOf(double pointSize, bool bold) const;
    Paragraph para(const QString& text, Align align, double width, double size, bool bold) const;
    Paragraph laidOut(const QString& drawable, Align align, double width, double fontSize, bool bold,
                      bool cutAnywhere) const;
    double startOffset(double width) const;
    void paintColumn(QPainter& painter, double top) const;

    int m_dotsPerLine;
    double m_textScale;
    Qt::LayoutDirection m_direction;
    std::vector<Element> m_elements;
    double m_quantityWidth = 0;
    mutable QHash<QPair<double, bool>, QFont> m_fonts;
};

// The text with every run of Latin digits and letters that holds a digit (numbers, ids, phones, dates and
// times: runs joined by single "-", "/", ":", ".", "," or spaces, with an attached "-", "+" or "#" before and a
// trailing "%"; a text's opening "- " or "+ " before a number goes with it) wrapped in a left-to-right isolate,
// U+2066 … U+2069: inside right-to-left text the bidirectional algorithm would otherwise order the groups of
// "0100 123 4567" from right to left.
QString isolateLeftToRightRuns(const QString& text);

// The scale of a logo of that size on a column of that content width: the smallest of 0.45 × C / width,
// 110 / height and 1.
double logoScale(QSize logo, double contentWidth);

}  // namespace velbay
