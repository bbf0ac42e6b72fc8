#pragma once

// "Hold" parks the current cart under a label and empties it; "Recall (n)" lists the branch's parked
// carts - held orders and table tabs, newest first - and brings one back, or discards one for good.
// Recalling over a cart that has lines asks first, as "New order" does; a hold or recall that fails
// leaves the cart as it was and says so.
#include "core/db/tables/held_carts_table.h"
#include "core/models/cart.h"
#include "core/session/tenant_config.h"
#include "core/state/async_value.h"
#include "shared/l10n/app_localizations.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <vector>

class QPushButton;

namespace velbay {

class CartPanel;

// What a held tile shows of its row: the units and the total of its cart under the tenant's current tax
// settings; 0 and 0 when the stored cart cannot be read.
struct HeldCartSummary {
    std::int64_t items = 0;
    Piastres total = 0;

    static HeldCartSummary of(const HeldCartRow& row, const TenantConfig& config);
};

class HoldRecallBar : public QWidget {
    Q_OBJECT
public:
    explicit HoldRecallBar(CartPanel& panel, QWidget* parent = nullptr);

    void display(const CartState& cart, const AsyncValue<std::vector<HeldCartRow>>& held, const AppLocalizations& l10n);

    QCoro::Task<void> promptHold();
    QCoro::Task<void> promptRecall();

private:
    CartPanel& m_panel;
    QPushButton* m_hold;
    QPushButton* m_recall;
};

}  // namespace velbay
