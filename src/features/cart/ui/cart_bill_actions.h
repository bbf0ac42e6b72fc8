#pragma once

// The table-side actions of the cart panel: "Print bill" prints the customer's bill on this till, or,
// when it cannot and the order went to the kitchen, hands it to the branch's cashier till through the
// order's cloud document (a bill request); "Call captain" calls a waiter to the order's table. Each
// button is disabled while its own flow runs, so a double tap prints or calls once.
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class QPushButton;

namespace velbay {

class CartPanel;

class CartBillActions : public QObject {
    Q_OBJECT
public:
    explicit CartBillActions(CartPanel& panel);

    QPushButton* printBillButton() const { return m_printBill; }
    QPushButton* callCaptainButton() const { return m_callCaptain; }

    // Follows the cart and the language.
    void refresh();

    QCoro::Task<void> printBill();
    QCoro::Task<void> callCaptain();

private:
    CartPanel& m_panel;
    QPushButton* m_printBill;
    QPushButton* m_callCaptain;
    bool m_printing = false;
    bool m_calling = false;
};

}  // namespace velbay
