#pragma once

// The small views the cash movement sheet is made of. Each reads one list and says what the cashier chose;
// none holds money or writes anything. The sheet gives each its inputs again after every change
// (setChosen..., setInputs) and they redraw only what changed.
//   ExpenseCategoryGrid  the expense categories as tiles, each with its number of items
//   ExpenseItemList      one category's items, the sheet's new ones among them, and "Add item"
//   StockItemPicker      the inventory item a purchase buys
//   QuantityStepper      the quantity bought: minus, a typed number, plus
//   TopUpSourcePicker    the treasury a cash in comes from, or none
#include "core/repositories/expense_categories_repository.h"
#include "core/repositories/expense_items_repository.h"
#include "core/state/container.h"
#include "features/finance/money_targets.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velbay {

class AppLocalizations;
class StatePage;

// One category's tile: its name, "Purchase to stock" or its number of items, chosen or not.
class ExpenseCategoryCard : public QFrame {
    Q_OBJECT
public:
    ExpenseCategoryCard(Container& container, ExpenseCategory category, QWidget* parent = nullptr);

    const ExpenseCategory& category() const { return m_category; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The second line as shown.
    QString detail() const;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showDetail();

    Container& m_container;
    ExpenseCategory m_category;
    QLabel* m_icon;
    QLabel* m_label;
    QLabel* m_detail;
    bool m_selected = false;
};

class ExpenseCategoryGrid : public QWidget {
    Q_OBJECT
public:
    explicit ExpenseCategoryGrid(Container& container, QWidget* parent = nullptr);

    // Categories of kind "purchase" are offered only with `allowPurchase`.
    void setInputs(const std::optional<QString>& chosenId, bool allowPurchase);
    void rebuild();
    QList<ExpenseCategoryCard*> cards() const;

signals:
    void categoryChosen(const ExpenseCategory& category);

private:
    Container& m_container;
    QWidget* m_shown;
    StatePage* m_page;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    std::optional<QString> m_chosenId;
    bool m_allowPurchase = false;
    bool m_built = false;
    QSet<QString> m_itemsRead;  // categories whose items this sheet has read afresh
};

// One item of the list: its name, a "new" badge for an item made in the sheet, its code, and a check mark
// when chosen. A row is kept and given another item when the list changes.
class ExpenseItemRow : public QFrame {
    Q_OBJECT
public:
    explicit ExpenseItemRow(QWidget* parent = nullptr);

    void showItem(const ExpenseItem& item, bool selected, const AppLocalizations& text);
    const ExpenseItem& item() const { return m_item; }
    void setSelected(bool selected);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ExpenseItem m_item;
    QLabel* m_name;
    QLabel* m_badge;
    QLabel* m_code;
    QLabel* m_check;
};

class ExpenseItemList : public QFrame {
    Q_OBJECT
public:
    explicit ExpenseItemList(Container& container, QWidget* parent = nullptr);

    void setInputs(const QString& categoryId, const std::optional<QString>& chosenId,
                   const QList<ExpenseItem>& addedItems);
    void rebuild();
    QList<ExpenseItemRow*> rows() const;

signals:
    // The chosen item, or nothing when the chosen row was tapped again.
    void itemChosen(const std::optional<ExpenseItem>& item);
    // The number of items listed, at every redraw. Receivers that change the list's inputs in answer must
    // connect queued, so that a redraw never runs inside another.
    void itemsCounted(int count);
    void addAsked();

private:
    void watchCategory();

    Container& m_container;
    QWidget* m_loading;
    QLabel* m_failure;
    QLabel* m_title;
    QPushButton* m_add;
    QLabel* m_none;
    QVBoxLayout* m_rowsColumn;
    QList<ExpenseItemRow*> m_rows;  // the rows made so far; the first m_shown show the list
    qsizetype m_shown = 0;
    bool m_built = false;
    QString m_categoryId;
    std::optional<QString> m_chosenId;
    QList<ExpenseItem> m_addedItems;
    QMetaObject::Connection m_watch;
};

class StockItemPicker : public QWidget {
    Q_OBJECT
public:
    explicit StockItemPicker(Container& container, QWidget* parent = nullptr);

    void setChosen(const std::optional<QString>& itemId);
    void rebuild();

signals:
    void itemChosen(const QString& itemId);

private:
    Container& m_container;
    QWidget* m_shown;
    StatePage* m_page;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    QComboBox* m_combo = nullptr;
    std::optional<QString> m_chosenId;
};

class QuantityStepper : public QWidget {
    Q_OBJECT
public:
    QuantityStepper(double value, QWidget* parent = nullptr);

    // The value the sheet holds; the typed text is left as the cashier typed it.
    void setValue(double value);
    void setLabel(const QString& label);

signals:
    void valueChanged(double value);

private:
    void set(double value);

    double m_value;
    QLabel* m_label;
    QPushButton* m_minus;
    QLineEdit* m_field;
    QPushButton* m_plus;
};

class TopUpSourcePicker : public QWidget {
    Q_OBJECT
public:
    // Stands, inside this picker only, for "no treasury".
    static inline const QString kFloat = QStringLiteral("__float__");

    explicit TopUpSourcePicker(Container& container, QWidget* parent = nullptr);

    void setChosen(const std::optional<QString>& treasuryId);
    void rebuild();

signals:
    // A treasury's id and name, or nothing and nothing for the cash float.
    void sourceChosen(const std::optional<QString>& treasuryId, const std::optional<QString>& name);

private:
    Container& m_container;
    std::shared_ptr<MoneyTargetsNotifier> m_treasuries;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    QComboBox* m_combo = nullptr;
    std::optional<QString> m_chosenId;
};

}  // namespace velbay
