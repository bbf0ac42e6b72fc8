#pragma once

// The dialog that makes a new expense item in a category: its name and an optional code. While the
// cashier types, it asks the cloud whether the category has that name already and whether the cashier may
// make items at all, and says so on its status line; "Save" makes the item through the finance function.
//     const std::optional<ExpenseItem> item = co_await showAddExpenseItemDialog(this, container, categoryId);
// A tap outside closes it with nothing, also while it saves: an item made then is not handed back.
#include "core/repositories/expense_items_repository.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "shared/widgets/dialog_frame.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velbay {

class SpinnerWidget;

// What the status line shows: the first that applies of a check running, a name taken, a failure, no
// permission, permission verified, or nothing.
enum class ExpenseItemStatus { none, checking, exists, failed, noPermission, permitted };
ExpenseItemStatus expenseItemStatus(bool checking, bool exists, std::optional<bool> canCreate,
                                    const std::optional<QString>& error);

class AddExpenseItemDialog : public DialogFrame {
    Q_OBJECT
public:
    AddExpenseItemDialog(Container& container, QString categoryId, std::shared_ptr<std::optional<ExpenseItem>> result);

    // The name field's change handler and the action of "Save".
    QCoro::Task<void> nameChanged(QString text);
    QCoro::Task<void> save();

    bool canSave() const;
    ExpenseItemStatus status() const;

    // Ends the dialog's work: answers that arrive later are dropped.
    void close();

private:
    void refresh();

    Container& m_container;
    QString m_categoryId;
    std::shared_ptr<std::optional<ExpenseItem>> m_result;
    Lifetime* m_open;
    QLineEdit* m_name;
    QLineEdit* m_code;
    SpinnerWidget* m_statusSpinner;
    QLabel* m_statusIcon;
    QLabel* m_statusText;
    QPushButton* m_cancel;
    QPushButton* m_save;
    SpinnerWidget* m_saveSpinner;
    bool m_checking = false;
    bool m_exists = false;
    std::optional<bool> m_canCreate;
    bool m_saving = false;
    std::optional<QString> m_error;
    int m_checkSeq = 0;
};

QCoro::Task<std::optional<ExpenseItem>> showAddExpenseItemDialog(QWidget* anchor, Container& container,
                                                                 QString categoryId);

}  // namespace velbay
