#pragma once

// The tenant's treasuries and custodies as the screens watch them: one list each, live while some
// screen holds it and released when the last one lets it go.
//
//     m_treasuries = container.read(treasuriesProvider).watch();   // a member of the screen
//     connect(m_treasuries.get(), &StateHolderBase::changed, this, &MyScreen::refresh);

#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/shared_while_held.h"
#include "core/state/state_holder.h"
#include "features/finance/finance_repository.h"

#include <memory>

namespace velbay {

// One kind of money target of the session's tenant: loading until the first snapshot, then the
// targets the dashboard has not deleted. With no tenant the list is empty and nothing is asked of the
// cloud; a change of tenant starts again. An error of the live query ends it with that error.
class MoneyTargetsNotifier : public StateHolder<AsyncValue<QList<MoneyTarget>>> {
    Q_OBJECT
public:
    MoneyTargetsNotifier(PosSessionNotifier& session, FinanceRepository& finance, QString kind);

private:
    void build(BuildScope& scope);

    PosSessionNotifier& m_session;
    FinanceRepository& m_finance;
    QString m_kind;
    QString m_tenantId;
    Rebuilder m_builds;
};

// Hands the one running list of its kind to every holder.
class MoneyTargetsWatch : public SharedWhileHeld<MoneyTargetsNotifier> {
public:
    MoneyTargetsWatch(PosSessionNotifier& session, FinanceRepository& finance, QString kind)
        : SharedWhileHeld([&session, &finance, kind = std::move(kind)] {
              return std::make_shared<MoneyTargetsNotifier>(session, finance, kind);
          })
    {
    }
};

inline const Provider<MoneyTargetsWatch> treasuriesProvider{
    "treasuriesProvider", [](Container& c) {
        return std::make_unique<MoneyTargetsWatch>(c.read(posSessionProvider), c.read(financeRepositoryProvider),
                                                   MoneyTarget::kTreasury);
    }};

inline const Provider<MoneyTargetsWatch> custodiesProvider{
    "custodiesProvider", [](Container& c) {
        return std::make_unique<MoneyTargetsWatch>(c.read(posSessionProvider), c.read(financeRepositoryProvider),
                                                   MoneyTarget::kCustody);
    }};

}  // namespace velbay
