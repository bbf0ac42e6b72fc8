#pragma once

// A manual stock adjustment of one product, after a manager approved it: the dialog's input read into a
// delta, then the adjustment and its audit entry written in one transaction (InventoryRepository), with the
// approving manager as the movement's user.
//     const std::optional<AdjustInput> input = readAdjustInput(deltaField->text(), reason, notes->toPlainText());
//     if (!input) return;                                                  // not a number, or 0: stay open
//     const StockAdjustOutcome outcome = co_await service.adjust(product.id, *input, *approval);
#include "core/session/manager_override.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "features/inventory/inventory_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velbay {

// A count or delta as typed: the whole trimmed text in the C locale (whatever the interface language),
// finite. "1.2.3", ".", "-", "1-2" and a run of digits too long for a double are not numbers.
std::optional<double> readStockNumber(const QString& text);

struct AdjustInput {
    double delta = 0;  // never 0
    StockReason reason = StockReason::adjustment;
    std::optional<QString> notes;  // trimmed; none when blank
};

// None when the delta text is not a number or is 0.
std::optional<AdjustInput> readAdjustInput(const QString& deltaText, StockReason reason, const QString& notesText);

struct StockAdjustOutcome {
    enum class Kind { done, failed };
    Kind kind = Kind::failed;
    double newOnHand = 0;  // when done
};

class StockAdjustService {
public:
    StockAdjustService(InventoryRepository& inventory, PosSessionNotifier& session);

    // Failed (nothing written) for an unknown product or a failed write.
    QCoro::Task<StockAdjustOutcome> adjust(QString productId, AdjustInput input, ManagerOverrideResult approval);

private:
    InventoryRepository& m_inventory;
    PosSessionNotifier& m_session;
};

inline const Provider<StockAdjustService> stockAdjustServiceProvider{
    "stockAdjustServiceProvider", [](Container& c) {
        return std::make_unique<StockAdjustService>(c.read(inventoryRepositoryProvider), c.read(posSessionProvider));
    }};

}  // namespace velbay
