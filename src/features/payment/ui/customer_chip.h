#pragma once

#include "core/models/cart.h"
#include "core/repositories/customers_repository.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/payment/ui/payment_sheet.h"

#include <QCoro/QCoroTask>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace velbay::payment {

// The payment sheet header's customer: a tap picks one, a long press takes an attached one off the cart.
class CustomerChip : public QPushButton {
public:
    CustomerChip(Container& container, PaymentSheetHooks::PickCustomer picker, QWidget* parent);

    void display(const CartState& cart, bool isAr);

    // What a long press does; also the tests' way to it.
    void longPress();

private:
    QCoro::Task<void> lookUp(QString customerId);
    QCoro::Task<void> pick();

    Container& m_container;
    PaymentSheetHooks::PickCustomer m_pick;
    Lifetime* m_alive;
    QTimer m_press;
    bool m_longPressed = false;
    bool m_attached = false;
    bool m_isAr = false;
    std::optional<QString> m_lookedUp;
    std::optional<CustomerRow> m_row;
};

}  // namespace velbay::payment
