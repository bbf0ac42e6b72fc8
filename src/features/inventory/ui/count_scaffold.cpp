/*
 * Shows a searchable list of items with an editable count beside each, and a button to finish. The
 * model holds just ids and labels; it reads and writes the typed text in the shared
 * StocktakeCountState by item id, so a count survives when the search changes the rows. The
 * delegate draws each count cell as a field and opens the real editor when the cell is edited. The
 * scaffold passes the search text to the counts and the button's click to its own signal. It does
 * not watch the counts itself, so its owner calls refreshFinish() when they change.
 */
#include "features/inventory/ui/count_scaffold.h"

#include "features/inventory/ui/inventory_texts.h"
#include "features/inventory/ui/quantity_field.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/state_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace velbay {

CountListModel::CountListModel(StocktakeCountState& counts, QObject* parent)
    : QAbstractTableModel(parent), m_counts(counts)
{
}

void CountListModel::setItems(std::vector<CountItem> items)
{
    // A reset would also close the count field being typed in.
    if (items == m_items) {
        // Equal items may still have new counts, as those live outside the rows, so the cells are
        // read again. An empty list has no last row to name in the signal.
        if (!m_items.empty()) {
            emit dataChanged(index(0, labelColumn), index(rowCount() - 1, countColumn));
        }
        return;
    }
    beginResetModel();
    m_items = std::move(items);
    // Done before the reset ends, so each id has its entry by the time the view asks for its text.
    for (const CountItem& item : m_items) {
        m_counts.ensure(item.id);
    }
    endResetModel();
}

int CountListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

int CountListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CountListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const CountItem& item = m_items[static_cast<std::size_t>(index.row())];
    if (index.column() == labelColumn) {
        return role == Qt::DisplayRole ? QVariant(item.label) : QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Display and edit share one text, so the editor opens with what the cell shows.
        return m_counts.text(item.id);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default:
        return {};
    }
}

bool CountListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != countColumn || role != Qt::EditRole || index.row() >= rowCount()) {
        return false;
    }
    // The text is stored as typed, without being parsed here; the signal after it makes the view
    // read the cell again.
    m_counts.setText(m_items[static_cast<std::size_t>(index.row())].id, value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags CountListModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    return index.column() == countColumn ? flags | Qt::ItemIsEditable : flags;
}

QWidget* CountRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    QLineEdit* field = createQuantityField(*this, parent, "countField");
    field->setAlignment(Qt::AlignCenter);
    field->setPlaceholderText(m_hint);
    return field;
}

void CountRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The view calls this when the editor opens and again on each dataChanged for the cell, so it
    // also runs after setData() while the user is still typing.
    showQuantityInField(editor, index);
}

void CountRowDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // The cast holds because createEditor() returns a QLineEdit for every cell this delegate
    // serves.
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

void CountRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    // The inset leaves room between fields: a cell of 140 by 52 gives a field of 124 by 40.
    const QRect field = option.rect.adjusted(8, 6, -8, -6);
    painter->setPen(AppTheme::border);
    painter->drawRoundedRect(field, 8, 8);
    // The base class has already drawn any count, so the hint is added just where there is none.
    if (index.data(Qt::DisplayRole).toString().isEmpty()) {
        painter->setPen(AppTheme::mutedText);
        painter->drawText(field, Qt::AlignCenter, m_hint);
    }
    painter->restore();
}

CountScaffold::CountScaffold(StocktakeCountState& counts, QWidget* parent)
    : QWidget(parent),
      m_counts(counts),
      m_model(new CountListModel(counts, this)),
      m_delegate(new CountRowDelegate(this)),
      m_notice(new QLabel(this)),
      m_search(new QLineEdit(this)),
      m_list(new QTableView),
      m_finish(new QPushButton(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    m_notice->setObjectName(QStringLiteral("countNotice"));
    m_notice->setWordWrap(true);
    m_notice->setProperty("role", QStringLiteral("muted"));
    m_search->setObjectName(QStringLiteral("countSearch"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, &counts, &StocktakeCountState::setSearch);

    m_list->setObjectName(QStringLiteral("countList"));
    m_list->setModel(m_model);
    // The view does not take ownership of a column's delegate; this widget is its parent and
    // deletes it.
    m_list->setItemDelegateForColumn(CountListModel::countColumn, m_delegate);
    // A single click or moving to a cell is enough to start typing. Labels stay closed, because
    // flags() marks the count column alone as editable.
    m_list->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setShowGrid(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->horizontalHeader()->hide();
    // Setting the mode of a single column needs that column to exist, so the model must be set
    // first. It reports two columns even with no items.
    m_list->horizontalHeader()->setSectionResizeMode(CountListModel::labelColumn, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(CountListModel::countColumn, QHeaderView::Fixed);
    m_list->horizontalHeader()->resizeSection(CountListModel::countColumn, 140);
    m_list->verticalHeader()->hide();
    // Fixed heights spare the view from measuring rows, however long the list is.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(52);
    m_page = new StatePage(m_list);
    m_page->errorMessage()->setObjectName(QStringLiteral("countError"));
    m_page->emptyMessage()->setObjectName(QStringLiteral("countEmpty"));

    m_finish->setObjectName(QStringLiteral("finishButton"));
    m_finish->setProperty("role", QStringLiteral("primary"));
    connect(m_finish, &QPushButton::clicked, this, &CountScaffold::finishRequested);

    column->addWidget(m_notice);
    column->addWidget(m_search);
    column->addWidget(m_page, 1);
    column->addWidget(m_finish);
}

void CountScaffold::setTexts(const AppLocalizations& text, const TextPair& emptyText)
{
    m_notice->setText(text(texts::stocktakeNotice));
    m_search->setPlaceholderText(text(texts::stocktakeSearchHint));
    m_delegate->setHint(text(texts::stocktakeCountHint));
    m_page->errorMessage()->setText(text(texts::stocktakeLoadFailed));
    m_page->emptyMessage()->setText(text(emptyText));
    // The hint is painted by the delegate, and changing it sends no signal, so the view must be
    // told to repaint. A field already open keeps its old placeholder, which is set when it is
    // created.
    m_list->viewport()->update();
    refreshFinish(text);
}

void CountScaffold::refreshFinish(const AppLocalizations& text)
{
    const int entered = m_counts.entered();
    // Just the number and the closing bracket are added, so the translated text must end with the
    // opening one. While the counts are busy the label is "…" and the button is off, which stops a
    // second press; it is also off when nothing is entered.
    m_finish->setText(m_counts.busy() ? QStringLiteral("…")
                                      : text(texts::stocktakeFinish) + QString::number(entered) + QLatin1Char(')'));
    m_finish->setEnabled(entered != 0 && !m_counts.busy());
}

}  // namespace velbay
