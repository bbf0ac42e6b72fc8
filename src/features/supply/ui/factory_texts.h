#pragma once

// The factory screen's own texts, kept beside it so that a new one rebuilds this screen only; the failure
// message is the shared one (texts::somethingWentWrong).
#include "shared/l10n/app_localizations.h"

namespace velbay::texts {

inline constexpr TextPair factoryTitle{"Production order", "أمر الإنتاج"};
inline constexpr TextPair factoryNotOpen{"This order is not open for the factory.", "هذا الأمر غير متاح للمصنع."};

inline constexpr TextPair factoryProduceQty{"Produce qty", "كمية الإنتاج"};
inline constexpr TextPair factoryRecalculate{"Recalculate", "إعادة الحساب"};
inline constexpr TextPair factoryRawNeeded{"Raw materials needed", "المواد الخام المطلوبة"};
inline constexpr TextPair factoryNeeded{"Needed", "المطلوب"};
inline constexpr TextPair factoryOnHand{"Factory on-hand", "متوفر بالمصنع"};
inline constexpr TextPair factoryGap{"Gap", "العجز"};
inline constexpr TextPair factoryGaps{"Raw material gaps", "عجز المواد الخام"};
inline constexpr TextPair factoryNoGaps{"No gaps — enough raw material.", "لا يوجد عجز — مواد خام كافية."};
inline constexpr TextPair factoryApprove{"Approve & start", "اعتماد وبدء"};
inline constexpr TextPair factoryApproved{"Production approved.", "تم اعتماد الإنتاج."};

inline constexpr TextPair factoryActualProduced{"Actual produced", "المنتَج الفعلي"};
inline constexpr TextPair factoryExpected{"Expected", "المتوقع"};
inline constexpr TextPair factoryActualConsumed{"Actual consumed", "المستهلك الفعلي"};
inline constexpr TextPair factorySubmitReport{"Submit report", "إرسال التقرير"};
inline constexpr TextPair factoryReportSubmitted{"Report submitted.", "تم إرسال التقرير."};

}  // namespace velbay::texts
