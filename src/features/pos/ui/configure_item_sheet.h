#pragma once

// The sheet that asks for a product's choices before it goes into the cart: one variant, and the options
// of each modifier group within the group's limits, with the unit price and the first broken rule kept up
// to date after every tap. It changes nothing itself; its answer goes to CartNotifier::addConfigured.
//     const auto item = co_await showConfigureItemSheet(this, l10n().isArabic(), product, cart.unitPriceOf(product));
//     if (!alive || !item) co_return;              // closed, dragged away or tapped outside: nothing
//     cart.addConfigured(product, *item);
#include "core/db/tables/products_table.h"
#include "features/cart/configured_item.h"
#include "features/pos/configure_item_model.h"
#include "shared/widgets/bottom_sheet.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace velbay {

class ConfigureItemSheet : public BottomSheet {
    Q_OBJECT
public:
    ConfigureItemSheet(const ProductRow& product, Piastres unitPrice, bool arabic, QWidget* parent = nullptr);

    const ConfigureItemModel& model() const { return m_model; }
    // The variant and option marks, each named after its id ("variant_v1", "option_mg_sugar_mo_no_sugar").
    QAbstractButton* mark(const QString& name) const;
    QPushButton* addButton() const { return m_add; }
    QLabel* priceLabel() const { return m_price; }
    QLabel* messageLabel() const { return m_message; }
    const std::optional<ConfiguredItem>& result() const { return m_result; }

private:
    void refresh();

    ConfigureItemModel m_model;
    bool m_arabic;
    QList<QAbstractButton*> m_marks;
    QLabel* m_price;
    QLabel* m_message;
    QPushButton* m_add;
    std::optional<ConfiguredItem> m_result;
};

// Opens the sheet over the window of `anchor`, 75 % of its height, and answers the choice made with "Add
// to cart"; nothing when it is closed any other way.
QCoro::Task<std::optional<ConfiguredItem>> showConfigureItemSheet(QWidget* anchor, bool arabic, ProductRow product,
                                                                  Piastres unitPrice);

// "+ 5.00 EGP" or "− 5.00 EGP" for a price delta; empty for none.
QString priceDeltaText(Piastres delta, bool arabic);

}  // namespace velbay
