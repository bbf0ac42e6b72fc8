#pragma once

// The orders of the cashier's open shift, newest first, with a search by order number and a menu per order:
// Reprint (also a tap on the row), Void order (after a manager's approval) and Refund order (the refund
// sheet). Without "pos.order.view_history" only the open orders are listed. The list follows the orders
// table, so a void or refund shows without a refresh. Reprint emits receiptAsked; the app's flow opens the
// receipt.
#include "features/orders/orders_history.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>

#include <memory>

class QLineEdit;
class QVBoxLayout;

namespace velbay {

class StatePage;
class TopBar;

class OrdersHistoryScreen : public Screen {
    Q_OBJECT
public:
    // `orders` is the list it shows (watchShiftOrders).
    OrdersHistoryScreen(Container& container, std::unique_ptr<ShiftOrders> orders);
    ~OrdersHistoryScreen() override;

    // The menu's actions for `order`.
    void reprint(const OrderRow& order);
    QCoro::Task<void> voidOrder(OrderRow order);
    QCoro::Task<void> refund(OrderRow order);

    void retranslate() override;

signals:
    void receiptAsked(const QString& orderId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    bool mayViewHistory() const;
    QWidget* tileFor(const OrderRow& order);

    TopBar* m_topBar;
    QLineEdit* m_search;
    StatePage* m_page;
    QVBoxLayout* m_tiles;
    std::unique_ptr<ShiftOrders> m_orders;
    QString m_query;
};

}  // namespace velbay
