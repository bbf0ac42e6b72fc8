#pragma once

// The one table of interface texts, English first, Arabic second, grouped by the screen that shows them.
// Add a pair here; pick it with AppLocalizations (shared/l10n/app_localizations.h).
#include "shared/l10n/app_localizations.h"

namespace velbay::texts {

// Shared by every flow.
inline constexpr TextPair somethingWentWrong{"Something went wrong. Please try again.",
                                             "حدث خطأ. يرجى المحاولة مرة أخرى."};
inline constexpr TextPair language{"Language", "اللغة"};
inline constexpr TextPair ok{"OK", "حسناً"};
inline constexpr TextPair cancel{"Cancel", "إلغاء"};
inline constexpr TextPair languageNotSaved{"The language could not be saved on this device.",
                                           "تعذر حفظ اللغة على هذا الجهاز."};

// Splash (the same in both languages).
inline constexpr TextPair splashTagline{"Restaurant POS · نقاط بيع المطاعم", "Restaurant POS · نقاط بيع المطاعم"};

// Device setup.
inline constexpr TextPair deviceSetupTitle{"Device setup", "إعداد الجهاز"};
inline constexpr TextPair deviceSetupHeading{"Connect this device to your restaurant", "اربط هذا الجهاز بمطعمك"};
inline constexpr TextPair deviceSetupExplanation{
    "Enter the restaurant code from your dashboard. This device will then serve that restaurant until you change "
    "it.",
    "أدخل رمز المطعم من لوحة التحكم. سيخدم هذا الجهاز ذلك المطعم حتى تقوم بتغييره."};
inline constexpr TextPair restaurantCode{"Restaurant code", "رمز المطعم"};
inline constexpr TextPair restaurantCodeHint{"restaurant-id", "restaurant-id"};
inline constexpr TextPair continueAction{"Continue", "متابعة"};
inline constexpr TextPair restaurantCodeInvalid{
    "This restaurant code is not valid. Check it on your dashboard and try again.",
    "رمز المطعم هذا غير صالح. تحقق منه في لوحة التحكم وحاول مرة أخرى."};

// Sync status chip (the counted lines are plural forms in features/sync/sync_status_texts.cpp).
inline constexpr TextPair syncSyncing{"Syncing…", "جارٍ المزامنة…"};
inline constexpr TextPair syncAllSynced{"All synced", "كل شيء متزامن"};
inline constexpr TextPair syncOffline{"Offline", "غير متصل"};
inline constexpr TextPair syncRetryQueued{"Retry queued", "إعادة محاولة قيد الانتظار"};
inline constexpr TextPair syncFailed{"Sync failed — manager required", "فشل المزامنة — مطلوب مدير"};
inline constexpr TextPair syncTapToRetry{"tap to retry", "اضغط لإعادة المحاولة"};
inline constexpr TextPair syncRetryingBlocked{"Retrying blocked operations…", "تتم إعادة محاولة العمليات المعلّقة…"};

}  // namespace velbay::texts
