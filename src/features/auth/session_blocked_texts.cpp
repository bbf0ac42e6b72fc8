/*
 * Composes the refusal dialog's wording from fixed text fragments placed around a platform name or
 * a limit, with the check's reason choosing the fragments.
 */
#include "features/auth/session_blocked_texts.h"

#include "shared/l10n/texts.h"

namespace velbay {

QString sessionPlatformName(const QString& platform, bool isAr)
{
    const AppLocalizations& text = AppLocalizations::of(isAr ? AppLanguage::Arabic : AppLanguage::English);
    struct Known {
        const char* platform;
        const TextPair& name;
    };
    // The entries refer to text pairs rather than finished strings, so one static table serves
    // both languages.
    static const Known known[] = {
        {"web", texts::platformWeb},         {"windows", texts::platformWindows}, {"ios", texts::platformIos},
        {"android", texts::platformAndroid}, {"macos", texts::platformMacos},     {"linux", texts::platformLinux},
    };
    for (const Known& entry : known) {
        // The match is exact and case-sensitive: "windows" is found, "Windows" gets the generic
        // name.
        if (platform == QLatin1String(entry.platform)) {
            return text(entry.name);
        }
    }
    return text(texts::platformOther);
}

SessionBlockedCopy sessionBlockedCopy(const SessionCheck& check, bool isAr)
{
    const AppLocalizations& text = AppLocalizations::of(isAr ? AppLanguage::Arabic : AppLanguage::English);
    const QString button = text(texts::sessionRefusedOk);
    // QString::number ignores the locale, so a limit of 3 is written "3" in the Arabic text as
    // well.
    const QString limit = QString::number(check.maxOpenCount);
    switch (check.reason) {
    case SessionBlockReason::alreadyOpen:
        return {text(texts::accountAlreadyOpenTitle),
                text(texts::accountAlreadyOpenStart) + sessionPlatformName(check.platform, isAr) +
                    text(texts::accountAlreadyOpenEnd),
                button};
    case SessionBlockReason::branchFull:
        if (check.isCaptain) {
            return {text(texts::captainLimitTitle),
                    text(texts::captainLimitStart) + limit + text(texts::captainLimitEnd), button};
        }
        return {text(texts::posLimitTitle), text(texts::posLimitStart) + limit + text(texts::posLimitEnd), button};
    case SessionBlockReason::none:
        break;
    }
    // Title and body are empty here but the button still has its text, so emptiness shows only in
    // the first two.
    return {QString(), QString(), button};
}

}  // namespace velbay
