#include "features/sync/sync_status_texts.h"

#include "shared/l10n/plural.h"

namespace velbay {
namespace {

struct StateLook {
    const char* english;
    const char* arabic;
    std::uint32_t accent;
    std::uint32_t background;
};

StateLook lookOf(SyncEngineState state)
{
    switch (state) {
    case SyncEngineState::idle:
        return {"All synced", "كل شيء متزامن", 0x10B981, 0xE8F8EE};
    case SyncEngineState::offline:
        return {"Offline", "غير متصل", 0x6B6B7A, 0xEEEEF1};
    case SyncEngineState::backingOff:
        return {"Retry queued", "إعادة محاولة قيد الانتظار", 0xF59E0B, 0xFCEDD5};
    case SyncEngineState::failed:
        return {"Sync failed — manager required", "فشل المزامنة — مطلوب مدير", 0xEF4444, 0xFCE4E1};
    case SyncEngineState::initializing:
    case SyncEngineState::syncing:
        break;
    }
    return {"Syncing…", "جارٍ المزامنة…", 0x4F46E5, 0xE8E9F0};
}

}  // namespace

SyncChipContent syncChipContent(const SyncStatus& status, const QString& languageCode)
{
    const bool english = languageCode == QLatin1String("en");
    const QString language = english ? QStringLiteral("en") : QStringLiteral("ar");
    const StateLook look = lookOf(status.state);

    SyncChipContent content;
    content.label = QString::fromUtf8(english ? look.english : look.arabic);
    content.accentRgb = look.accent;
    content.backgroundRgb = look.background;
    content.pulsing = status.state == SyncEngineState::syncing;
    content.tappable = status.terminalErrorCount > 0;

    QStringList parts;
    if (status.pendingCount > 0) {
        const PluralForms pending = english
            ? PluralForms{.other = QStringLiteral("# pending sync")}
            : PluralForms{.other = QStringLiteral("# طلب في انتظار المزامنة"),
                          .one = QStringLiteral("طلب في انتظار المزامنة"),
                          .two = QStringLiteral("طلبان في انتظار المزامنة"),
                          .few = QStringLiteral("# طلبات في انتظار المزامنة"),
                          .many = QStringLiteral("# طلبًا في انتظار المزامنة")};
        parts.append(pluralText(language, status.pendingCount, pending));
    }
    if (status.terminalErrorCount > 0) {
        const PluralForms blocked = english ? PluralForms{.other = QStringLiteral("# blocked")}
                                            : PluralForms{.other = QStringLiteral("# عمليات معلقة"),
                                                          .one = QStringLiteral("# عملية معلقة")};
        parts.append(pluralText(language, status.terminalErrorCount, blocked));
    }
    const QString separator = QStringLiteral(" · ");
    content.detail = parts.join(separator);
    content.detailLine = content.detail;
    if (content.tappable) {
        content.detailLine += separator
            + (languageCode == QLatin1String("ar") ? QStringLiteral("اضغط لإعادة المحاولة") : QStringLiteral("tap to retry"));
    }
    content.accessibleText = content.detail.isEmpty() ? content.label : content.label + QStringLiteral(" — ") + content.detail;
    return content;
}

QString syncRetryNotice(const QString& languageCode)
{
    return languageCode == QLatin1String("ar") ? QStringLiteral("تتم إعادة محاولة العمليات المعلّقة…")
                                               : QStringLiteral("Retrying blocked operations…");
}

}  // namespace velbay
