#pragma once

// The words of the call-centre screens and tickets that no other feature uses.
#include "shared/l10n/app_localizations.h"

namespace velbay::callcenter_texts {

inline constexpr TextPair loadError{"Could not load orders", "تعذّر تحميل الطلبات"};
inline constexpr TextPair empty{"No incoming orders", "لا توجد طلبات واردة"};
inline constexpr TextPair deliveryCustomer{"Delivery customer", "عميل توصيل"};
inline constexpr TextPair itemsSuffix{" items", " صنف"};
inline constexpr TextPair accept{"Accept", "قبول"};
inline constexpr TextPair openShiftFirst{"Open a shift first", "افتح وردية أولاً"};
inline constexpr TextPair acceptedElsewhere{"Already accepted elsewhere", "تم قبول الطلب على جهاز آخر"};
inline constexpr TextPair area{"Area", "منطقة"};

}  // namespace velbay::callcenter_texts
