#include "features/finance/money_targets.h"

namespace velbay {

MoneyTargetsNotifier::MoneyTargetsNotifier(PosSessionNotifier& session, FinanceRepository& finance, QString kind)
    : m_session(session),
      m_finance(finance),
      m_kind(std::move(kind)),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void MoneyTargetsNotifier::build(BuildScope& scope)
{
    using Value = AsyncValue<QList<MoneyTarget>>;
    const QString tenantId = m_session.value().tenantId;
    if (tenantId.isEmpty()) {
        m_tenantId.clear();
        setValue(Value::ready({}));
        return;
    }
    // Another change of the session (a branch, a cashier) keeps the list shown until the new query answers.
    if (tenantId != m_tenantId) {
        m_tenantId = tenantId;
        setValue(Value::loading());
    }
    const Guard alive(&scope);
    const auto onList = [this, alive](const QList<MoneyTarget>& targets) {
        if (alive) {
            setValue(Value::ready(targets));
        }
    };
    const auto onError = [this, alive](const cloud::CloudError& error) {
        if (alive) {
            setValue(Value::failed(error.message()));
        }
    };
    try {
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_kind == MoneyTarget::kTreasury
                                                               ? m_finance.watchTreasuries(tenantId, onList, onError)
                                                               : m_finance.watchCustodies(tenantId, onList, onError)));
    } catch (const cloud::CloudError& error) {
        // A tenant id that cannot name a document.
        setValue(Value::failed(error.message()));
    }
}

}  // namespace velbay
