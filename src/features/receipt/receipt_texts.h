#pragma once

// The receipt screen's own texts and those of the shared receipt text, kept beside them so that a new one
// rebuilds this feature only. The receipt's lines are in the receipt's language, the rest in the screen's.
#include "shared/l10n/app_localizations.h"

namespace velbay::texts {

inline constexpr TextPair receiptScreenTitle{"Receipt", "الإيصال"};
inline constexpr TextPair receiptScreenPaid{"Paid", "تم الدفع"};
// Above the receipt of an order that is not paid.
inline constexpr TextPair receiptScreenOpen{"Open", "مفتوح"};
inline constexpr TextPair receiptScreenVoided{"Voided", "ملغى"};
inline constexpr TextPair receiptScreenRefunded{"Refunded", "مسترَد"};
inline constexpr TextPair receiptScreenPartiallyRefunded{"Partially refunded", "مسترَد جزئيًا"};
// The order number still unknown, on screen.
inline constexpr TextPair receiptPendingNumber{"Pending #", "رقم مؤقت #"};
// The order number still unknown, in the shared text.
inline constexpr TextPair receiptTextPendingNumber{"Pending #", "رقم مؤقت"};
inline constexpr TextPair receiptTaxNumber{"Tax #: ", "الرقم الضريبي: "};
inline constexpr TextPair receiptSubtotal{"Subtotal", "الإجمالي الفرعي"};
inline constexpr TextPair receiptDiscount{"Discount", "خصم"};
// The VAT rate goes in for %1.
inline constexpr TextPair receiptVat{"VAT (%1%)", "ضريبة القيمة المضافة (%1%)"};
inline constexpr TextPair receiptDeliveryFee{"Delivery fee", "رسوم التوصيل"};
inline constexpr TextPair receiptTotal{"Total", "الإجمالي"};
inline constexpr TextPair receiptChange{"Change", "الباقي"};
inline constexpr TextPair receiptPrint{"Print receipt", "طباعة الإيصال"};
inline constexpr TextPair receiptShare{"Send via WhatsApp", "إرسال عبر واتساب"};
inline constexpr TextPair receiptNewOrderButton{"New order", "طلب جديد"};
// The same words in both languages.
inline constexpr TextPair receiptLinkCopied{"WhatsApp link copied — paste into WhatsApp",
                                            "WhatsApp link copied — paste into WhatsApp"};

}  // namespace velbay::texts
