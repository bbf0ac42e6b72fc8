#pragma once

// "Tip": a tip the cashier types in, added to their open shift.
//     const TipOutcome outcome = co_await tips.addTip(shift.id, piastres);
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/utils/money.h"
#include "features/finance/finance_repository.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace velbay {

// What a tip came to: added to the shift, or failed with nothing counted (the shift's total and the tip's
// own document are written together or not at all).
struct TipOutcome {
    enum class Kind { added, failed };

    Kind kind = Kind::failed;
};

class TipService {
public:
    TipService(FinanceRepository& finance, PosSessionNotifier& session) : m_finance(finance), m_session(session) {}

    // By the signed-in cashier, on shift `shiftId`.
    QCoro::Task<TipOutcome> addTip(QString shiftId, Piastres amount);

private:
    FinanceRepository& m_finance;
    PosSessionNotifier& m_session;
};

inline const Provider<TipService> tipServiceProvider{
    "tipServiceProvider", [](Container& c) {
        return std::make_unique<TipService>(c.read(financeRepositoryProvider), c.read(posSessionProvider));
    }};

}  // namespace velbay
