#pragma once

// A message of the payment flow for the cashier. The sheet shows the messages of a commit while it is
// open; what runs on after it closed (the receipt, a step after the order was stored) goes to the selling
// screen's messenger, which the app gives as a function that outlives the sheet.
#include <QString>

#include <chrono>
#include <functional>

namespace velbay {

struct PaymentNotice {
    QString text;
    std::chrono::milliseconds duration = std::chrono::seconds(4);
    bool error = false;  // shown in red

    friend bool operator==(const PaymentNotice&, const PaymentNotice&) = default;
};

using PaymentMessenger = std::function<void(const PaymentNotice&)>;

}  // namespace velbay
