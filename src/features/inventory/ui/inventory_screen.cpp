/*
 * Builds the inventory home and runs the two things a tap on its lists can start: a stock
 * adjustment and an ingredient's details. The actor's permissions, read once in the constructor,
 * decide which widgets exist; the pointers of those left out stay null, and later methods test
 * them. State holders signal a change, a refresh method copies their value into a list model, and
 * a StatePage shows it with the list, error or empty message. An adjustment goes from the tapped
 * row through a dialog, a manager's approval and the adjust service, and comes back as the new
 * on-hand.
 */
#include "features/inventory/ui/inventory_screen.h"

#include "core/session/current_actor.h"
#include "core/state/lifetime.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/inventory/inventory_items.h"
#include "features/inventory/quantity_format.h"
#include "features/inventory/stocktake_schedule.h"
#include "features/inventory/ui/inventory_lists.h"
#include "features/inventory/ui/inventory_texts.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/menu_style.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velbay {
namespace {

const QString kInventoryReadPermission = QStringLiteral("inventory.read");
const QString kInventoryTransferPermission = QStringLiteral("inventory.transfer");

// Pairs a reason with its text. The label is a pointer to a text that lives as long as the
// program, and the language is chosen when the dialog fills its drop-down.
struct ReasonChoice {
    StockReason reason;
    const TextPair* label;
};
// The order here is the order in the drop-down. The first entry is the one preselected, because a
// combo box makes the first item it is given current.
const ReasonChoice kReasonChoices[] = {
    {StockReason::adjustment, &texts::stockReasonAdjustment},
    {StockReason::count, &texts::stockReasonCount},
    {StockReason::waste, &texts::stockReasonWaste},
    {StockReason::transferIn, &texts::stockReasonTransferIn},
    {StockReason::transferOut, &texts::stockReasonTransferOut},
    {StockReason::purchase, &texts::stockReasonPurchase},
};

// Makes the list that both tabs share, without a model; the caller sets the model and connects
// clicked. The name is read as Latin-1, so it must stay plain ASCII. The list takes over the
// delegate, so each call needs a delegate of its own.
QListView* inventoryTileList(const char* name, QStyledItemDelegate* delegate)
{
    auto* list = new QListView;
    list->setObjectName(QLatin1String(name));
    list->setItemDelegate(delegate);
    // A view does not own the delegate it is given, so without this parent the delegate would
    // outlive the list and leak.
    delegate->setParent(list);
    // The view measures one row and uses that size for the others, so the delegate must give every
    // row the same height.
    list->setUniformItemSizes(true);
    // Lets the view follow the pointer with no button pressed, which hover effects on the rows
    // need.
    list->setMouseTracking(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A tap acts through clicked, which is still emitted when nothing can be selected, so no row
    // stays highlighted after its dialog closes.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFrameShape(QFrame::NoFrame);
    return list;
}

// The adjust dialog: the product's name, the notice that its on-hand stays hidden, the signed delta, the
// reason and notes. Confirm with a delta that is a number other than 0 asks a manager's approval over the
// dialog and then adjusts; the dialog stays open, with what was typed, until the adjustment is written, so a
// refused approval or a failed write can be retried without typing it again.
class AdjustDialog : public QFrame {
public:
    // Copies what it needs from the product, the id and the name in the current language, so the
    // row may change or go while the dialog is open. The texts are set once here, and the dialog
    // has no retranslate step.
    AdjustDialog(Container& container, const ProductRow& product)
        : m_container(container), m_productId(product.id), m_open(new Lifetime(this))
    {
        const AppLocalizations& text = container.read(localeProvider).localizations();
        setObjectName(QStringLiteral("dialog"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 20, 24, 20);
        column->setSpacing(10);
        auto* title = new QLabel(text.isArabic() ? product.nameAr : product.nameEn, this);
        title->setObjectName(QStringLiteral("adjustTitle"));
        title->setProperty("role", QStringLiteral("sectionHeading"));
        auto* hidden = new QLabel(QStringLiteral("🔒 ") + text(texts::adjustOnHandHidden), this);
        hidden->setObjectName(QStringLiteral("adjustHiddenNotice"));
        hidden->setProperty("role", QStringLiteral("muted"));
        m_delta = new QLineEdit(this);
        m_delta->setObjectName(QStringLiteral("adjustDeltaField"));
        m_delta->setPlaceholderText(QStringLiteral("+5 / -1"));
        m_delta->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // A signed figure reads left to right in both languages ("-2", never "2-"); in Arabic it still sits
        // where the field's text starts.
        m_delta->setLayoutDirection(Qt::LeftToRight);
        if (text.direction() == Qt::RightToLeft) {
            m_delta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        m_delta->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), m_delta));
        m_reason = new QComboBox(this);
        m_reason->setObjectName(QStringLiteral("adjustReasonField"));
        AppTheme::styleDropDown(m_reason);
        for (const ReasonChoice& choice : kReasonChoices) {
            // The reason travels as an int in the item's data, and confirm() casts it back. It
            // therefore does not depend on the item's position or on the language of its text.
            m_reason->addItem(text(*choice.label), static_cast<int>(choice.reason));
        }
        m_notes = new QPlainTextEdit(this);
        m_notes->setObjectName(QStringLiteral("adjustNotesField"));
        // Room for two lines of text plus 24 pixels for the frame and margins: a line spacing of
        // 17 gives 17 * 2 + 24 = 58.
        m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 24);
        column->addWidget(title);
        column->addWidget(hidden);
        column->addWidget(new QLabel(text(texts::adjustBy), this));
        column->addWidget(m_delta);
        column->addWidget(new QLabel(text(texts::adjustReason), this));
        column->addWidget(m_reason);
        column->addWidget(new QLabel(text(texts::adjustNotes), this));
        column->addWidget(m_notes);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        m_cancel = new QPushButton(text(texts::adjustCancel), this);
        m_cancel->setObjectName(QStringLiteral("cancelButton"));
        m_confirm = new QPushButton(text(texts::adjustConfirm), this);
        m_confirm->setObjectName(QStringLiteral("confirmButton"));
        m_confirm->setProperty("role", QStringLiteral("primary"));
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_confirm);
        column->addLayout(buttons);
        // The answer just closes the dialog. openAdjustDialog() ignores it and looks at
        // newOnHand(), which is still empty after a cancel.
        connect(m_cancel, &QPushButton::clicked, this, [this] { Modal::of(this)->answer(false); });
        connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
        setMinimumWidth(380);
    }

    // The product's on-hand after the adjustment; none until it is written.
    std::optional<double> newOnHand() const { return m_newOnHand; }

private:
    // Takes the fields as they are at the click, asks for approval, writes, and closes the dialog
    // on success. Every wait is followed by a check that the dialog still exists before a member
    // is touched, and a new wait needs the same check.
    QCoro::Task<void> confirm()
    {
        // Read before the approval is asked, so the delta, reason and notes sent to the service
        // are those present at the click. Input that cannot be used gives no value, and the click
        // then does nothing.
        const std::optional<AdjustInput> input = readAdjustInput(
            m_delta->text(), static_cast<StockReason>(m_reason->currentData().toInt()), m_notes->toPlainText());
        if (m_busy || !input) {
            co_return;
        }
        // Taken before the first wait, so that it can tell afterwards whether the dialog was
        // destroyed meanwhile.
        const Guard alive(m_open);
        // The container and the product id are held as locals because members cannot be read once
        // the dialog is gone, while locals of a coroutine last until it ends.
        Container& c = m_container;
        const QString productId = m_productId;
        setBusy(true);
        try {
            const AppLocalizations& text = c.read(localeProvider).localizations();
            auto approving =
                showManagerOverrideModal(this, c, text(texts::adjustApprovalHint), QStringLiteral("inventory.adjust"),
                                         text(texts::adjustApprovalTitle));
            const std::optional<ManagerOverrideResult> approval = co_await std::move(approving);
            if (!alive) {
                co_return;
            }
            // No approval is not an error: the buttons come back without a message, and the typed
            // values are still in the fields.
            if (!approval) {
                setBusy(false);
                co_return;
            }
            // The service lives with the container, so the write and its audit entry finish when the dialog
            // goes meanwhile (its screen closed).
            StockAdjustService& service = c.read(stockAdjustServiceProvider);
            auto adjusting = service.adjust(productId, *input, *approval);
            const StockAdjustOutcome outcome = co_await std::move(adjusting);
            if (!alive) {
                co_return;
            }
            if (outcome.kind == StockAdjustOutcome::Kind::done) {
                // Stored before the modal is answered, because the answer resumes
                // openAdjustDialog(), which reads it.
                m_newOnHand = outcome.newOnHand;
                Modal::of(this)->answer(true);
                co_return;
            }
        } catch (const std::exception&) {
            // An exception can arrive after the dialog has been destroyed, so the guard is needed
            // on this path as well. With the dialog still there, control goes on to the message
            // below.
            if (!alive) {
                co_return;
            }
        }
        // Reached in two ways, by an outcome other than done and by an exception. Both unlock the
        // dialog for another try and show the same message.
        setBusy(false);
        showSnackBar(this, c.read(localeProvider).localizations()(texts::somethingWentWrong));
    }

    // While the approval is asked and the adjustment written, the dialog neither confirms again nor closes.
    void setBusy(bool busy)
    {
        m_busy = busy;
        m_confirm->setEnabled(!busy);
        m_cancel->setEnabled(!busy);
        // A dialog that is not inside a modal has no barrier to lock, hence the test.
        if (Modal* modal = Modal::of(this)) {
            modal->setBarrierDismissible(!busy);
        }
    }

    Container& m_container;
    QString m_productId;
    // What confirm() builds its guard from, to learn after a wait whether this dialog still
    // exists.
    Lifetime* m_open;
    QLineEdit* m_delta;
    QComboBox* m_reason;
    QPlainTextEdit* m_notes;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    // Set while an approval or write is running, and it makes a second confirm() return at once.
    // It stays set after a successful write, since the dialog is closing then.
    bool m_busy = false;
    std::optional<double> m_newOnHand;
};

// An ingredient's details: the name, then a label and value for each detail the item has.
class IngredientDetailSheet : public BottomSheet {
public:
    // Reads the item and the texts during construction and keeps just the layout direction, so
    // neither reference has to outlive the call.
    IngredientDetailSheet(const AppLocalizations& text, const InventoryItemModel& item)
        : BottomSheet({.kind = SheetHeight::FitContent, .percent = 0, .handle = true}), m_direction(text.direction())
    {
        setObjectName(QStringLiteral("bottomSheet"));
        auto* column = new QVBoxLayout(body());
        column->setContentsMargins(24, 8, 24, 24);
        auto* heading = new QLabel(text.isArabic() ? item.nameAr : item.name, body());
        heading->setObjectName(QStringLiteral("ingredientDetailName"));
        heading->setProperty("role", QStringLiteral("sectionHeading"));
        alignToStart(heading, m_direction);
        column->addWidget(heading);
        // Must exist before the first detailRow() call, which adds to it.
        m_rows = new QGridLayout;
        m_rows->setHorizontalSpacing(24);
        column->addLayout(m_rows);
        detailRow(text(texts::ingredientSupplyType), text(itemSourceText(item.source)));
        // An item without a purchase cycle gets no row, instead of a row with an empty value.
        if (const std::optional<TextPair> cycle = purchaseCycleText(item)) {
            detailRow(text(texts::ingredientPurchaseCycle), text(*cycle));
        }
        detailRow(text(texts::ingredientUnit), item.unit);
        // Both parts are needed, since a number without its unit, or the unit without a number,
        // would say nothing. With 12 and "piece" the row reads "12 piece".
        if (item.subUnit && item.subUnitsPerUnit) {
            detailRow(text(texts::ingredientSubUnit),
                      formatStockQuantity(*item.subUnitsPerUnit) + QLatin1Char(' ') + *item.subUnit);
        }
        if (item.category) {
            detailRow(text(texts::ingredientCategory), *item.category);
        }
        if (item.costPricePiastres) {
            // Piastres are hundredths, so 1250 is shown as "12.50". The division is done in
            // double, because integer division would drop the fraction and give 12.
            detailRow(text(texts::ingredientCost),
                      QString::number(static_cast<double>(*item.costPricePiastres) / 100.0, 'f', 2));
        }
        if (item.defaultCountIntervalDays) {
            detailRow(text(texts::ingredientCountInterval), QString::number(*item.defaultCountIntervalDays));
        }
    }

private:
    void detailRow(const QString& label, const QString& value)
    {
        // Read once, before either label is placed, because adding the first label makes the grid
        // grow. A second read would put the value one row below its label.
        const int row = m_rows->rowCount();
        auto* name = new QLabel(label, body());
        name->setProperty("role", QStringLiteral("muted"));
        auto* shown = new QLabel(value, body());
        shown->setObjectName(QStringLiteral("detailValue"));
        // Ties the value to its row, since all the value labels share one object name.
        shown->setProperty("detailLabel", label);
        // Units, categories and amounts are often Latin in the Arabic interface: every row from the same side.
        alignToStart(name, m_direction);
        alignToStart(shown, m_direction);
        m_rows->addWidget(name, row, 0);
        m_rows->addWidget(shown, row, 1);
    }

    Qt::LayoutDirection m_direction;
    QGridLayout* m_rows;
};

}  // namespace

// Takes the products over from the unique_ptr; from setParent() on they are deleted with the
// screen. Tabs, buttons and messages are made without text here, and retranslate() fills them in.
InventoryScreen::InventoryScreen(Container& container, std::unique_ptr<InventoryProductsState> products)
    : Screen(container),
      m_query(container.read(inventoryQueryProvider)),
      m_stocktakeStatus(container.read(stocktakeStatusProvider)),
      m_products(products.release()),
      m_productModel(new ProductTileModel(this)),
      m_topBar(new TopBar(this))
{
    setObjectName(QStringLiteral("InventoryScreen"));
    m_products->setParent(this);
    const BranchUser& actor = container.read(currentActorProvider).value();
    m_canRead = actor.hasPermission(kInventoryReadPermission);
    // The transfer permission counts only together with the read permission, so an actor with
    // "inventory.transfer" alone gets neither button.
    m_canTransfer = m_canRead && actor.hasPermission(kInventoryTransferPermission);

    if (m_canRead) {
        m_orderRequests = new QToolButton(m_topBar);
        m_orderRequests->setObjectName(QStringLiteral("orderRequestsButton"));
        m_orderRequests->setText(QStringLiteral("📋"));
        m_topBar->addAction(m_orderRequests);
        connect(m_orderRequests, &QToolButton::clicked, this, &InventoryScreen::orderRequestsAsked);
        if (m_canTransfer) {
            m_warehouseOrders = new QToolButton(m_topBar);
            m_warehouseOrders->setObjectName(QStringLiteral("warehouseOrdersButton"));
            m_warehouseOrders->setText(QStringLiteral("🏭"));
            m_topBar->addAction(m_warehouseOrders);
            connect(m_warehouseOrders, &QToolButton::clicked, this, &InventoryScreen::warehouseOrdersAsked);
        }
    }
    m_topBar->addLanguageToggle(container.read(localeProvider));

    QWidget* productsTab = buildProductsTab();
    if (m_canRead) {
        m_tabs = new QTabWidget;
        m_tabs->setObjectName(QStringLiteral("inventoryTabs"));
        // The tab order is fixed: retranslate() names tab 0 as the products and tab 1 as the
        // ingredients.
        m_tabs->addTab(productsTab, QString());
        m_tabs->addTab(buildIngredientsTab(), QString());
        setBody(m_topBar, m_tabs);
    } else {
        setBody(m_topBar, productsTab);
    }
    // This reports later changes only. The status at opening is shown by retranslate(), which also
    // refreshes the bar.
    connect(&m_stocktakeStatus, &StateHolderBase::changed, this, &InventoryScreen::refreshStocktakeBar);
}

InventoryScreen::~InventoryScreen() = default;

// Builds the part of the screen that exists with or without the read permission, so its widgets
// need no null test later. The bar's text and colour are left to refreshStocktakeBar().
QWidget* InventoryScreen::buildProductsTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("inventoryProductsTab"));
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);

    m_stocktakeBar = new QFrame(tab);
    m_stocktakeBar->setObjectName(QStringLiteral("stocktakeBar"));
    auto* bar = new QHBoxLayout(m_stocktakeBar);
    bar->setContentsMargins(14, 8, 8, 8);
    m_stocktakeText = new QLabel(m_stocktakeBar);
    m_stocktakeText->setObjectName(QStringLiteral("stocktakeBarText"));
    m_stocktakeStart = new QPushButton(m_stocktakeBar);
    m_stocktakeStart->setObjectName(QStringLiteral("stocktakeStartButton"));
    m_stocktakeStart->setProperty("role", QStringLiteral("primary"));
    bar->addWidget(m_stocktakeText, 1);
    bar->addWidget(m_stocktakeStart);
    connect(m_stocktakeStart, &QPushButton::clicked, this, &InventoryScreen::stocktakeAsked);

    m_search = new QLineEdit(tab);
    m_search->setObjectName(QStringLiteral("inventorySearch"));
    m_search->setClearButtonEnabled(true);
    // The query of an earlier opening still applies, so the field shows it.
    m_search->setText(m_query.value());
    // The text is set before textChanged is connected, so the products have to be given the
    // earlier query here. Without this the field would show a query that the list does not follow.
    m_products->setQuery(m_query.value());
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Each keystroke goes to two places: the shared query, which the next opening starts from,
        // and this screen's products.
        m_query.setQuery(text);
        m_products->setQuery(text);
    });

    m_productList = inventoryTileList("inventoryProductList", new ProductTileDelegate);
    m_productList->setModel(m_productModel);
    connect(m_productList, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            // The row number is turned into a product at once. The coroutine receives its own
            // copy, so a list refreshed during the dialog cannot change which product is adjusted.
            openAdjustDialog(m_productModel->productAt(index.row()));
        }
    });
    m_productPage = new StatePage(m_productList);
    m_productPage->errorMessage()->setObjectName(QStringLiteral("inventoryProductsError"));
    m_productPage->emptyMessage()->setObjectName(QStringLiteral("inventoryProductsEmpty"));

    column->addWidget(m_stocktakeBar);
    column->addWidget(m_search);
    column->addWidget(m_productPage, 1);
    return tab;
}

// Called only with the read permission, so it is also the only place that sets m_items and the
// ingredient model and page. The items belong to the container, and the screen just points to
// them.
QWidget* InventoryScreen::buildIngredientsTab()
{
    m_items = &container().read(inventoryItemsProvider);
    m_ingredientModel = new IngredientTileModel(this);
    QListView* list = inventoryTileList("ingredientList", new IngredientTileDelegate);
    list->setModel(m_ingredientModel);
    connect(list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            openIngredientDetail(m_ingredientModel->itemAt(index.row()));
        }
    });
    m_ingredientPage = new StatePage(list);
    m_ingredientPage->setObjectName(QStringLiteral("inventoryIngredientsTab"));
    m_ingredientPage->errorMessage()->setObjectName(QStringLiteral("ingredientsError"));
    m_ingredientPage->emptyMessage()->setObjectName(QStringLiteral("ingredientsEmpty"));
    // The page itself is the tab, with no search or bar around it.
    return m_ingredientPage;
}

void InventoryScreen::start()
{
    // Connected before start(), so that a change signalled while starting is not missed.
    connect(m_products, &InventoryProductsState::changed, this, &InventoryScreen::refreshProducts);
    m_products->start();
    if (m_items != nullptr) {
        connect(m_items, &StateHolderBase::changed, this, &InventoryScreen::refreshIngredients);
    }
}

// Sets the texts that depend on the language. The refreshes at the end belong to it, because the
// stocktake bar and both list models hold content made for one language.
void InventoryScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::hubInventory));
    if (m_tabs != nullptr) {
        m_tabs->setTabText(0, text(texts::inventoryProductsTab));
        m_tabs->setTabText(1, text(texts::inventoryIngredientsTab));
    }
    if (m_orderRequests != nullptr) {
        m_orderRequests->setToolTip(text(texts::inventoryOrderRequests));
    }
    if (m_warehouseOrders != nullptr) {
        m_warehouseOrders->setToolTip(text(texts::inventoryWarehouseOrders));
    }
    m_stocktakeStart->setText(text(texts::inventoryStocktakeStart));
    m_search->setPlaceholderText(text(texts::inventorySearchHint));
    m_productPage->errorMessage()->setText(text(texts::somethingWentWrong));
    m_productPage->emptyMessage()->setText(text(texts::inventoryNoProducts));
    if (m_ingredientPage != nullptr) {
        m_ingredientPage->errorMessage()->setText(text(texts::somethingWentWrong));
        m_ingredientPage->emptyMessage()->setText(text(texts::inventoryNoIngredients));
    }
    refreshStocktakeBar();
    refreshProducts();
    refreshIngredients();
}

// Shows the current status in three places that must agree: the "due" property, the text and the
// tint. The plain border colour is set when nothing is due, so that an earlier amber goes away.
void InventoryScreen::refreshStocktakeBar()
{
    const bool due = m_stocktakeStatus.value().isDue();
    m_stocktakeBar->setProperty("due", due);
    m_stocktakeText->setText(l10n()(due ? texts::inventoryStocktakeDue : texts::inventoryStocktake));
    AppTheme::tintCard(m_stocktakeBar, due ? AppTheme::amber : AppTheme::border);
}

// Hands the same shown() list to the model and to the empty test, so the empty message and the
// rows cannot disagree. The page gets the products' value too, for its loading and error states.
void InventoryScreen::refreshProducts()
{
    m_productModel->setProducts(m_products->shown(), l10n().isArabic());
    m_productPage->showValue(m_products->products(), m_products->shown().empty());
}

// Does nothing without the ingredients tab, so retranslate() can call it in either case. Without
// data the model is given an empty list. The model is filled first because the empty test reads
// its row count.
void InventoryScreen::refreshIngredients()
{
    if (m_items == nullptr) {
        return;
    }
    const AsyncValue<std::vector<InventoryItemRow>>& items = m_items->value();
    m_ingredientModel->setItems(items.data.value_or(std::vector<InventoryItemRow>{}), l10n());
    m_ingredientPage->showValue(items, m_ingredientModel->rowCount() == 0);
}

// Shows the adjust dialog, waits until it closes and then announces the new quantity. The product
// is taken by value because a coroutine's reference parameter could dangle after the first wait.
QCoro::Task<void> InventoryScreen::openAdjustDialog(ProductRow product)
{
    const Guard alive = guard();
    try {
        auto* dialog = new AdjustDialog(container(), product);
        // Becomes null if the dialog is deleted, so the result is read only from a dialog that
        // still exists.
        const QPointer<AdjustDialog> shown(dialog);
        auto asking = showModal(this, dialog, Modal::Kind::Dialog);
        co_await std::move(asking);
        if (!alive || !shown || !shown->newOnHand()) {
            co_return;
        }
        // At most three decimals, grouped, in the ASCII digits every other quantity of these screens shows,
        // and kept left to right inside Arabic.
        const double shownQty = std::round(*shown->newOnHand() * 1000) / 1000;
        // The rounding removes what binary arithmetic leaves behind: 0.1 + 0.2 becomes 0.3 and
        // 2.34567 becomes 2.346. The shortest form then adds no trailing zeros, so 1234.5 is shown
        // as "1,234.5".
        const QString figure = QLocale(QLocale::English).toString(shownQty, 'f', QLocale::FloatingPointShortest);
        showSnackBar(
            this, l10n()(texts::adjustNewOnHand) + quantityInDirection(figure, l10n().direction()) + QLatin1Char('.'));
    } catch (const std::exception&) {
        if (alive) {
            showError();
        }
    }
}

// Nothing of the screen is used after the wait, so no guard is taken here, unlike in
// openAdjustDialog().
QCoro::Task<void> InventoryScreen::openIngredientDetail(InventoryItemModel item)
{
    auto showing = showModal(this, new IngredientDetailSheet(l10n(), item), Modal::Kind::BottomSheet);
    co_await std::move(showing);
}

}  // namespace velbay
