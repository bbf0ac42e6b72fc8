/*
 * Holds the decisions behind delivery: how long a refused row waits, which failures are temporary
 * and which rows may go now. All but DeliveryPicker keep no state between calls. The picker relies
 * on being offered rows in queue order, because it learns of a held document only from an earlier
 * row.
 */
#include "core/sync/sync_policy.h"

#include "core/cloud/cloud_error.h"

namespace velbay::sync {
namespace {

QString cutToLimit(const QString& text)
{
    // Counting code points, not UTF-16 units, keeps the cut from splitting a surrogate pair.
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.size() <= kErrorTextLimit) {
        return text;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), kErrorTextLimit) +
           QStringLiteral("…");
}

}  // namespace

std::optional<std::int64_t> retryDelayAfterRejection(int rejections)
{
    if (rejections >= kRejectionsBeforeBlocking) {
        return std::nullopt;
    }
    if (rejections <= 1) {
        return 10'000;
    }
    return rejections == 2 ? 30'000 : 60'000;
}

bool isOnline(const QStringList& connectionKinds)
{
    for (const QString& kind : connectionKinds) {
        if (kind != QLatin1String("none")) {
            return true;
        }
    }
    return false;
}

bool isTransientFailureCode(const QString& code)
{
    static const QSet<QString> transient = {
        QStringLiteral("unavailable"),        QStringLiteral("deadline-exceeded"),
        QStringLiteral("internal"),           QStringLiteral("aborted"),
        QStringLiteral("resource-exhausted"), QStringLiteral("cancelled"),
        QStringLiteral("unauthenticated"),    QStringLiteral("offline"),
    };
    return transient.contains(code);
}

QString shortErrorText(const QString& errorText)
{
    // Redaction comes before the cut, so it sees the whole text and never a secret already
    // truncated.
    return cutToLimit(cloud::redactSecrets(errorText));
}

bool DeliveryPicker::offer(const QueuedOp& op)
{
    if (isFull()) {
        return false;
    }
    const QString target = op.target.isEmpty() ? QStringLiteral("row:") + op.id : op.target;
    if (m_held.contains(target)) {
        return false;
    }
    const bool due = op.status == QLatin1String("pending") && op.nextAttemptUtcMs <= m_now;
    if (!due) {
        // If a document's first row is due in 10 s and its second now, the first lands here and
        // the second is refused above. A picked row holds nothing, so consecutive due rows of one
        // document can all go.
        m_held.insert(target);
        return false;
    }
    ++m_picked;
    return true;
}

}  // namespace velbay::sync
