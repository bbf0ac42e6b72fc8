#pragma once

// The warehouse screen's own texts, kept beside it so that a new one rebuilds this screen only; its title is
// the inventory screen's action (texts::inventoryWarehouseOrders), the source badges, "On hand" and "Draft"
// are the order requests' own, a failed load or dispatch shows the shared texts::somethingWentWrong, and the
// branches a refused dispatch names are joined by the shared texts::healedListSeparator.
#include "features/supply/production_order_model.h"
#include "features/supply/purchase_order_model.h"
#include "features/supply/ui/order_request_texts.h"
#include "shared/l10n/app_localizations.h"

namespace velbay::texts {

inline constexpr TextPair warehouseNone{"No warehouses yet.", "لا توجد مخازن بعد."};
inline constexpr TextPair warehousePicker{"Warehouse", "المخزن"};
inline constexpr TextPair warehouseRequestsTab{"Branch requests", "طلبات الفروع"};
inline constexpr TextPair warehousePurchaseTab{"Purchase orders", "أوامر الشراء"};
inline constexpr TextPair warehouseProductionTab{"Production orders", "أوامر الإنتاج"};

inline constexpr TextPair warehouseNoRequests{"No submitted branch requests.", "لا توجد طلبات فروع مُرسلة."};
inline constexpr TextPair warehouseRequested{"Requested", "المطلوب"};
inline constexpr TextPair warehouseRemaining{"Remaining", "المتبقي"};
inline constexpr TextPair warehouseBelowMin{"Below min", "أقل من الحد"};
inline constexpr TextPair warehouseConfirmQty{"Confirm qty", "تأكيد الكمية"};
inline constexpr TextPair warehousePerBranch{"Per branch", "حسب الفرع"};
inline constexpr TextPair warehouseConfirmCreate{"Confirm & create orders", "تأكيد وإنشاء الأوامر"};
inline constexpr TextPair warehouseOrdersCreated{"Orders created.", "تم إنشاء الأوامر."};
// A refused dispatch: "%1" lists the branches whose requests changed, e.g. "City Mall, Downtown".
inline constexpr TextPair warehouseRequestsChanged{
    "These requests changed before dispatch: %1. Check the quantities and confirm again.",
    "تغيّرت هذه الطلبات قبل الصرف: %1. راجع الكميات ثم أكّد مرة أخرى."};

inline constexpr TextPair warehouseNoPurchaseOrders{"No purchase orders yet.", "لا توجد أوامر شراء بعد."};
inline constexpr TextPair warehouseNoProductionOrders{"No production orders yet.", "لا توجد أوامر إنتاج بعد."};
// After the number of an order's lines.
inline constexpr TextPair warehouseOrderItems{"Items", "الأصناف"};
inline constexpr TextPair warehouseStatusConfirmed{"Confirmed", "مؤكد"};
inline constexpr TextPair warehouseStatusOrdered{"Ordered", "تم الطلب"};
inline constexpr TextPair warehouseStatusReceived{"Received", "تم الاستلام"};
inline constexpr TextPair warehouseStatusInProgress{"In progress", "قيد التنفيذ"};
inline constexpr TextPair warehouseStatusCompleted{"Completed", "مكتمل"};

inline TextPair warehousePurchaseStatusLabel(PurchaseOrderStatus status)
{
    switch (status) {
    case PurchaseOrderStatus::confirmed:
        return warehouseStatusConfirmed;
    case PurchaseOrderStatus::ordered:
        return warehouseStatusOrdered;
    case PurchaseOrderStatus::received:
        return warehouseStatusReceived;
    case PurchaseOrderStatus::draft:
        break;
    }
    return orderStatusDraft;
}

inline TextPair warehouseProductionStatusLabel(ProductionOrderStatus status)
{
    switch (status) {
    case ProductionOrderStatus::confirmed:
        return warehouseStatusConfirmed;
    case ProductionOrderStatus::inProgress:
        return warehouseStatusInProgress;
    case ProductionOrderStatus::completed:
        return warehouseStatusCompleted;
    case ProductionOrderStatus::draft:
        break;
    }
    return orderStatusDraft;
}

}  // namespace velbay::texts
