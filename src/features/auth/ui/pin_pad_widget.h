#pragma once

// The PIN entry parts shared by the sign-in screen and the manager approval dialog: a row of dots that
// shows how many digits are typed, and an on-screen keypad. Neither takes keyboard input: a PIN is only
// ever typed on the keypad.
#include <QWidget>

#include <array>

class QGridLayout;
class QPushButton;
class QVariantAnimation;

namespace velbay {

// A centred row of six circles, the first `count` filled, each with a ring of the accent colour.
class PinDotsWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDots = 6;

    // `animated`: a dot fills and empties over 120 ms instead of at once.
    PinDotsWidget(int dotDiameter, bool animated, QWidget* parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    int m_count = 0;
    std::array<qreal, kDots> m_fill{};
    std::array<qreal, kDots> m_fillFrom{};
    QVariantAnimation* m_animation = nullptr;
};

// Rows 1 2 3, 4 5 6, 7 8 9 and a last row of an empty cell, 0 and backspace, as round keys. The keys
// read left to right in either language, like any numeric keypad. Keys are named "key0".."key9" and
// "backspaceKey".
class PinKeypadWidget : public QWidget {
    Q_OBJECT
public:
    // Keys start at `keyDiameter` with digits of `digitPointSize`; fitHeight() may make them smaller.
    PinKeypadWidget(int keyDiameter, int digitPointSize, QWidget* parent = nullptr);

    // The smallest key still taken reliably by a fingertip.
    static constexpr int kSmallestKey = 56;

    // Sizes the keys so the keypad is at most `height` tall: never larger than the diameter it was made
    // with, never smaller than `smallest` (then the page around it scrolls). Digits shrink with the keys.
    void fitHeight(int height, int smallest = kSmallestKey);
    int keyDiameter() const { return m_diameter; }
    // The keypad's height with keys of `diameter`.
    static int heightFor(int diameter);

    void setDigitsEnabled(bool enabled);
    void setBackspaceEnabled(bool enabled);

signals:
    void digitPressed(int digit);
    void backspacePressed();

private:
    void applyDiameter(int diameter);

    const int m_largest;
    const int m_largestPointSize;
    int m_diameter = 0;
    QGridLayout* m_grid;
    std::array<QPushButton*, 10> m_digits{};
    QPushButton* m_backspace;
};

}  // namespace velbay
