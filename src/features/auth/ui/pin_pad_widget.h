#pragma once

// The PIN entry parts shared by the sign-in screen and the manager approval dialog: a row of dots that
// shows how many digits are typed, and an on-screen keypad. Neither takes keyboard input: a PIN is only
// ever typed on the keypad.
#include <QWidget>

#include <array>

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
    PinKeypadWidget(int keyDiameter, int digitPointSize, QWidget* parent = nullptr);

    void setDigitsEnabled(bool enabled);
    void setBackspaceEnabled(bool enabled);

signals:
    void digitPressed(int digit);
    void backspacePressed();

private:
    std::array<QPushButton*, 10> m_digits{};
    QPushButton* m_backspace;
};

}  // namespace velbay
