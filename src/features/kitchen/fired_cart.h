#pragma once

// The cart a kitchen fire works on, handed to the fire by whoever holds it. The fire reads it only when its
// turn comes (a fire that waited for another works on the cart as it is by then) and tells it what went
// out: the order the lines now belong to and which lines count as sent. The table's tab is written by the
// fire itself, with the order, from the row the holder makes of the cart as the send leaves it.
#include "core/db/tables/held_carts_table.h"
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

    // Brings the cart level with its fired order as the cloud holds it, before a later send is worked out.
    virtual QCoro::Task<void> catchUpWithFiredOrder() = 0;
    virtual CartState cartToFire() const = 0;
    virtual void setFireOrderId(const std::optional<QString>& orderId) = 0;
    virtual void markLinesSent(const QSet<QString>& lineIds) = 0;
    virtual void markAllSent() = 0;
    // The tab of the cart's table holding `sent`; `tableLabel` is the table's label when it could be read.
    virtual HeldCartRow tableTabOf(const CartState& sent, const std::optional<QString>& tableLabel) const = 0;

protected:
    ~FiredCart() = default;
};

}  // namespace velbay
