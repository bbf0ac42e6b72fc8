/*
 * Holds the floor plan's words as compile-time pairs, English first and Arabic second. Some are
 * fragments joined around a value, so their leading and trailing spaces are part of the text:
 * FloorTile puts the seats suffix straight after the number, and 4 becomes "4 seats".
 */
#pragma once

// The floor plan's own texts, kept beside it so that a new one rebuilds this screen only; the table's
// title and the pick mode's texts are the shared ones (texts::hubTables, tablesPickTitle, tablesBusy).
#include "shared/l10n/app_localizations.h"

namespace velbay::texts {

inline constexpr TextPair floorArrange{"Arrange floor", "ترتيب الصالة"};
inline constexpr TextPair floorArrangeDone{"Done", "تم"};
// The promise of automatic saving rests on FloorCanvas::endDrag, which asks for a save at each
// release.
inline constexpr TextPair floorArrangeHint{
    "Drag a table to move it; pull the corner handle to resize. Changes save automatically.",
    "اسحب الطاولة لتحريكها، واسحب الزاوية لتغيير الحجم. يُحفظ تلقائيًا."};
inline constexpr TextPair floorEmpty{"No tables yet. Tap + to add one.", "لا توجد طاولات بعد. اضغط + لإضافة واحدة."};
inline constexpr TextPair floorOtherSection{"Other", "أخرى"};
// After the number of seats.
inline constexpr TextPair floorSeats{" seats", " مقاعد"};
// FloorTile shrinks this word to fit and leaves the pill out rather than cut it, so a longer
// wording can cost small tiles their badge.
inline constexpr TextPair floorReady{"READY", "جاهز"};

// The status words share a tile's narrow bottom line, where the font shrinks first and the word is
// then elided; keep them short.
inline constexpr TextPair floorStatusFree{"Free", "متاحة"};
inline constexpr TextPair floorStatusOccupied{"Occupied", "مشغولة"};
inline constexpr TextPair floorStatusBillRequested{"Bill requested", "طلب الحساب"};
inline constexpr TextPair floorStatusReserved{"Reserved", "محجوزة"};
inline constexpr TextPair floorStatusCleaning{"Cleaning", "تنظيف"};

inline constexpr TextPair floorOpenOrder{"Open order", "فتح الطلب"};
inline constexpr TextPair floorSeatParty{"Seat party", "إجلاس ضيوف"};
inline constexpr TextPair floorReserve{"Reserve", "حجز"};
inline constexpr TextPair floorTransferOrder{"Transfer order", "نقل الطلب"};
inline constexpr TextPair floorCloseBill{"Close bill", "إغلاق الفاتورة"};
inline constexpr TextPair floorMarkFree{"Mark free", "تحرير الطاولة"};

// For a table whose order is known to be running; the next text is for an order whose state could
// not be learned, where trying again later may help.
inline constexpr TextPair floorLiveOrder{
    "This table has an open order. Settle or transfer it before freeing the table.",
    "هذه الطاولة بها طلب مفتوح. قم بتسويته أو نقله قبل تفريغ الطاولة."};
inline constexpr TextPair floorOrderUnchecked{
    "The table's order cannot be checked now. Try again when the till is online.",
    "لا يمكن التحقق من طلب الطاولة الآن. حاول مرة أخرى عندما يكون الجهاز متصلاً."};
inline constexpr TextPair floorNoFreeTable{"No free table to transfer to.", "لا توجد طاولة متاحة للنقل إليها."};
inline constexpr TextPair floorTransferTitle{"Transfer to which table?", "نقل إلى أي طاولة؟"};
// Around the destination's label: before it, then after it.
inline constexpr TextPair floorOrderMovedBefore{"Order moved to ", "تم نقل الطلب إلى "};
// The label goes between the two parts: with T5 they read "Order moved to T5." A language that
// needs words after the label can put them here.
inline constexpr TextPair floorOrderMovedAfter{".", "."};

inline constexpr TextPair floorApprovalTitle{"Manager approval — add table", "موافقة المدير — إضافة طاولة"};
inline constexpr TextPair floorApprovalReason{"Reason for adding a table", "سبب إضافة الطاولة"};
inline constexpr TextPair floorAddTitle{"Add table", "إضافة طاولة"};
// FloorTableService::addTable trims the label and adds nothing when it is blank, while a blank
// section just means none.
inline constexpr TextPair floorAddLabel{"Label (e.g. T1)", "الاسم (مثلاً T1)"};
inline constexpr TextPair floorAddSection{"Section (optional)", "القسم (اختياري)"};
inline constexpr TextPair floorAddSeats{"Seats", "عدد المقاعد"};
inline constexpr TextPair floorConfirm{"Confirm", "تأكيد"};

}  // namespace velbay::texts
