/*
 * Holds pairs of one text in English and Arabic, in that order, from which an AppLocalizations
 * object picks when it is called with a pair. Being inline constexpr, each pair is a single object
 * across all sources that include it, so code may keep its address, as the adjust dialog's reason
 * table does. Some pairs are pieces of a sentence, and their spaces and brackets at the ends are
 * part of the text.
 */
#pragma once

// The inventory screens' own texts, kept beside them so that a new one rebuilds these screens only; the
// screen's title is the hub's (texts::hubInventory) and a failed load or save shows the shared
// texts::somethingWentWrong.
#include "shared/l10n/app_localizations.h"

namespace velbay::texts {

// The tab titles, which the screen sets by position: products at 0, ingredients at 1.
inline constexpr TextPair inventoryProductsTab{"Products", "المنتجات"};
inline constexpr TextPair inventoryIngredientsTab{"Ingredients", "المكونات"};
inline constexpr TextPair inventoryOrderRequests{"Order requests", "طلبات التوريد"};
inline constexpr TextPair inventoryWarehouseOrders{"Warehouse orders", "طلبات المخزن"};
// Replaces the plain bar text below while a count is due; refreshStocktakeBar() picks between the
// two.
inline constexpr TextPair inventoryStocktakeDue{"Stocktake is due — run a count.",
                                                "موعد الجرد حان — اعمل جرد للمخزون."};
inline constexpr TextPair inventoryStocktake{"Stocktake", "جرد المخزون"};
inline constexpr TextPair inventoryStocktakeStart{"Start", "ابدأ الجرد"};
inline constexpr TextPair inventorySearchHint{"Search products…", "ابحث عن صنف…"};
// Shown whenever the list has no rows to show, so it also appears when the products themselves are
// loaded but shown() is empty.
inline constexpr TextPair inventoryNoProducts{"No products in this branch yet.", "لا توجد أصناف في هذا الفرع بعد."};
inline constexpr TextPair inventoryNoIngredients{"No ingredients yet.", "لا توجد مكونات بعد."};

// The dialog puts a lock symbol and a space before this text, so neither language carries one.
inline constexpr TextPair adjustOnHandHidden{"On-hand hidden — shown after a stocktake",
                                             "الكمية مخفية — تظهر بعد الجرد"};
inline constexpr TextPair adjustBy{"Adjust by", "تعديل بمقدار"};
inline constexpr TextPair adjustReason{"Reason", "السبب"};
inline constexpr TextPair adjustNotes{"Notes", "ملاحظات"};
inline constexpr TextPair adjustCancel{"Cancel", "إلغاء"};
inline constexpr TextPair adjustConfirm{"Confirm", "تأكيد"};
// The title and the hint go to the manager's approval dialog, not to the adjust dialog that opens
// it.
inline constexpr TextPair adjustApprovalTitle{"Adjust stock", "تعديل المخزون"};
inline constexpr TextPair adjustApprovalHint{"e.g. expired item", "مثلاً: انتهاء صلاحية"};
// Before the new quantity, which is followed by ".".
inline constexpr TextPair adjustNewOnHand{"New on-hand: ", "الكمية الجديدة: "};

// The reason table of the adjust dialog points to these six by name. A new reason needs a text
// here and an entry there before it can be chosen.
inline constexpr TextPair stockReasonAdjustment{"Manual adjustment", "تعديل يدوي"};
inline constexpr TextPair stockReasonCount{"Stock count", "جرد"};
inline constexpr TextPair stockReasonWaste{"Waste", "هالك"};
inline constexpr TextPair stockReasonTransferIn{"Transfer in", "تحويل وارد"};
inline constexpr TextPair stockReasonTransferOut{"Transfer out", "تحويل صادر"};
inline constexpr TextPair stockReasonPurchase{"Purchase", "شراء"};

inline constexpr TextPair ingredientFactory{"Factory", "تصنيع"};
// Reads like stockReasonPurchase but names where an item comes from, so the two can be reworded
// separately.
inline constexpr TextPair ingredientPurchase{"Purchase", "شراء"};
inline constexpr TextPair cycleDaily{"Daily", "يومي"};
inline constexpr TextPair cycleWeekly{"Weekly", "أسبوعي"};
inline constexpr TextPair cycleMonthly{"Monthly", "شهري"};
// Labels of the details sheet. Each stands in its own grid cell, so none ends in a colon.
inline constexpr TextPair ingredientSupplyType{"Supply type", "نوع التوريد"};
inline constexpr TextPair ingredientPurchaseCycle{"Purchase cycle", "دورة الشراء"};
inline constexpr TextPair ingredientUnit{"Unit", "الوحدة"};
inline constexpr TextPair ingredientSubUnit{"Sub-unit", "وحدة فرعية"};
inline constexpr TextPair ingredientCategory{"Category", "الفئة"};
// The value beside it is a bare number with two decimals.
inline constexpr TextPair ingredientCost{"Cost / unit", "التكلفة / وحدة"};
// The label names the unit because the value is shown as a number alone, such as 7.
inline constexpr TextPair ingredientCountInterval{"Default count interval (days)", "فترة الجرد الافتراضية (أيام)"};

inline constexpr TextPair stocktakeProductsTab{"Products", "المنتجات"};
// The Arabic word differs from the one in inventoryIngredientsTab, so the two pairs are not
// interchangeable.
inline constexpr TextPair stocktakeIngredientsTab{"Ingredients", "الخامات"};
inline constexpr TextPair stocktakeNotice{
    "Enter the actual counted quantity. The system on-hand is hidden until you finish.",
    "اكتب الكمية الفعلية المعدودة. الرصيد في النظام مخفي حتى تنهي الجرد."};
inline constexpr TextPair stocktakeSearchHint{"Search item", "بحث عن صنف"};
// Before the number of entered counts, which is followed by ")".
inline constexpr TextPair stocktakeFinish{"Finish stocktake (", "إنهاء الجرد ("};
inline constexpr TextPair stocktakeCountHint{"Count", "العدد"};
inline constexpr TextPair stocktakeNoItems{"No items", "لا توجد أصناف"};
inline constexpr TextPair stocktakeNoIngredients{"No ingredients", "لا توجد خامات"};
inline constexpr TextPair stocktakeLoadFailed{"Something went wrong", "حدث خطأ"};
inline constexpr TextPair stocktakeApprovalTitle{"Authorise stocktake", "اعتماد الجرد"};
inline constexpr TextPair stocktakeApprovalHint{"Stocktake note", "سبب/ملاحظة الجرد"};
inline constexpr TextPair stocktakeIngredientFailed{"Could not save the ingredient count (check connection).",
                                                    "تعذّر حفظ جرد الخامات (تحقق من الاتصال)."};

inline constexpr TextPair stocktakeResultTitle{"Stocktake result", "نتيجة الجرد"};
// Around the number of items whose count differs: before it, then after it.
inline constexpr TextPair stocktakeResultVarianceBefore{"Stocktake done — ", "تم الجرد — "};
// Begins with a space because it follows the number directly: with 3 the English line reads
// "Stocktake done — 3 item(s) with a variance."
inline constexpr TextPair stocktakeResultVarianceAfter{" item(s) with a variance.", " صنف به فرق."};
// A whole sentence that takes no number, unlike the two pieces above.
inline constexpr TextPair stocktakeResultClean{"Stocktake done — no discrepancies.", "تم الجرد — لا توجد فروقات."};
inline constexpr TextPair stocktakeResultItem{"Item", "الصنف"};
inline constexpr TextPair stocktakeResultCounted{"Counted", "المعدود"};
inline constexpr TextPair stocktakeResultSystem{"System", "النظام"};
inline constexpr TextPair stocktakeResultVariance{"Variance", "الفرق"};
inline constexpr TextPair stocktakeResultDone{"Done", "تم"};

}  // namespace velbay::texts
