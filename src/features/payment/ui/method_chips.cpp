/*
 * Builds a row of method chips and reports clicks through the chosen callback. It keeps no
 * selection of its own: the owner stores the id and calls display() again, as CashTab does.
 */
#include "features/payment/ui/method_chips.h"

#include "features/payment/ui/payment_tab_page.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/icons.h"

#include <QPushButton>

namespace velbay::payment {

MethodChips::MethodChips(QWidget* parent) : QWidget(parent), m_flow(new FlowLayout(8, this)) {}

void MethodChips::display(const QList<PaymentMethod>& methods, const QString& selected, bool isAr, int least)
{
    clearLaidOut(m_flow);
    // Chips are built even when the row is hidden; with a least of 2, a single method offers no
    // choice to show.
    setVisible(methods.size() >= least);
    for (const PaymentMethod& method : methods) {
        auto* chip = new QPushButton(method.displayName(isAr), this);
        chip->setObjectName(QStringLiteral("methodChip"));
        chip->setProperty("role", QStringLiteral("chip"));
        chip->setProperty("methodId", method.id);
        // A click toggles the chip by itself, so the marked chip is only right again after the
        // owner's next display().
        chip->setCheckable(true);
        chip->setChecked(method.id == selected);
        if (method.id == selected) {
            chip->setIcon(icons::check(14, Qt::white));
        }
        // Copied for the click handler, which runs after the list passed in may be gone.
        const QString id = method.id;
        QObject::connect(chip, &QPushButton::clicked, this, [this, id] {
            if (chosen) {
                chosen(id);
            }
        });
        m_flow->addWidget(chip);
    }
}

}  // namespace velbay::payment
