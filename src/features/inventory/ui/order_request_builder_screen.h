#pragma once

// The builder of one order request: a card per line (the item and its source, on hand, recipe and
// actual consumption, the variance in its colour, the quantity to order and the Accepted/Skip chip) and
// a footer with the counts. Editable only for a draft and a user who may adjust stock: then a header
// sets the basis and buffer (each overwriting every quantity) and the footer saves the request as a
// draft or submits it. A failed save keeps the builder open with what was typed; a saved one closes it.
// The rules live in OrderRequestForm; this screen shows one and hands it each tap.
#include "features/inventory/order_request_form.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velbay {

class OrderSuggestionControls;
class TopBar;

class OrderRequestBuilderScreen : public Screen {
    Q_OBJECT
public:
    OrderRequestBuilderScreen(Container& container, OrderRequestModel request, bool mayEdit);

    const OrderRequestForm& form() const { return m_form; }
    bool isSaving() const { return m_saving; }
    // Null when read-only.
    OrderSuggestionControls* suggestion() const { return m_suggestion; }
    QLineEdit* quantityField(int index) const { return m_quantities.at(index); }
    QPushButton* acceptChip(int index) const { return m_chips.at(index); }

    QCoro::Task<void> save(bool submit);

    void retranslate() override;

private:
    struct CardTexts {
        QLabel* name;
        QLabel* tag;
        QLabel* onHand;
        QLabel* recipe;
        QLabel* actual;
        QLabel* variance;
        QLabel* quantity;
    };

    QWidget* lineCard(int index);
    void showCardTexts(int index);
    void showQuantities();
    void showChip(int index);
    void showFooter();
    void showSaving();

    OrderRequestForm m_form;
    bool m_saving = false;
    TopBar* m_topBar;
    OrderSuggestionControls* m_suggestion = nullptr;
    QList<QLineEdit*> m_quantities;
    QList<QPushButton*> m_chips;
    QList<CardTexts> m_cardTexts;
    QLabel* m_counts;
    QPushButton* m_saveDraft = nullptr;
    QPushButton* m_submit = nullptr;
};

}  // namespace velbay
