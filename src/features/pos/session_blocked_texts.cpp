/*
 * Chooses the refusal dialog's wording from the reason a session check gives, in Arabic or
 * English. A session open elsewhere is described by its platform, which sessionPlatformName turns
 * into readable text; a full branch is described by its limit, worded for captain devices or for
 * points of sale. The functions keep no state, so the same check and language give the same texts.
 */
#include "features/pos/session_blocked_texts.h"

namespace velbay {

QString sessionPlatformName(const QString& platform, bool isAr)
{
    // The comparisons are exact and case-sensitive: "Windows" with a capital would fall through to
    // the last line, as an empty platform does.
    if (platform == QStringLiteral("web")) {
        return isAr ? QStringLiteral("المتصفح (ويب)") : QStringLiteral("web");
    }
    if (platform == QStringLiteral("windows")) {
        return QStringLiteral("Windows");
    }
    if (platform == QStringLiteral("ios")) {
        return QStringLiteral("iOS");
    }
    if (platform == QStringLiteral("android")) {
        return QStringLiteral("Android");
    }
    if (platform == QStringLiteral("macos")) {
        return QStringLiteral("macOS");
    }
    if (platform == QStringLiteral("linux")) {
        return QStringLiteral("Linux");
    }
    return isAr ? QStringLiteral("جهاز آخر") : QStringLiteral("another device");
}

SessionBlockedCopy sessionBlockedCopy(const SessionCheck& check, bool isAr)
{
    const QString button = isAr ? QStringLiteral("حسنًا") : QStringLiteral("OK");
    // QString::number writes the digits 0 to 9 whatever the language, so the Arabic text shows
    // them too.
    const QString limit = QString::number(check.maxOpenCount);
    switch (check.reason) {
    case SessionBlockReason::alreadyOpen: {
        // A check with platform "ios" reads in English "This account is already open on iOS. Close
        // it there first."
        const QString platform = sessionPlatformName(check.platform, isAr);
        if (isAr) {
            return {QStringLiteral("الحساب مفتوح بالفعل"),
                    QStringLiteral("هذا الحساب مفتوح حاليًا على ") + platform + QStringLiteral(". أغلقه هناك أولًا."),
                    button};
        }
        return {
            QStringLiteral("Account already open"),
            QStringLiteral("This account is already open on ") + platform + QStringLiteral(". Close it there first."),
            button};
    }
    // Each path in this case returns, so it does not run on into the next one. With a limit of 3
    // and no captain, the English body says "(3 active)".
    case SessionBlockReason::branchFull:
        if (check.isCaptain) {
            if (isAr) {
                return {QStringLiteral("اكتمل عدد أجهزة الكابتن"),
                        QStringLiteral("وصل هذا الفرع للحد الأقصى لأجهزة الكابتن (") + limit +
                            QStringLiteral(" نشطة). أغلق جهاز كابتن آخر أولًا."),
                        button};
            }
            return {QStringLiteral("Captain limit reached"),
                    QStringLiteral("This branch has reached its maximum captain limit (") + limit +
                        QStringLiteral(" active). Close another captain first."),
                    button};
        }
        if (isAr) {
            return {QStringLiteral("اكتمل عدد نقاط البيع"),
                    QStringLiteral("وصل هذا الفرع للحد الأقصى لنقاط البيع (") + limit +
                        QStringLiteral(" نشطة). أغلق نقطة بيع أخرى أولًا."),
                    button};
        }
        return {QStringLiteral("POS limit reached"),
                QStringLiteral("This branch has reached its maximum POS limit (") + limit +
                    QStringLiteral(" active). Close another POS first."),
                button};
    case SessionBlockReason::none:
        break;
    }
    // The button keeps its label even here, so a caller has to look at the title or body to tell
    // that nothing is blocked.
    return {QString(), QString(), button};
}

}  // namespace velbay
