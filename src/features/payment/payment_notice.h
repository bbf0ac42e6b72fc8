#pragma once

// A message of the payment flow for the cashier. The sheet shows the messages of a commit while it is
// open; what runs on after it closed (the receipt, a step after the order was stored) goes to the selling
// screen's messenger as an AfterSaleNotice, which the screen puts in words (afterSaleNoticeOf,
// payment_sheet.h). The app gives the messenger as a function that outlives the sheet.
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

// What went wrong after the sale was stored:
//     receiptPrintFailed  the customer receipt did not print; `detail` is the printer's answer ("—" without one)
//     receiptPrintError   the customer receipt could not be made; `detail` is what went wrong
//     stepFailed          a step after the order was stored (closing its table's tab, its takeaway tickets);
//                         `detail` is the step's own message
struct AfterSaleNotice {
    enum class Kind { receiptPrintFailed, receiptPrintError, stepFailed };

    Kind kind = Kind::stepFailed;
    QString detail = {};

    friend bool operator==(const AfterSaleNotice&, const AfterSaleNotice&) = default;
};

using PaymentMessenger = std::function<void(const AfterSaleNotice&)>;

}  // namespace velbay
