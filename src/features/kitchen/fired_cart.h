#pragma once

// The cart a kitchen fire works on, handed to the fire by whoever holds it. The fire reads it only when its
// turn comes (a fire that waited for another works on the cart as it is by then) and tells it what went
// out: the order the lines now belong to, which lines count as sent, and that a table's tab is to be saved.
#include "core/models/cart.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <optional>

namespace velbay {

class FiredCart {
public:
    FiredCart() = default;
    FiredCart(const FiredCart&) = delete;
    FiredCart& operator=(const FiredCart&) = delete;

    virtual CartState cartToFire() const = 0;
    virtual void setFireOrderId(const std::optional<QString>& orderId) = 0;
    virtual void markLinesSent(const QSet<QString>& lineIds) = 0;
    virtual void markAllSent() = 0;
    virtual QCoro::Task<void> saveTableTab() = 0;

protected:
    ~FiredCart() = default;
};

}  // namespace velbay
