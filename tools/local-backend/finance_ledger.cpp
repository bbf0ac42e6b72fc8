/*
 * Turns a target's text into a kind, looks the target up under the tenant in the collection of
 * that kind, and maps empty text to a null value. A caller needs the kind first, since both the
 * collection and the error message are chosen from it.
 */
#include "local-backend/finance_ledger.h"

#include "local-backend/callable_functions.h"

namespace velbay::backend {

std::optional<MoneyTargetKind> moneyTargetKind(const QString& text)
{
    if (text == QLatin1String("treasury")) {
        return MoneyTargetKind::Treasury;
    }
    if (text == QLatin1String("custody")) {
        return MoneyTargetKind::Custody;
    }
    return std::nullopt;
}

QCoro::Task<void> requireLiveTarget(cloud::DocumentStore& store, cloud::DocumentPath tenant, MoneyTargetKind kind,
                                    QString id)
{
    const bool treasury = kind == MoneyTargetKind::Treasury;
    const cloud::DocumentPath path =
        tenant.collection(treasury ? QStringLiteral("treasuries") : QStringLiteral("custodies")).document(id);
    const cloud::DocumentSnapshot target = co_await store.get(path);
    // A missing field and an explicit null both count as not deleted; a value of whatever other
    // type counts as deleted.
    const cloud::Value* deletedAt = target.field(QStringLiteral("deletedAt"));
    if (!target.exists || (deletedAt != nullptr && !deletedAt->isNull())) {
        throw CallableError(QStringLiteral("not-found"),
                            treasury ? QStringLiteral("Treasury not found.") : QStringLiteral("Custody not found."));
    }
}

cloud::Value textOrNull(const QString& text)
{
    return text.isEmpty() ? cloud::Value(cloud::Null{}) : cloud::Value(text);
}

}  // namespace velbay::backend
