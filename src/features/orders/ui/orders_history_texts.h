#pragma once

// The orders history's own texts, kept beside it so that a new one rebuilds this screen only.
#include "shared/l10n/app_localizations.h"

namespace velbay::texts {

// The title with the history permission; the screen reuses posRecentOrders for it.
inline constexpr TextPair historyOpenOrders{"Open orders", "الطلبات المفتوحة"};
inline constexpr TextPair historySearchHint{"Search by order #", "ابحث برقم الطلب"};
inline constexpr TextPair historyEmpty{"No orders for this shift yet.", "لا توجد طلبات في هذه الوردية بعد."};
inline constexpr TextPair historyPendingNumber{"Pending #", "رقم مؤقت #"};
// Before the till's own number, while the server's is not known.
inline constexpr TextPair historyPendingWords{"Pending", "رقم مؤقت"};
inline constexpr TextPair historyPendingSync{"Pending sync", "بانتظار المزامنة"};

inline constexpr TextPair historyStatusVoided{"Voided", "ملغى"};
inline constexpr TextPair historyStatusRefunded{"Refunded", "مسترَد"};
inline constexpr TextPair historyStatusPartiallyRefunded{"Partially refunded", "مسترَد جزئيًا"};
inline constexpr TextPair historyStatusPaid{"Paid", "مدفوع"};
inline constexpr TextPair historyStatusOpen{"Open", "مفتوح"};

inline constexpr TextPair historyReprint{"Reprint", "إعادة طباعة"};
inline constexpr TextPair historyVoid{"Void order", "إلغاء الطلب"};
inline constexpr TextPair historyRefund{"Refund order", "استرداد الطلب"};

inline constexpr TextPair historyVoidTitle{"Void order", "إلغاء طلب"};
inline constexpr TextPair historyVoidHint{"e.g. customer changed mind", "مثلاً: العميل غيّر رأيه"};
inline constexpr TextPair historyVoided{"Order voided.", "تم إلغاء الطلب."};
inline constexpr TextPair historyRefundedDone{"Order refunded.", "تم استرداد الطلب."};

}  // namespace velbay::texts
