/*
 * Holds the English and Arabic wording of the order request screens and maps period, status and
 * basis values to it. The label functions return the pair with both languages, and the caller
 * picks one when it shows the text. Each of their switches lets one value break out to the return
 * at the end, so a value that no case names still gets a label.
 */
#pragma once

// The order request screens' own texts, kept beside them so that a new one rebuilds these screens only;
// the failure message and "Cancel" are the shared ones (texts::somethingWentWrong, texts::cancel).
#include "features/supply/order_request_model.h"
#include "shared/l10n/app_localizations.h"

namespace velbay::texts {

inline constexpr TextPair orderRequestsTitle{"Order requests", "طلبات التوريد"};
inline constexpr TextPair orderRequestsNew{"New request", "طلب جديد"};
inline constexpr TextPair orderRequestsEmpty{"No order requests yet.", "لا توجد طلبات توريد بعد."};

inline constexpr TextPair orderPeriodDaily{"Daily", "يومي"};
inline constexpr TextPair orderPeriodWeekly{"Weekly", "أسبوعي"};
inline constexpr TextPair orderPeriodMonthly{"Monthly", "شهري"};

inline constexpr TextPair orderStatusDraft{"Draft", "مسودة"};
inline constexpr TextPair orderStatusSubmitted{"Submitted", "مُرسل"};
inline constexpr TextPair orderStatusReviewed{"Reviewed", "تمت المراجعة"};
inline constexpr TextPair orderStatusDispatched{"Dispatched", "تم الصرف"};

inline constexpr TextPair orderCycle{"Order cycle", "دورة الطلب"};
inline constexpr TextPair orderSuggestBasedOn{"Suggest based on", "الاقتراح بناءً على"};
inline constexpr TextPair orderBasisRecipe{"Recipe", "الوصفة"};
inline constexpr TextPair orderBasisActual{"Actual", "الفعلي"};
inline constexpr TextPair orderBasisHigher{"Higher of both", "الأعلى منهما"};
inline constexpr TextPair orderBuffer{"Buffer", "هامش الأمان"};
inline constexpr TextPair orderGenerate{"Generate", "إنشاء"};

inline constexpr TextPair orderRequestTitle{"Order request", "طلب التوريد"};
// The warehouse screen's source badges use this pair and the next one too, so a new wording shows
// there as well.
inline constexpr TextPair orderSourceFactory{"Factory", "تصنيع"};
inline constexpr TextPair orderSourcePurchase{"Purchase", "شراء"};
inline constexpr TextPair orderOnHand{"On hand", "المتوفر"};
// Same words as orderBasisRecipe, but a separate text: that one labels a basis chip, and rewording
// either leaves the other alone.
inline constexpr TextPair orderRecipe{"Recipe", "الوصفة"};
inline constexpr TextPair orderActual{"Actual", "الفعلي"};
inline constexpr TextPair orderVariance{"Variance", "الفرق"};
inline constexpr TextPair orderQty{"Order qty", "كمية الطلب"};
inline constexpr TextPair orderAccepted{"Accepted", "مقبول"};
// Also the word behind the number of skipped lines in the builder's footer, so it has to read well
// there, as in "2 Skip".
inline constexpr TextPair orderSkip{"Skip", "تخطٍّ"};
inline constexpr TextPair orderSaveDraft{"Save draft", "حفظ كمسودة"};
inline constexpr TextPair orderSubmit{"Submit to warehouse", "إرسال للمخزن"};
inline constexpr TextPair orderSubmitted{"Submitted to warehouse.", "تم الإرسال للمخزن."};
inline constexpr TextPair orderDraftSaved{"Draft saved.", "تم حفظ المسودة."};

// The label of a request's period and of its status.
inline TextPair orderPeriodLabel(PurchaseCycle cycle)
{
    // Weekly leaves the switch and is also the answer for a value not named here. With no default,
    // a compiler that warns about unhandled enum values can point out a new one.
    switch (cycle) {
    case PurchaseCycle::daily:
        return orderPeriodDaily;
    case PurchaseCycle::monthly:
        return orderPeriodMonthly;
    case PurchaseCycle::weekly:
        break;
    }
    return orderPeriodWeekly;
}

inline TextPair orderStatusLabel(OrderRequestStatus status)
{
    // Draft is the fallback, so a status without a case of its own would be shown as a draft.
    switch (status) {
    case OrderRequestStatus::submitted:
        return orderStatusSubmitted;
    case OrderRequestStatus::reviewed:
        return orderStatusReviewed;
    case OrderRequestStatus::dispatched:
        return orderStatusDispatched;
    case OrderRequestStatus::draft:
        break;
    }
    return orderStatusDraft;
}

inline TextPair suggestionBasisLabel(SuggestionBasis basis)
{
    // Higher is the fallback. The chips take their texts from here, so a new basis needs a case as
    // well as an entry among the chips.
    switch (basis) {
    case SuggestionBasis::recipe:
        return orderBasisRecipe;
    case SuggestionBasis::actual:
        return orderBasisActual;
    case SuggestionBasis::higher:
        break;
    }
    return orderBasisHigher;
}

}  // namespace velbay::texts
