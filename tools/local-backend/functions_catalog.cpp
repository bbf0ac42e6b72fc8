/*
 * Passes one registry to each function's add routine in turn. PIN sign-in and stocktake are also
 * handed the same throttle object, so replacing it for one of them would separate the two.
 */
#include "local-backend/functions_catalog.h"

#include "local-backend/apply_stocktake.h"
#include "local-backend/create_expense_item.h"
#include "local-backend/open_shift.h"
#include "local-backend/pin_sign_in.h"
#include "local-backend/record_drawer_top_up.h"
#include "local-backend/record_purchase.h"
#include "local-backend/record_shift_deliveries.h"

namespace velbay::backend {

void registerFunctions(CallableRegistry& registry, SignInThrottle& throttle)
{
    addPinSignIn(registry, throttle);
    addOpenShift(registry);
    addRecordDrawerTopUp(registry);
    addRecordPurchase(registry);
    addCreateExpenseItem(registry);
    addRecordShiftDeliveries(registry);
    addApplyStocktake(registry, throttle);
}

}  // namespace velbay::backend
