#pragma once

// The frame both count tabs of the stocktake share: the blind-count notice, the search, the list of items
// with a count column, and the finish button. The list is a table view over CountListModel, whose count
// column is edited in place through CountRowDelegate, so only the rows in view cost anything however many
// items the branch has. What was typed lives in the tab's StocktakeCountState, never in the rows.
#include "features/inventory/stocktake_count.h"
#include "shared/l10n/app_localizations.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace velbay {

class StatePage;

struct CountItem {
    QString id;
    QString label;

    bool operator==(const CountItem&) const = default;
};

class CountListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { labelColumn, countColumn };

    explicit CountListModel(StocktakeCountState& counts, QObject* parent = nullptr);

    // Every item listed gets its count from here on (StocktakeCountState::ensure). The same items set
    // again are only repainted.
    void setItems(std::vector<CountItem> items);
    const std::vector<CountItem>& items() const { return m_items; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    StocktakeCountState& m_counts;
    std::vector<CountItem> m_items;
};

// The count field of a row: digits and "." only, centred, its hint when empty; every keystroke reaches the
// model, so the finish button follows as the count is typed.
class CountRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setHint(const QString& hint) { m_hint = hint; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString m_hint;
};

class CountScaffold : public QWidget {
    Q_OBJECT
public:
    explicit CountScaffold(StocktakeCountState& counts, QWidget* parent = nullptr);

    CountListModel& model() const { return *m_model; }
    StatePage* page() const { return m_page; }
    QTableView* list() const { return m_list; }
    QLineEdit* search() const { return m_search; }
    QPushButton* finishButton() const { return m_finish; }

    void setTexts(const AppLocalizations& text, const TextPair& emptyText);
    // The finish label and whether it can be pressed, from the counts.
    void refreshFinish(const AppLocalizations& text);

signals:
    void finishRequested();

private:
    StocktakeCountState& m_counts;
    CountListModel* m_model;
    CountRowDelegate* m_delegate;
    QLabel* m_notice;
    QLineEdit* m_search;
    StatePage* m_page;
    QTableView* m_list;
    QPushButton* m_finish;
};

}  // namespace velbay
