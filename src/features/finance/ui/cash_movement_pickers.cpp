#include "features/finance/ui/cash_movement_pickers.h"

#include "features/finance/cash_movement_form.h"
#include "features/inventory/inventory_items.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/menu_style.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velbay {
namespace {

constexpr int kTileWidth = 160;
constexpr int kTileHeight = 96;
constexpr int kTileGap = 8;
constexpr int kTilesPerRow = 3;

// Replaces what `layout` shows by a new, empty widget. The old one goes when control is back in the event
// loop, since the tap that led here may still be running in one of its children.
QWidget* freshContent(QVBoxLayout* layout, QPointer<QWidget>& content)
{
    if (content) {
        content->hide();
        layout->removeWidget(content);
        content->deleteLater();
    }
    content = new QWidget;
    layout->addWidget(content);
    return content;
}

QProgressBar* loadingBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("loadingBar"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

QLabel* notice(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

// The page of a picker of one loaded list, around `shown` (where the list goes); `emptyName` names the
// message of an empty list, for the theme and tests.
StatePage* pickerPage(QWidget* shown, QWidget* picker, const char* emptyName)
{
    auto* page = new StatePage(shown, picker);
    page->errorMessage()->setObjectName(QStringLiteral("loadFailed"));
    page->emptyMessage()->setObjectName(QString::fromLatin1(emptyName));
    return page;
}

// Starts a redraw of a view of one loaded list: a fresh, empty column. While the list loads, or when it
// failed, the page shows that and nothing is answered; otherwise the page shows the column, the caller's
// to fill.
template <class T>
QVBoxLayout* listColumn(Container& container, StatePage& page, QVBoxLayout* layout, QPointer<QWidget>& content,
                        const AsyncValue<T>& loaded)
{
    QWidget* fresh = freshContent(layout, content);
    auto* column = new QVBoxLayout(fresh);
    column->setContentsMargins(0, 0, 0, 0);
    page.errorMessage()->setText(container.read(localeProvider).localizations()(texts::somethingWentWrong));
    if (loaded.isLoading()) {
        page.setState(StatePage::State::loading);
        return nullptr;
    }
    if (loaded.hasFailed() || !loaded.data) {
        page.setState(StatePage::State::error);
        return nullptr;
    }
    page.setState(StatePage::State::content);
    return column;
}

}  // namespace

// --- Categories -------------------------------------------------------------------------------------

ExpenseCategoryCard::ExpenseCategoryCard(Container& container, ExpenseCategory category, QWidget* parent)
    : QFrame(parent),
      m_container(container),
      m_category(std::move(category)),
      m_icon(new QLabel(this)),
      m_label(new QLabel(this)),
      m_detail(new QLabel(this))
{
    setObjectName(QStringLiteral("categoryCard"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setMaximumSize(kTileWidth, kTileHeight);
    setMinimumHeight(kTileHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    m_icon->setObjectName(QStringLiteral("categoryIcon"));
    m_label->setObjectName(QStringLiteral("categoryName"));
    m_label->setWordWrap(true);
    m_label->setMaximumHeight(m_label->fontMetrics().lineSpacing() * 2 + 2);
    m_detail->setObjectName(QStringLiteral("categoryDetail"));
    m_detail->setProperty("role", QStringLiteral("muted"));
    column->addWidget(m_icon);
    column->addWidget(m_label);
    column->addWidget(m_detail);
    column->addStretch();
    const bool purchase = m_category.kind == ExpenseCategory::purchase;
    m_icon->setText(purchase ? QStringLiteral("📦") : QStringLiteral("▤"));
    const AppLocalizations& text = container.read(localeProvider).localizations();
    m_label->setText(m_category.displayName(text.isArabic()));
    // The icon is no letter and a name may be in either script: all three keep to the tile's start.
    for (QLabel* part : {m_icon, m_label, m_detail}) {
        alignToStart(part, text.direction());
    }
    if (!purchase) {
        connect(&container.read(expenseItemsProvider, m_category.id), &StateHolderBase::changed, this,
                &ExpenseCategoryCard::showDetail);
    }
    showDetail();
}

void ExpenseCategoryCard::setSelected(bool selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        AppTheme::setStyleProperty(this, "selected", selected);
        AppTheme::setStyleProperty(m_icon, "selected", selected);
    }
}

QString ExpenseCategoryCard::detail() const
{
    return m_detail->text();
}

void ExpenseCategoryCard::showDetail()
{
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    if (m_category.kind == ExpenseCategory::purchase) {
        m_detail->setText(text(texts::purchaseToStock));
        return;
    }
    // Items made in the open sheet are not counted here: only the cloud's list is.
    const auto& items = m_container.read(expenseItemsProvider, m_category.id).value();
    const qsizetype count = items.isReady() && items.data ? items.data->size() : 0;
    m_detail->setText(QString::number(count) + text(texts::expenseItemsSuffix));
}

void ExpenseCategoryCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped();
    }
}

ExpenseCategoryGrid::ExpenseCategoryGrid(Container& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_shown(new QWidget),
      m_page(pickerPage(m_shown, this, "noCategories")),
      m_layout(new QVBoxLayout(m_shown))
{
    setObjectName(QStringLiteral("categoryGrid"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_page);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&container.read(expenseCategoriesProvider), &StateHolderBase::changed, this, &ExpenseCategoryGrid::rebuild);
}

void ExpenseCategoryGrid::setInputs(const std::optional<QString>& chosenId, bool allowPurchase)
{
    const bool offerChanged = !m_built || allowPurchase != m_allowPurchase;
    m_chosenId = chosenId;
    m_allowPurchase = allowPurchase;
    if (offerChanged) {
        rebuild();
        return;
    }
    for (ExpenseCategoryCard* card : cards()) {
        card->setSelected(m_chosenId == card->category().id);
    }
}

QList<ExpenseCategoryCard*> ExpenseCategoryGrid::cards() const
{
    return m_content ? m_content->findChildren<ExpenseCategoryCard*>() : QList<ExpenseCategoryCard*>();
}

void ExpenseCategoryGrid::rebuild()
{
    m_built = true;
    const auto& loaded = m_container.read(expenseCategoriesProvider).value();
    QVBoxLayout* column = listColumn(m_container, *m_page, m_layout, m_content, loaded);
    if (!column) {
        return;
    }
    QWidget* content = m_content;
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    const QList<ExpenseCategory> offered = offeredCategories(*loaded.data, m_allowPurchase);
    if (offered.isEmpty()) {
        m_page->emptyMessage()->setText(text(texts::noExpenseCategories));
        m_page->setState(StatePage::State::empty);
        return;
    }
    auto* heading = new QLabel(text(texts::expenseCategoryHeading), content);
    heading->setObjectName(QStringLiteral("pickerHeading"));
    heading->setProperty("role", QStringLiteral("muted"));
    column->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setSpacing(kTileGap);
    column->addLayout(grid);
    int index = 0;
    for (const ExpenseCategory& category : offered) {
        // Each category's items are read once for this sheet; the card and the item list share the read.
        if (!m_itemsRead.contains(category.id) && category.kind != ExpenseCategory::purchase) {
            m_itemsRead.insert(category.id);
            auto& items = m_container.read(expenseItemsProvider, category.id);
            if (!items.value().isLoading()) {
                items.reload();
            }
        }
        auto* card = new ExpenseCategoryCard(m_container, category, content);
        card->setSelected(m_chosenId == category.id);
        connect(card, &ExpenseCategoryCard::tapped, this, [this, category] { emit categoryChosen(category); });
        grid->addWidget(card, index / kTilesPerRow, index % kTilesPerRow);
        ++index;
    }
    for (int c = 0; c < kTilesPerRow; ++c) {
        grid->setColumnStretch(c, 1);
    }
}

// --- Items ------------------------------------------------------------------------------------------

ExpenseItemRow::ExpenseItemRow(QWidget* parent)
    : QFrame(parent),
      m_name(new QLabel(this)),
      m_badge(new QLabel(this)),
      m_code(new QLabel(this)),
      m_check(new QLabel(this))
{
    setObjectName(QStringLiteral("itemRow"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* top = new QHBoxLayout;
    m_name->setObjectName(QStringLiteral("itemName"));
    top->addWidget(m_name);
    m_badge->setObjectName(QStringLiteral("newBadge"));
    top->addWidget(m_badge);
    top->addStretch();
    names->addLayout(top);
    m_code->setObjectName(QStringLiteral("itemCode"));
    m_code->setProperty("role", QStringLiteral("muted"));
    names->addWidget(m_code);
    row->addLayout(names, 1);
    m_check->setObjectName(QStringLiteral("itemCheck"));
    // Drawn once for every row of every list.
    static const QPixmap check = icons::check(20, AppTheme::indigo);
    m_check->setPixmap(check);
    row->addWidget(m_check);
}

void ExpenseItemRow::showItem(const ExpenseItem& item, bool selected, const AppLocalizations& text)
{
    m_item = item;
    m_name->setText(m_name->fontMetrics().elidedText(item.name, Qt::ElideRight, 360));
    m_badge->setText(text(texts::newExpenseItemBadge));
    m_badge->setVisible(item.isNew);
    const bool coded = item.code && !item.code->isEmpty();
    m_code->setText(coded ? *item.code : QString());
    m_code->setVisible(coded);
    for (QLabel* part : {m_name, m_code}) {
        alignToStart(part, text.direction());
    }
    setSelected(selected);
}

void ExpenseItemRow::setSelected(bool selected)
{
    m_check->setVisible(selected);
}

void ExpenseItemRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped();
    }
}

// The list keeps its widgets: picking another category gives the rows it has other items and makes only
// the rows it lacks, which keeps a category change within a frame even for long lists.
ExpenseItemList::ExpenseItemList(Container& container, QWidget* parent)
    : QFrame(parent),
      m_container(container),
      m_loading(new QWidget(this)),
      m_failure(notice(QString(), "loadFailed", this)),
      m_title(new QLabel(this)),
      m_add(new QPushButton(this)),
      m_none(notice(QString(), "noItems", this)),
      m_rowsColumn(new QVBoxLayout)
{
    setObjectName(QStringLiteral("expenseItemList"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* loading = new QVBoxLayout(m_loading);
    loading->setContentsMargins(0, 8, 0, 8);
    loading->addWidget(loadingBar(m_loading));
    column->addWidget(m_loading);
    column->addWidget(m_failure);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 4, 4, 4);
    m_title->setObjectName(QStringLiteral("pickerHeading"));
    m_add->setObjectName(QStringLiteral("addItemButton"));
    m_add->setProperty("role", QStringLiteral("link"));
    connect(m_add, &QPushButton::clicked, this, &ExpenseItemList::addAsked);
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_add);
    column->addLayout(header);

    m_none->setProperty("role", QStringLiteral("muted"));
    m_none->setContentsMargins(12, 8, 12, 12);
    column->addWidget(m_none);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(0);
    column->addLayout(m_rowsColumn);
}

void ExpenseItemList::setInputs(const QString& categoryId, const std::optional<QString>& chosenId,
                                const QList<ExpenseItem>& addedItems)
{
    const bool listChanged = !m_built || categoryId != m_categoryId || addedItems != m_addedItems;
    const bool categoryChanged = categoryId != m_categoryId;
    m_categoryId = categoryId;
    m_chosenId = chosenId;
    m_addedItems = addedItems;
    if (categoryChanged) {
        watchCategory();
    }
    if (listChanged) {
        rebuild();
        return;
    }
    for (ExpenseItemRow* row : rows()) {
        row->setSelected(m_chosenId == row->item().id);
    }
}

void ExpenseItemList::watchCategory()
{
    disconnect(m_watch);
    m_watch = connect(&m_container.read(expenseItemsProvider, m_categoryId), &StateHolderBase::changed, this,
                      &ExpenseItemList::rebuild);
}

QList<ExpenseItemRow*> ExpenseItemList::rows() const
{
    return m_rows.first(m_shown);
}

void ExpenseItemList::rebuild()
{
    m_built = true;
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    const auto& loaded = m_container.read(expenseItemsProvider, m_categoryId).value();
    m_loading->setVisible(loaded.isLoading());
    m_failure->setText(text(texts::somethingWentWrong));
    m_failure->setVisible(loaded.hasFailed());
    const QList<ExpenseItem> items =
        listedItems(loaded.isReady() && loaded.data ? *loaded.data : QList<ExpenseItem>(), m_addedItems);
    m_title->setText(text(texts::expenseItemHeading));
    m_add->setText(QStringLiteral("+  ") + text(texts::addExpenseItem));
    m_none->setText(text(texts::noExpenseItemsYet));
    m_none->setVisible(items.isEmpty());

    while (m_rows.size() < items.size()) {
        auto* row = new ExpenseItemRow(this);
        connect(row, &ExpenseItemRow::tapped, this, [this, row] {
            const ExpenseItem item = row->item();
            emit itemChosen(m_chosenId == item.id ? std::nullopt : std::optional<ExpenseItem>(item));
        });
        m_rowsColumn->addWidget(row);
        m_rows.append(row);
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        ExpenseItemRow* row = m_rows.at(i);
        if (i < items.size()) {
            row->showItem(items.at(i), m_chosenId == items.at(i).id, text);
        }
        row->setVisible(i < items.size());
    }
    m_shown = items.size();
    emit itemsCounted(static_cast<int>(items.size()));
}

// --- Purchases --------------------------------------------------------------------------------------

StockItemPicker::StockItemPicker(Container& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_shown(new QWidget),
      m_page(pickerPage(m_shown, this, "noStockItems")),
      m_layout(new QVBoxLayout(m_shown))
{
    setObjectName(QStringLiteral("stockItemPicker"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_page);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&container.read(inventoryItemsProvider), &StateHolderBase::changed, this, &StockItemPicker::rebuild);
    rebuild();
}

void StockItemPicker::setChosen(const std::optional<QString>& itemId)
{
    m_chosenId = itemId;
    if (m_combo) {
        const QSignalBlocker quiet(m_combo);
        m_combo->setCurrentIndex(itemId ? m_combo->findData(*itemId) : -1);
    }
}

void StockItemPicker::rebuild()
{
    m_combo = nullptr;
    const auto& loaded = m_container.read(inventoryItemsProvider).value();
    QVBoxLayout* column = listColumn(m_container, *m_page, m_layout, m_content, loaded);
    if (!column) {
        return;
    }
    QWidget* content = m_content;
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    QList<const InventoryItemRow*> active;
    for (const InventoryItemRow& item : *loaded.data) {
        if (item.isActive) {
            active.append(&item);
        }
    }
    if (active.isEmpty()) {
        m_page->emptyMessage()->setText(text(texts::noStockItems));
        m_page->setState(StatePage::State::empty);
        return;
    }
    auto* label = new QLabel(text(texts::expenseItemHeading), content);
    label->setProperty("role", QStringLiteral("muted"));
    column->addWidget(label);
    m_combo = new QComboBox(content);
    m_combo->setObjectName(QStringLiteral("stockItemCombo"));
    AppTheme::styleDropDown(m_combo);
    m_combo->setPlaceholderText(text(texts::selectStockItem));
    for (const InventoryItemRow* item : active) {
        QString name = text.isArabic() ? item->nameAr : item->nameEn;
        if (!item->unit.isEmpty()) {
            name += QStringLiteral(" · ") + item->unit;
        }
        m_combo->addItem(name, item->id);
    }
    m_combo->setCurrentIndex(m_chosenId ? m_combo->findData(*m_chosenId) : -1);
    connect(m_combo, &QComboBox::activated, this,
            [this](int index) { emit itemChosen(m_combo->itemData(index).toString()); });
    column->addWidget(m_combo);
}

QuantityStepper::QuantityStepper(double value, QWidget* parent)
    : QWidget(parent),
      m_value(value),
      m_label(new QLabel(this)),
      m_minus(new QPushButton(QStringLiteral("−"), this)),
      m_field(new QLineEdit(formatQuantity(value), this)),
      m_plus(new QPushButton(QStringLiteral("+"), this))
{
    setObjectName(QStringLiteral("quantityStepper"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_label);
    row->addStretch();
    m_minus->setObjectName(QStringLiteral("minusButton"));
    m_plus->setObjectName(QStringLiteral("plusButton"));
    m_field->setObjectName(QStringLiteral("quantityField"));
    m_field->setFixedWidth(64);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), m_field));
    for (QPushButton* button : {m_minus, m_plus}) {
        button->setFixedWidth(48);
    }
    row->addWidget(m_minus);
    row->addWidget(m_field);
    row->addWidget(m_plus);
    connect(m_minus, &QPushButton::clicked, this, [this] { set(m_value - 1); });
    connect(m_plus, &QPushButton::clicked, this, [this] { set(m_value + 1); });
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (const std::optional<double> parsed = parseQuantity(typed)) {
            m_value = *parsed;
            m_minus->setEnabled(m_value >= 1);
            emit valueChanged(*parsed);
        }
    });
    setValue(value);
}

void QuantityStepper::setValue(double value)
{
    m_value = value;
    m_minus->setEnabled(value >= 1);
}

void QuantityStepper::setLabel(const QString& label)
{
    m_label->setText(label);
}

void QuantityStepper::set(double value)
{
    value = std::max(value, 0.0);
    m_field->setText(formatQuantity(value));
    m_field->setCursorPosition(static_cast<int>(m_field->text().size()));
    setValue(value);
    emit valueChanged(value);
}

// --- Cash in ----------------------------------------------------------------------------------------

TopUpSourcePicker::TopUpSourcePicker(Container& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_treasuries(container.read(treasuriesProvider).watch()),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("topUpSourcePicker"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_treasuries.get(), &StateHolderBase::changed, this, &TopUpSourcePicker::rebuild);
    rebuild();
}

void TopUpSourcePicker::setChosen(const std::optional<QString>& treasuryId)
{
    m_chosenId = treasuryId;
    if (m_combo) {
        const QSignalBlocker quiet(m_combo);
        m_combo->setCurrentIndex(m_combo->findData(treasuryId.value_or(kFloat)));
    }
}

void TopUpSourcePicker::rebuild()
{
    QWidget* content = freshContent(m_layout, m_content);
    m_combo = nullptr;
    const auto& loaded = m_treasuries->value();
    // Without treasuries to name, the sheet is a plain cash in.
    if (!loaded.isReady() || !loaded.data || loaded.data->isEmpty()) {
        content->hide();
        return;
    }
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    auto* label = new QLabel(text(texts::addCashFrom), content);
    label->setProperty("role", QStringLiteral("muted"));
    column->addWidget(label);
    m_combo = new QComboBox(content);
    m_combo->setObjectName(QStringLiteral("topUpSourceCombo"));
    AppTheme::styleDropDown(m_combo);
    m_combo->addItem(text(texts::cashFloatNoTreasury), kFloat);
    for (const MoneyTarget& treasury : *loaded.data) {
        m_combo->addItem(treasury.name + QStringLiteral(" · ") + text(texts::treasurySafe), treasury.id);
    }
    m_combo->setCurrentIndex(m_combo->findData(m_chosenId.value_or(kFloat)));
    connect(m_combo, &QComboBox::activated, this, [this, targets = *loaded.data](int index) {
        const QString id = m_combo->itemData(index).toString();
        for (const MoneyTarget& treasury : targets) {
            if (treasury.id == id) {
                emit sourceChosen(treasury.id, treasury.name);
                return;
            }
        }
        emit sourceChosen(std::nullopt, std::nullopt);
    });
    column->addWidget(m_combo);
}

}  // namespace velbay
