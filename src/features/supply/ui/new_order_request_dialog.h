#pragma once

// The dialog that starts a new order request: the order cycle (Weekly at first), the suggestion basis
// (Higher of both at first) and the buffer (20% at first). "Generate" answers the choice, "Cancel", a
// tap outside or Escape answer nothing:
//     const std::optional<NewOrderRequestChoice> choice = co_await askNewOrderRequest(this, l10n());
#include "features/supply/order_request_model.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace velbay {

class AppLocalizations;
class OrderSuggestionControls;

struct NewOrderRequestChoice {
    PurchaseCycle orderPeriod = PurchaseCycle::weekly;
    int bufferPct = 0;
    SuggestionBasis suggestionBasis = SuggestionBasis::higher;
};

class NewOrderRequestDialog : public QFrame {
    Q_OBJECT
public:
    explicit NewOrderRequestDialog(const AppLocalizations& text, QWidget* parent = nullptr);

    NewOrderRequestChoice choice() const;
    OrderSuggestionControls* suggestion() const { return m_suggestion; }
    // Picks the cycle as a tap on its chip would.
    void chooseCycle(PurchaseCycle cycle);

private:
    QButtonGroup* m_cycles;
    OrderSuggestionControls* m_suggestion;
};

QCoro::Task<std::optional<NewOrderRequestChoice>> askNewOrderRequest(QWidget* anchor, const AppLocalizations& text);

}  // namespace velbay
