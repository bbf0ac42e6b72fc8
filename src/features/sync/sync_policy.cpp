/*
 * Holds the rules the sync engine follows, as functions without state of their own: which queued
 * rows may go now, how long a rejected row waits, which failures are transient, and what counts as
 * online. It also prepares error text for storing and display by removing credentials and
 * shortening it.
 */
#include "features/sync/sync_policy.h"

#include <QRegularExpression>
#include <QSet>

namespace velbay::sync {
namespace {

const QString kRedacted = QStringLiteral("[redacted]");

QString withoutQueries(const QString& text)
{
    static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]+)"));
    QString result;
    qsizetype from = 0;
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        result += text.mid(from, match.capturedStart() - from);
        QString address = match.captured();
        const qsizetype cut = address.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        if (cut >= 0) {
            address.truncate(cut);
        }
        // user:password@host
        static const QRegularExpression userInfo(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.\-]*://)[^/@]*@)"));
        address.replace(userInfo, QStringLiteral("\\1"));
        result += address;
        from = match.capturedEnd();
    }
    result += text.mid(from);
    return result;
}

// Counts code points, not UTF-16 units, so a surrogate pair is never split. The ellipsis comes on
// top of the limit.
QString cutToLimit(const QString& text)
{
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.size() <= kErrorTextLimit) {
        return text;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), kErrorTextLimit)
        + QStringLiteral("…");
}

}  // namespace

// Delays are in milliseconds: 10 s after the first rejection, 30 s after the second, then 60 s. No
// value means that the row is to be blocked, and that check comes first.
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

// An empty list is offline, and so is one holding only "none"; one other kind is enough to be
// online.
bool isOnline(const QStringList& connectionKinds)
{
    for (const QString& kind : connectionKinds) {
        if (kind != QLatin1String("none")) {
            return true;
        }
    }
    return false;
}

// Codes are compared exactly, case included. A missing sign-in is among them, so it does not use
// up a row's attempts.
bool isTransientFailureCode(const QString& code)
{
    static const QSet<QString> transient = {
        QStringLiteral("unavailable"),    QStringLiteral("deadline-exceeded"),  QStringLiteral("internal"),
        QStringLiteral("aborted"),        QStringLiteral("resource-exhausted"), QStringLiteral("cancelled"),
        QStringLiteral("unauthenticated"), QStringLiteral("offline"),
    };
    return transient.contains(code);
}

// Shortening comes last, since a cut made earlier could leave part of a secret that the patterns
// no longer recognise.
QString shortErrorText(const QString& errorText)
{
    QString text = withoutQueries(errorText);
    // Replaces the rest of the line after the header name, so values with spaces or several parts
    // go too.
    static const QRegularExpression secretHeader(
        QStringLiteral(R"(\b(authorization|proxy-authorization|cookie|set-cookie|x-goog-api-key|x-api-key|x-admin-key)(\s*:\s*)[^\r\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(secretHeader, QStringLiteral("\\1\\2") + kRedacted);
    static const QRegularExpression bearer(QStringLiteral(R"(\b(bearer)\s+[^\s,;"'})\]]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    text.replace(bearer, QStringLiteral("\\1 ") + kRedacted);
    // Keeps the name and any quotes: pin=1234 becomes pin=[redacted]. A value may not begin with a
    // bracket, so text already replaced is not matched again.
    static const QRegularExpression keyValue(
        QStringLiteral(
            R"(\b((?:api[_-]?)?key|(?:access|id|refresh|custom)?[_-]?token|password|passwd|secret|client[_-]?secret|pin|pinHash|admin[_-]?key)("?\s*[=:]\s*"?)([^\s&,;"'}\]\[][^\s&,;"'}\]]*))"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(keyValue, QStringLiteral("\\1\\2") + kRedacted);
    // A JSON web token (three dot-separated base64url parts, the signature may be empty) or a
    // Google API key, wherever it stands.
    static const QRegularExpression tokenShaped(
        QStringLiteral(R"(\beyJ[A-Za-z0-9_\-]{4,}\.[A-Za-z0-9_\-]{4,}\.[A-Za-z0-9_\-]*|\bAIza[0-9A-Za-z_\-]{30,})"));
    text.replace(tokenShaped, kRedacted);
    return cutToLimit(text);
}

// Expects the rows in the order they must be delivered. A row that is not due holds its target, so
// later rows for it are passed over even when due: with A1 waiting and A2 and B1 due, only B1 is
// picked. Several due rows of one target may be picked together.
QList<int> deliverableRows(const QList<QueuedOp>& unfinished, std::int64_t nowUtcMs, int limit)
{
    QList<int> picked;
    QSet<QString> heldTargets;
    for (int i = 0; i < unfinished.size() && picked.size() < limit; ++i) {
        const QueuedOp& op = unfinished[i];
        // A row without a target gets a key of its own and so holds back nothing but itself.
        const QString target = op.target.isEmpty() ? QStringLiteral("row:") + op.id : op.target;
        if (heldTargets.contains(target)) {
            continue;
        }
        const bool due = op.status == QLatin1String("pending") && op.nextAttemptUtcMs <= nowUtcMs;
        if (due) {
            picked.append(i);
        } else {
            heldTargets.insert(target);
        }
    }
    return picked;
}

}  // namespace velbay::sync
