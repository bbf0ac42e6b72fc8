#pragma once

// The builder of one order request: a list of line cards (OrderLineListModel: the item and its source, on
// hand, recipe and actual consumption, the variance in its colour, the quantity to order and the
// Accepted/Skip chip) and a footer with the counts. Editable only for a draft and a user who may adjust stock: then a
// header sets the basis and buffer (each overwriting every quantity) and the footer saves the request as a draft or
// submits it. A failed save keeps the builder open with what was typed; a saved one closes it. The rules live in
// OrderRequestForm; this screen shows one and hands it each tap.
#include "features/supply/order_request_form.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>
#include <QList>

class QLabel;
class QListView;
class QPushButton;

namespace velbay {

class OrderLineListModel;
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
    QListView* lineList() const { return m_lineList; }
    OrderLineListModel& lineModel() const { return *m_lineModel; }

    QCoro::Task<void> save(bool submit);

    void retranslate() override;

private:
    void showFooter();
    void showSaving();

    OrderRequestForm m_form;
    bool m_saving = false;
    TopBar* m_topBar;
    OrderSuggestionControls* m_suggestion = nullptr;
    OrderLineListModel* m_lineModel;
    QListView* m_lineList;
    QLabel* m_counts;
    QPushButton* m_saveDraft = nullptr;
    QPushButton* m_submit = nullptr;
};

}  // namespace velbay
