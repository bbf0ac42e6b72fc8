#pragma once

// The order discount of the cart panel: a header that opens it (showing the discount in force), the
// tenant's predefined discounts, and a typed amount in pounds or percent of the lines. A discount whose
// percent of the lines is above the cashier's limit is applied only after a manager approved it and the
// approval was recorded. The section keeps what is typed, its mode and whether it is open across every
// change of the cart.
#include "core/models/cart.h"
#include "core/repositories/discounts_repository.h"
#include "core/state/async_value.h"
#include "shared/l10n/app_localizations.h"

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velbay {

class CartPanel;

class DiscountSection : public QWidget {
    Q_OBJECT
public:
    explicit DiscountSection(CartPanel& panel, QWidget* parent = nullptr);

    void display(const CartState& cart, const AsyncValue<QList<PredefinedDiscount>>& discounts,
                 const AppLocalizations& l10n);

    bool isExpanded() const { return m_expanded; }
    bool isPercentMode() const { return m_percentMode; }

    // The typed value, in the current mode.
    QCoro::Task<void> apply();
    QCoro::Task<void> applyPredefined(PredefinedDiscount discount);

private:
    // The common end of both: `amount` replaces the order discount, under an approval when above the limit.
    QCoro::Task<void> applyPiastres(Piastres amount, std::optional<QString> name);
    void setExpanded(bool expanded);
    void setPercentMode(bool percent);
    void retranslate(const AppLocalizations& l10n);

    CartPanel& m_panel;
    bool m_expanded = false;
    bool m_percentMode = false;
    QList<PredefinedDiscount> m_offered;

    QPushButton* m_header;
    QLabel* m_arrow;
    QLabel* m_title;
    QLabel* m_amount;
    QWidget* m_body;
    QComboBox* m_predefined;
    QLineEdit* m_value;
    QPushButton* m_amountMode;
    QPushButton* m_percentModeButton;
    QPushButton* m_confirm;
};

}  // namespace velbay
