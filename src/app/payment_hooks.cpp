/*
 * Builds the callbacks through which the payment sheet shows notices on the selling screen and
 * opens the customer picker.
 */
#include "app/payment_hooks.h"

#include "features/customers/ui/customer_picker_sheet.h"
#include "shared/widgets/screen.h"
#include "shared/widgets/snack_bar.h"

#include <QPointer>

namespace velbay {

PaymentSheetHooks paymentSheetHooksFor(Screen* sellingScreen, Container& container)
{
    const QPointer<Screen> screen(sellingScreen);
    return PaymentSheetHooks{
        .messenger =
            [screen](const AfterSaleNotice& told) {
                // A notice may come after the screen has closed; the pointer is then null and the
                // notice is dropped.
                if (screen) {
                    const PaymentNotice notice = afterSaleNoticeOf(told, screen->l10n().isArabic());
                    showSnackBar(screen, notice.text, notice.duration,
                                 notice.error ? SnackBarTone::error : SnackBarTone::normal);
                }
            },
        .pickCustomer =
            [&container](QWidget* anchor) {
                // The container is captured by reference and must outlive the hooks.
                return showCustomerPickerSheet(anchor, container, CustomerPicker::Parts::of(container));
            },
    };
}

}  // namespace velbay
