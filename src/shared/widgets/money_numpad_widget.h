#pragma once

// The on-screen keypad a cashier types money with: rows 1 2 3, 4 5 6, 7 8 9 and C 0 backspace, as white
// raised tiles that share out whatever room the parent gives the keypad, as a block centred in it: rows of
// equal height, keys of equal width, and no key taller than wide or wider than tall (a short keypad keeps
// keys of a finger's width). It holds no amount: it only says
// which key was tapped, and the screen applies MoneyEntry (core/utils/money_entry.h) to its own amount:
//     auto* pad = new MoneyNumpad(this);
//     connect(pad, &MoneyNumpad::keyPressed, this, [this](const QString& key) {
//         m_amount = MoneyEntry::apply(m_amount, key);
//         showAmount();
//     });
// Keys are named "key0".."key9", "clearKey" and "backspaceKey"; they read left to right in either language.
#include <QWidget>

namespace velbay {

class MoneyNumpad : public QWidget {
    Q_OBJECT
public:
    explicit MoneyNumpad(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // A digit key: its label, "0".."9".
    void digitPressed(const QString& label);
    void backspacePressed();
    void clearPressed();
    // Any key, as MoneyEntry names it: the digit's label, MoneyEntry::kClear or MoneyEntry::kBackspace.
    void keyPressed(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_keys;
};

}  // namespace velbay
