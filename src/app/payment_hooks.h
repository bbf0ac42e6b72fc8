#pragma once

// What the payment sheet takes from the selling screen, composed here so that payment names neither the
// selling screen nor the customers feature's sheet:
//     co_await showPaymentSheet(this, container(), paymentSheetHooksFor(this, container()));
#include "features/payment/ui/payment_sheet.h"

namespace velbay {

class Screen;

// Messages go to `sellingScreen` as snack bars (red for errors) for as long as it exists; the customer
// chip opens the customer picker.
PaymentSheetHooks paymentSheetHooksFor(Screen* sellingScreen, Container& container);

}  // namespace velbay
