#pragma once

// The frame of every bottom sheet: white with rounded top corners, an optional drag handle, a height rule
// and room kept above the on-screen keyboard. A sheet derives from BottomSheet (or fills one in place),
// lays its content out on body() and is shown with showModal as a bottom sheet:
//     class TipSheet : public BottomSheet {
//     public:
//         TipSheet() : BottomSheet({.kind = BottomSheet::Height::Fraction, .percent = 75})
//         {
//             auto* column = new QVBoxLayout(body());
//             column->addWidget(...);
//         }
//     };
//     co_await showModal(anchor, new TipSheet, Modal::Kind::BottomSheet);
// The modal places the sheet with placement() whenever the window, the content or the keyboard changes, so a
// sheet never sets its own height or geometry. A button inside answers with Modal::of(this)->answer(...).
#include <QFrame>
#include <QRect>
#include <QSize>

class QLabel;

namespace velbay {

// How tall a bottom sheet is.
enum class SheetHeight {
    // As tall as the content asks, up to most of the window: a sheet that grows as parts appear.
    FitContent,
    // A fixed share of the window's height, whatever the content: a sheet whose list scrolls inside it.
    Fraction,
};

struct SheetHeightRule {
    SheetHeight kind = SheetHeight::FitContent;
    // The share of the window, for Fraction.
    int percent = 0;
    // A grip above the content, for a sheet that looks like it can be pulled down.
    bool handle = false;
};

class BottomSheet : public QFrame {
    Q_OBJECT
public:
    using Height = SheetHeight;
    using HeightRule = SheetHeightRule;

    // The largest share of the window a sheet that fits its content may take.
    static constexpr int kMaxPercent = 90;
    // A sheet is at least this wide (or the window's width when narrower).
    static constexpr int kMinWidth = 640;

    explicit BottomSheet(HeightRule rule = {}, QWidget* parent = nullptr);

    // Where the content goes: lay it out on this widget.
    QWidget* body() const { return m_body; }
    const HeightRule& heightRule() const { return m_rule; }

    // The geometry of a sheet whose content asks for `hint` inside a modal of `area`, keeping clear of the
    // bottom `keyboardHeight` pixels.
    static QRect placement(const QSize& area, const QSize& hint, const HeightRule& rule, int keyboardHeight);

    // How many pixels at the bottom of `window` the on-screen keyboard covers now (0 when it is hidden or the
    // platform has none).
    static int keyboardHeightOver(const QWidget* window);

private:
    HeightRule m_rule;
    QLabel* m_handle = nullptr;
    QWidget* m_body;
};

}  // namespace velbay
