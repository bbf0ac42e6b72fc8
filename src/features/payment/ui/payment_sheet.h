#pragma once

// The payment sheet: where the cashier takes payment for the cart. The selling screen opens it from the
// cart panel's Charge and awaits it:
//     const std::optional<QString> orderId = co_await showPaymentSheet(this, container(), hooks);
// It answers the stored order's id, or nothing when it was closed without a sale (a partial payment also
// closes it without an id: the order stays open). A user without any payment key sees only a refusal.
//
// The sheet takes from its opener what it may not name itself: the selling screen's messenger, for the
// messages of what runs on after the sheet has closed (the receipt, a step after the order was stored),
// and the customer picker, so that payment does not depend on the customers feature's screen. The app
// composes both.
#include "core/state/container.h"
#include "features/payment/payment_notice.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velbay {

class Screen;

struct PaymentSheetHooks {
    using PickCustomer = std::function<QCoro::Task<std::optional<QString>>(QWidget* anchor)>;

    // Shows a message on the selling screen; it must outlive the sheet.
    PaymentMessenger messenger;
    // Opens the customer picker over `anchor`; answers the picked or created customer's id, or nothing.
    PickCustomer pickCustomer;
};

QCoro::Task<std::optional<QString>> showPaymentSheet(Screen* context, Container& container, PaymentSheetHooks hooks);

// What the selling screen shows of `notice`, in red: a receipt's failure for 6 s, a later step's for 4 s.
PaymentNotice afterSaleNoticeOf(const AfterSaleNotice& notice, bool isAr);

}  // namespace velbay
