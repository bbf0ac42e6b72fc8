/*
 * Turns a cart into its money rows and lays them out as two columns. rowsFor() is the pure half:
 * it reads the cart and the language and returns the rows in order, each tagged with a kind.
 * display() is the widget half: it empties both columns, asks rowsFor() again and sends each row
 * to a column by its kind, the total to one and the rest to the other. No cart or row is kept
 * between calls, so a change of amounts or language shows only after another display().
 */
#include "features/cart/ui/cart_totals.h"

#include "shared/l10n/texts.h"
#include "shared/widgets/text_alignment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velbay {
namespace {

// The text that display() stores in the "kind" property of a row's two labels. With no default
// case, a compiler that checks enum switches can point out a new kind left unnamed here; the empty
// string after the switch covers values outside the enum.
QString kindName(CartTotals::Kind kind)
{
    switch (kind) {
    case CartTotals::Kind::subtotal:
        return QStringLiteral("subtotal");
    case CartTotals::Kind::discount:
        return QStringLiteral("discount");
    case CartTotals::Kind::promotion:
        return QStringLiteral("promotion");
    case CartTotals::Kind::tax:
        return QStringLiteral("tax");
    case CartTotals::Kind::total:
        return QStringLiteral("total");
    }
    return {};
}

}  // namespace

// Both columns start without a parent; the two addLayout() calls hand them to this widget's own
// layout.
CartTotals::CartTotals(QWidget* parent) : QWidget(parent), m_rows(new QVBoxLayout), m_total(new QVBoxLayout)
{
    setObjectName(QStringLiteral("cartTotals"));
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(12, 2, 12, 2);
    columns->setSpacing(10);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_total->setContentsMargins(0, 0, 0, 0);
    m_total->setSpacing(0);
    // The total takes the width of its amount and the rows the rest: a tax's label, as long as its tenant
    // wrote it, must show whole on the smallest screen.
    columns->addLayout(m_rows, 1);
    columns->addLayout(m_total, 0);
}

// The subtotal and the total are there even for an empty cart, and the total is always last. A
// cart with no order discount, two promotions and one tax gives five rows: subtotal, promotion,
// promotion, tax, total.
QList<CartTotals::Row> CartTotals::rowsFor(const CartState& cart, const AppLocalizations& l10n)
{
    const QString language = l10n.localeName();
    QList<Row> rows{{l10n(texts::cartSubtotal), formatMoney(cart.linesTotalPiastres(), language), Kind::subtotal}};
    // A zero discount gets no row, while promotions and taxes below are listed whatever their
    // amount.
    if (cart.orderDiscountPiastres > 0) {
        rows.append(
            {l10n(texts::cartDiscount), formatMoneyTakenOff(cart.orderDiscountPiastres, language), Kind::discount});
    }
    for (const AppliedPromo& promo : cart.appliedPromos) {
        rows.append({QStringLiteral("★ ") + (l10n.isArabic() ? promo.nameAr : promo.nameEn),
                     formatMoneyTakenOff(promo.discountPiastres, language), Kind::promotion});
    }
    for (const TaxLineAmount& tax : cart.taxLines()) {
        rows.append({tax.label, formatMoney(tax.amountPiastres, language), Kind::tax});
    }
    // The figure is the cart's own total, not a sum of the rows above, so those rows need not add
    // up to it.
    rows.append({l10n(texts::cartTotal), formatMoney(cart.totalPiastres(), language), Kind::total});
    return rows;
}

void CartTotals::display(const CartState& cart, const AppLocalizations& l10n)
{
    // Taking an item out of a layout does not delete its widget, so each is deleted here, or old
    // labels would stay on screen as children of this widget. The total column also holds
    // stretches, whose widget() is null.
    for (QVBoxLayout* column : {m_rows, m_total}) {
        while (QLayoutItem* item = column->takeAt(0)) {
            delete item->widget();
            delete item->layout();
            delete item;
        }
    }
    for (const Row& row : rowsFor(cart, l10n)) {
        if (row.kind == Kind::total) {
            // The label over the amount, both at the column's end.
            auto* label = new QLabel(row.label, this);
            auto* value = new QLabel(row.value, this);
            label->setObjectName(QStringLiteral("totalLabel"));
            value->setObjectName(QStringLiteral("totalValue"));
            for (QLabel* part : {label, value}) {
                part->setProperty("kind", kindName(row.kind));
                part->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
            }
            // Ignoring the label's width leaves the amount alone to set the width of this column.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // This stretch and the one after the amount centre the pair vertically beside however
            // many rows stand in the other column.
            m_total->addStretch();
            m_total->addWidget(label);
            m_total->addWidget(value);
            m_total->addStretch();
            continue;
        }
        // Each row has a widget of its own, so the clearing loop above removes its labels and
        // layout by deleting that one widget.
        auto* line = new QWidget(this);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(row.label, line);
        label->setObjectName(QStringLiteral("totalLabel"));
        auto* value = new QLabel(row.value, line);
        value->setObjectName(QStringLiteral("totalValue"));
        for (QLabel* part : {label, value}) {
            part->setProperty("kind", kindName(row.kind));
        }
        // A tax's label is shown as the tenant wrote it, in either script; it keeps to the row's start.
        alignToStart(label, l10n.direction());
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
        layout->addWidget(label, 1);
        layout->addWidget(value);
        m_rows->addWidget(line);
    }
}

}  // namespace velbay
