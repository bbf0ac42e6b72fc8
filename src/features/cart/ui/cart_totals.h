#pragma once

// The totals under the cart's lines: Subtotal, the order discount, one row per applied promotion, one
// muted row per tax line, and the Total (delivery fee and tip inside it, without rows of their own). The
// Total stands beside the other rows rather than under them, so the cart keeps its height for lines.
#include "core/models/cart.h"
#include "shared/l10n/app_localizations.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace velbay {

class CartTotals : public QWidget {
    Q_OBJECT
public:
    enum class Kind { subtotal, discount, promotion, tax, total };
    struct Row {
        QString label;
        QString value;
        Kind kind;

        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit CartTotals(QWidget* parent = nullptr);

    // The rows of `cart`, top to bottom.
    static QList<Row> rowsFor(const CartState& cart, const AppLocalizations& l10n);

    void display(const CartState& cart, const AppLocalizations& l10n);

private:
    QVBoxLayout* m_rows;
    QVBoxLayout* m_total;
};

}  // namespace velbay
