/*
 * Shows one warehouse at a time in three tabs: branch requests gathered by item, which can be
 * confirmed into orders, then purchase orders and production orders. WarehouseScreen checks the
 * permission, settles on a warehouse and hands its id to the tabs; from then on each tab follows
 * its own providers and redraws itself. The tabs borrow the screen for its container, language and
 * guard. Quantities typed in the requests tab are kept in its form, not just in the fields, so its
 * cards can be thrown away and built again.
 */
#include "features/supply/ui/warehouse_screen.h"

#include "core/session/current_actor.h"
#include "features/inventory/quantity_format.h"
#include "features/inventory/ui/inventory_texts.h"
#include "features/inventory/ui/quantity_field.h"
#include "features/supply/ui/tappable_card.h"
#include "features/supply/ui/warehouse_texts.h"
#include "features/supply/warehouse_dispatch.h"
#include "features/supply/warehouse_view.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/badge_style.h"
#include "shared/theme/menu_style.h"
#include "shared/widgets/button_text.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velbay {

// One tab of the screen, shown for one warehouse at a time.
class WarehouseTab : public QWidget {
public:
    explicit WarehouseTab(Screen& screen) : m_screen(screen) {}

    // Either of these two may come first. Without the permission or a warehouse the screen still
    // calls retranslate(), so a tab has to cope with having no list yet.
    virtual void setWarehouse(const QString& warehouseId) = 0;
    virtual void retranslate() = 0;

protected:
    // A plain reference: the tabs are child widgets of this screen and go with it.
    Screen& m_screen;
};

namespace {

const QString kTransferPermission = QStringLiteral("inventory.transfer");
constexpr int kChevronSize = 18;

// The layout must not belong to a widget yet. The inner widget takes it over and the scroll area
// takes the inner widget, so the caller has only the area to place.
QScrollArea* scrollingColumn(QVBoxLayout* column)
{
    auto* inner = new QWidget;
    inner->setLayout(column);
    auto* area = new QScrollArea;
    area->setProperty("role", QStringLiteral("plain"));
    area->setFrameShape(QFrame::NoFrame);
    // Lets the inner widget follow the width of the view and grow as cards are added later.
    area->setWidgetResizable(true);
    area->setWidget(inner);
    return area;
}

QLabel* startAligned(const QString& text, const char* name, Qt::LayoutDirection direction, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    alignToStart(label, direction);
    return label;
}

QString quantityShown(double quantity, Qt::LayoutDirection direction)
{
    return quantityInDirection(formatStockQuantity(quantity), direction);
}

// Works for purchase and production lines alike, as it needs nothing but a belowMin flag. Flags of
// true, false and true give 2.
template <class Line>
int belowMinCount(const QList<Line>& lines)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const Line& line) { return line.belowMin; }));
}

// The tile of an order: "<lines> Items", a red "Below min: <count>" when any line is, the status in grey
// and, when it opens something, a chevron at the end.
QWidget* orderTile(const AppLocalizations& text, int lines, int belowMin, const QString& status,
                   std::function<void()> onTap)
{
    auto* tile = new TappableCard;
    tile->setObjectName(QStringLiteral("orderTile"));
    tile->setProperty("role", QStringLiteral("card"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    auto* title = startAligned(QString::number(lines) + QLatin1Char(' ') + text(texts::warehouseOrderItems),
                               "orderTitle", text.direction(), tile);
    title->setProperty("strong", true);
    row->addWidget(title);
    // No badge is made for a count of 0.
    if (belowMin >= 1) {
        auto* badge =
            new QLabel(text(texts::warehouseBelowMin) + QStringLiteral(": ") + QString::number(belowMin), tile);
        badge->setObjectName(QStringLiteral("orderBelowMin"));
        AppTheme::tintBadge(badge, AppTheme::error, false);
        row->addWidget(badge);
    }
    row->addStretch();
    auto* state = new QLabel(status, tile);
    state->setObjectName(QStringLiteral("orderStatus"));
    state->setProperty("role", QStringLiteral("muted"));
    row->addWidget(state);
    // An empty function counts as false: the tile then gets no chevron and no hand cursor, and a
    // tap on it does nothing. The test has to come before the function is moved into the tile.
    if (onTap) {
        auto* chevron = new QLabel(tile);
        chevron->setObjectName(QStringLiteral("orderChevron"));
        chevron->setPixmap(icons::chevron(kChevronSize, AppTheme::mutedText, text.direction()));
        row->addWidget(chevron);
        tile->setCursor(Qt::PointingHandCursor);
        tile->onTap = std::move(onTap);
    }
    // Done last, so that the badge and the chevron are found too. Mouse events then pass through
    // the labels to the card.
    for (QLabel* label : tile->findChildren<QLabel*>()) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return tile;
}

// --- Branch requests --------------------------------------------------------------------------------------

class RequestsTab : public WarehouseTab {
public:
    explicit RequestsTab(Screen& screen) : WarehouseTab(screen), m_cards(new QVBoxLayout), m_confirm(new QPushButton)
    {
        setObjectName(QStringLiteral("warehouseRequestsTab"));
        m_cards->setSpacing(8);
        auto* cardsColumn = new QVBoxLayout;
        cardsColumn->setContentsMargins(24, 16, 24, 16);
        // The cards sit in a layout of their own, so clearing them leaves the stretch below in
        // place.
        cardsColumn->addLayout(m_cards);
        cardsColumn->addStretch();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 16);
        // Only the cards scroll. The confirm button is added below the scroll area and stays in
        // view beside a long list.
        column->addWidget(scrollingColumn(cardsColumn), 1);
        m_confirm->setObjectName(QStringLiteral("confirmOrdersButton"));
        m_confirm->setProperty("role", QStringLiteral("primary"));
        auto* buttonRow = new QHBoxLayout;
        buttonRow->setContentsMargins(24, 0, 24, 0);
        buttonRow->addWidget(m_confirm);
        column->addLayout(buttonRow);
        m_page = new StatePage(content);
        m_page->errorMessage()->setObjectName(QStringLiteral("warehouseRequestsError"));
        m_page->emptyMessage()->setObjectName(QStringLiteral("warehouseRequestsEmpty"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_page);
        connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    }

    void setWarehouse(const QString& warehouseId) override
    {
        // The old warehouse is let go first; otherwise a late change in its data would go on
        // redrawing this tab. Before the first warehouse these connections are empty and there is
        // nothing to undo.
        disconnect(m_consolidationChanged);
        disconnect(m_levelsChanged);
        m_warehouseId = warehouseId;
        Container& container = m_screen.container();
        m_consolidation = &container.read(consolidatedRequestsProvider, warehouseId);
        m_levels = &container.read(warehouseLevelsProvider, warehouseId);
        // New requests rebuild the cards, while new levels only rewrite the figures, so a field
        // being typed in is not replaced when just the stock changes.
        m_consolidationChanged = connect(m_consolidation, &StateHolderBase::changed, this, [this] { rebuild(); });
        m_levelsChanged = connect(m_levels, &StateHolderBase::changed, this, [this] { showEveryFigure(); });
        // What an earlier visit read may be stale: the requests are read again whenever a warehouse shows.
        m_consolidation->reload();
        m_levels->reload();
        // Draws what the providers hold now. Later answers arrive through the two connections.
        rebuild();
    }

    void retranslate() override
    {
        const AppLocalizations& text = m_screen.l10n();
        m_page->errorMessage()->setText(text(texts::somethingWentWrong));
        m_page->emptyMessage()->setText(text(texts::warehouseNoRequests));
        m_confirm->setText(buttonText(text(texts::warehouseConfirmCreate)));
        // The cards take their texts when they are made, so they are built again in the new
        // language.
        rebuild();
    }

private:
    // What a card needs after it is built. The item is a copy, as the provider may replace its
    // list while the card is on screen. The labels belong to the card's frame, so a record is of
    // use only as long as its frame.
    struct Card {
        ConsolidatedRequestItemModel item;
        QLabel* requested = nullptr;
        QLabel* remaining = nullptr;
        QLabel* belowMin = nullptr;
        // Empty until the first figures are shown, so that the first call sets a colour whatever
        // the result is.
        std::optional<bool> tintedBelow;
    };

    // Returns a copy of the whole map, so a caller with many cards should take it once. An empty
    // map does not tell whether the levels are missing or there are none.
    std::map<QString, WarehouseLevel> levels() const
    {
        if (m_levels == nullptr || !m_levels->value().isReady()) {
            return {};  // while they load, or when they failed
        }
        return *m_levels->value().data;
    }

    void rebuild()
    {
        // The case of a retranslate() before any warehouse was set.
        if (m_consolidation == nullptr) {
            return;
        }
        StatePage::clearCards(m_cards);
        // The records go together with their cards, since they point to labels inside them.
        m_shown.clear();
        const AsyncValue<ConsolidatedOrderRequests>& consolidation = m_consolidation->value();
        // The order of the test matters: data is looked at only once the value is ready. Loading
        // and failure count as empty.
        const bool empty = !consolidation.isReady() || consolidation.data->items.isEmpty();
        m_page->showValue(consolidation, empty);
        if (!consolidation.isReady()) {
            return;
        }
        // Read once for all cards, because each call copies the map.
        const std::map<QString, WarehouseLevel> known = levels();
        for (const ConsolidatedRequestItemModel& item : consolidation.data->items) {
            m_cards->addWidget(cardFor(item, known));
        }
        // A rebuild can happen while a confirmation is still waiting, for instance on a change of
        // language, and must not enable the button again.
        m_confirm->setEnabled(!m_form.busy());
    }

    // Builds the card of one item and its record in m_shown. The requested and on-hand figures are
    // fixed here; what depends on the typed quantity or the levels is left to showFigures().
    QWidget* cardFor(const ConsolidatedRequestItemModel& item, const std::map<QString, WarehouseLevel>& known)
    {
        const AppLocalizations& text = m_screen.l10n();
        const Qt::LayoutDirection direction = text.direction();
        auto card = std::make_unique<Card>();
        card->item = item;
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("consolidatedCard"));
        frame->setProperty("role", QStringLiteral("card"));
        frame->setProperty("itemId", item.itemId);
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(6);

        auto* heading = new QHBoxLayout;
        auto* name = startAligned(item.itemName, "itemName", direction, frame);
        name->setProperty("strong", true);
        heading->addWidget(name);
        // Any source other than manufactured gets the purchase badge.
        const bool made = item.source == ItemSource::manufactured;
        auto* source = new QLabel(text(made ? texts::orderSourceFactory : texts::orderSourcePurchase), frame);
        source->setObjectName(QStringLiteral("sourceBadge"));
        AppTheme::tintBadge(source, made ? AppTheme::purple : AppTheme::teal, false);
        heading->addWidget(source);
        heading->addStretch();
        column->addLayout(heading);

        auto* figures = new QHBoxLayout;
        figures->setSpacing(16);
        card->requested = startAligned(text(texts::warehouseRequested) + QStringLiteral(": ") +
                                           quantityShown(item.totalRequested, direction) + QLatin1Char(' ') + item.unit,
                                       "requestedFigure", direction, frame);
        auto* onHand = startAligned(
            text(texts::orderOnHand) + QStringLiteral(": ") + quantityShown(item.warehouseOnHand, direction),
            "onHandFigure", direction, frame);
        // Starts without text; showFigures() fills it before the card is returned.
        card->remaining = startAligned(QString(), "remainingFigure", direction, frame);
        // Made for each card even when stock is fine, as typing or new levels can call for it
        // later. showFigures() shows or hides it.
        card->belowMin = new QLabel(text(texts::warehouseBelowMin), frame);
        card->belowMin->setObjectName(QStringLiteral("belowMinBadge"));
        AppTheme::tintBadge(card->belowMin, AppTheme::error, false);
        for (QLabel* label : {card->requested, onHand, card->remaining}) {
            label->setProperty("role", QStringLiteral("muted"));
            figures->addWidget(label);
        }
        figures->addWidget(card->belowMin);
        figures->addStretch();
        column->addLayout(figures);

        auto* entry = new QHBoxLayout;
        auto* label = startAligned(text(texts::warehouseConfirmQty), "confirmQtyLabel", direction, frame);
        entry->addWidget(label);
        QLineEdit* field = createQuantityField(frame, "confirmQtyField");
        field->setProperty("itemId", item.itemId);
        // The text comes from the form, so a quantity typed before a rebuild can be put back into
        // the new field.
        field->setText(m_form.quantityText(item));
        field->setMaximumWidth(200);
        entry->addWidget(field);
        entry->addStretch();
        column->addLayout(entry);

        // An item without branch shares gets neither the toggle nor the rows.
        if (!item.perBranch.isEmpty()) {
            auto* toggle = new QPushButton(text(texts::warehousePerBranch), frame);
            toggle->setObjectName(QStringLiteral("perBranchToggle"));
            toggle->setProperty("role", QStringLiteral("link"));
            toggle->setCheckable(true);
            auto* branches = new QWidget(frame);
            branches->setObjectName(QStringLiteral("perBranchRows"));
            auto* rows = new QVBoxLayout(branches);
            rows->setContentsMargins(0, 0, 0, 0);
            for (const PerBranchRequest& share : item.perBranch) {
                auto* row = new QHBoxLayout;
                // Not "branchName": that is the branch picker's large heading.
                row->addWidget(startAligned(share.branchName, "shareBranchName", direction, branches));
                row->addStretch();
                row->addWidget(startAligned(quantityShown(share.qty, direction), "branchQty", direction, branches));
                rows->addLayout(row);
            }
            // Matches the toggle, which starts unchecked. A rebuild closes opened rows again, as
            // their state is not kept.
            branches->setVisible(false);
            auto* toggleRow = new QHBoxLayout;
            toggleRow->addWidget(toggle);
            toggleRow->addStretch();
            column->addLayout(toggleRow);
            column->addWidget(branches);
            connect(toggle, &QPushButton::toggled, branches, &QWidget::setVisible);
        }

        // The lambda below keeps this bare pointer. It stays good when the record moves into
        // m_shown and when that vector grows, because the Card itself is on the heap and does not
        // move.
        Card* shown = card.get();
        // textEdited comes from the user's typing and not from setText(), so filling the field
        // does not count as an edit.
        connect(field, &QLineEdit::textEdited, this, [this, shown](const QString& typed) {
            // The form has to take the new text before the figures are worked out from it. The
            // levels are read afresh, as they may have changed since the card was built.
            m_form.setQuantityText(shown->item, typed);
            showFigures(*shown, levels());
        });
        showFigures(*shown, known);
        m_shown.push_back(std::move(card));
        return frame;
    }

    // Lets the form work out what remains for this item and writes it to the card. It runs when
    // the card is made, on each edit of its field and when the levels change.
    void showFigures(Card& card, const std::map<QString, WarehouseLevel>& known)
    {
        const AppLocalizations& text = m_screen.l10n();
        const ConsolidatedItemFigures figures = m_form.figures(card.item, known);
        card.remaining->setText(text(texts::warehouseRemaining) + QStringLiteral(": ") +
                                quantityShown(figures.remaining, text.direction()));
        // An empty tintedBelow differs from both true and false, so the first call passes this
        // test.
        if (card.tintedBelow != figures.belowMin) {
            // Only on a change: a style of its own makes the label work out its style again.
            AppTheme::tintStrongText(card.remaining, figures.belowMin ? AppTheme::error : AppTheme::success);
            card.tintedBelow = figures.belowMin;
        }
        card.belowMin->setVisible(figures.belowMin);
    }

    // Updates the cards in place, so the fields keep their focus and cursor.
    void showEveryFigure()
    {
        const std::map<QString, WarehouseLevel> known = levels();
        for (const std::unique_ptr<Card>& card : m_shown) {
            showFigures(*card, known);
        }
    }

    // Sends the quantities to be confirmed, waits, then reloads the requests and tells the user
    // the outcome. The form is given the requests and levels as they stand at the click.
    QCoro::Task<void> confirm()
    {
        // Besides a second confirmation this stops the case without ready requests, whose data is
        // dereferenced below.
        if (m_form.busy() || m_consolidation == nullptr || !m_consolidation->value().isReady()) {
            co_return;
        }
        // The screen's guard serves for the tab as well, since the tab lives inside the screen.
        const Guard alive = m_screen.guard();
        // A copy, because the user may pick another warehouse during the wait, and the reload
        // below has to reach the one that was confirmed.
        const QString warehouseId = m_warehouseId;
        auto& dispatch = m_screen.container().read(warehouseDispatchNotifierProvider);
        auto confirming = m_form.confirm(dispatch, warehouseId, *m_consolidation->value().data, levels());
        // Disabled before the wait and enabled after it, whether the confirmation went through or
        // not.
        m_confirm->setEnabled(false);
        const SupplyOutcome<WarehouseDispatchAnswer> outcome = co_await std::move(confirming);
        if (!alive) {
            co_return;
        }
        m_confirm->setEnabled(true);
        // After a refusal too: the requests another user dispatched meanwhile are gone, and what is left
        // shows, with every typed quantity kept whose total stays.
        m_screen.container().read(consolidatedRequestsProvider, warehouseId).reload();
        // Fetched after the wait, so that the message follows a language changed in the meantime.
        const AppLocalizations& text = m_screen.l10n();
        if (outcome.done()) {
            showSnackBar(&m_screen, text(texts::warehouseOrdersCreated), std::chrono::seconds(4));
            co_return;
        }
        // Names in the answer mean that these requests changed, and the message lists them. With
        // no names the refusal has some other cause and the general failure text is shown.
        const QStringList changed = changedRequestNames(outcome.payload.changed);
        const QString message =
            changed.isEmpty()
                ? text(texts::somethingWentWrong)
                : text(texts::warehouseRequestsChanged).arg(changed.join(text(texts::healedListSeparator)));
        showSnackBar(&m_screen, message, std::chrono::seconds(4), SnackBarTone::error);
    }

    // Lives as long as the tab, and rebuild() does not reset it.
    WarehouseRequestsForm m_form;
    QString m_warehouseId;
    // This and m_levels are null until the first setWarehouse(). They come from the container, so
    // the tab does not delete them.
    LoadedValue<ConsolidatedOrderRequests>* m_consolidation = nullptr;
    LoadedValue<std::map<QString, WarehouseLevel>>* m_levels = nullptr;
    QMetaObject::Connection m_consolidationChanged;
    QMetaObject::Connection m_levelsChanged;
    StatePage* m_page;
    QVBoxLayout* m_cards;
    QPushButton* m_confirm;
    std::vector<std::unique_ptr<Card>> m_shown;
};

// --- Purchase and production orders -----------------------------------------------------------------------

template <class Order>
class OrdersTab : public WarehouseTab {
public:
    using Source = FamilyProvider<WarehouseOrdersList<Order>, QString>;
    // The tile of one order, in the screen's language.
    using TileOf = std::function<QWidget*(const AppLocalizations&, const Order&)>;

    // Serves both kinds of orders: what differs between them, namely the provider, the empty text,
    // the object name and the tile, is passed in.
    OrdersTab(Screen& screen, const Source& source, TextPair emptyText, const char* name, TileOf tileOf)
        : WarehouseTab(screen),
          m_source(source),
          m_emptyText(emptyText),
          m_tileOf(std::move(tileOf)),
          m_tiles(new QVBoxLayout)
    {
        setObjectName(QLatin1String(name));
        m_tiles->setContentsMargins(24, 16, 24, 16);
        m_tiles->setSpacing(8);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        // As in the requests tab, the tiles are nested so that they can be cleared without losing
        // the stretch.
        column->addLayout(m_tiles);
        column->addStretch();
        m_page = new StatePage(scrollingColumn(column));
        m_page->errorMessage()->setObjectName(QStringLiteral("warehouseOrdersError"));
        m_page->emptyMessage()->setObjectName(QStringLiteral("warehouseOrdersEmpty"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_page);
    }

    void setWarehouse(const QString& warehouseId) override
    {
        disconnect(m_listChanged);
        // Unlike the requests tab, this one asks for no reload: it draws what the list holds and
        // follows its changes.
        m_list = &m_screen.container().read(m_source, warehouseId);
        m_listChanged = connect(m_list, &StateHolderBase::changed, this, [this] { refresh(); });
        refresh();
    }

    void retranslate() override
    {
        const AppLocalizations& text = m_screen.l10n();
        m_page->errorMessage()->setText(text(texts::somethingWentWrong));
        m_page->emptyMessage()->setText(text(m_emptyText));
        refresh();
    }

private:
    void refresh()
    {
        StatePage::clearCards(m_tiles);
        // The language can be set before a warehouse is known; there is nothing to list then.
        if (m_list == nullptr) {
            return;
        }
        const AsyncValue<QList<Order>>& orders = m_list->value();
        const bool empty = !orders.isReady() || orders.data->isEmpty();
        m_page->showValue(orders, empty);
        // Loading and failure stop here, before the data is dereferenced.
        if (!orders.isReady()) {
            return;
        }
        const AppLocalizations& text = m_screen.l10n();
        for (const Order& order : *orders.data) {
            m_tiles->addWidget(m_tileOf(text, order));
        }
    }

    // Kept as a reference, so the provider passed in has to outlive the tab.
    const Source& m_source;
    TextPair m_emptyText;
    TileOf m_tileOf;
    StatePage* m_page;
    QVBoxLayout* m_tiles;
    WarehouseOrdersList<Order>* m_list = nullptr;
    QMetaObject::Connection m_listChanged;
};

// Decides which production orders can be tapped. An order in another status gets an empty function
// from the caller, and so a tile without a chevron.
bool opensInFactory(ProductionOrderStatus status)
{
    return status == ProductionOrderStatus::confirmed || status == ProductionOrderStatus::inProgress;
}

}  // namespace

WarehouseScreen::WarehouseScreen(Container& container)
    : Screen(container),
      m_topBar(new TopBar(this)),
      m_pickerRow(new QWidget),
      m_pickerLabel(new QLabel),
      m_picker(new QComboBox),
      m_tabs(new QTabWidget)
{
    setObjectName(QStringLiteral("WarehouseScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));

    m_picker->setObjectName(QStringLiteral("warehousePicker"));
    AppTheme::styleDropDown(m_picker);
    m_pickerLabel->setObjectName(QStringLiteral("warehousePickerLabel"));
    auto* pickerRow = new QHBoxLayout(m_pickerRow);
    pickerRow->setContentsMargins(24, 12, 24, 0);
    pickerRow->addWidget(m_pickerLabel);
    pickerRow->addWidget(m_picker, 1);
    // Stays hidden until refresh() finds more than one warehouse to choose from.
    m_pickerRow->setVisible(false);

    m_tabs->setObjectName(QStringLiteral("warehouseTabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->tabBar()->setExpanding(false);
    // The order is fixed: retranslate() gives the titles by index, with requests at 0, purchase at
    // 1 and production at 2.
    m_tabPages = {
        new RequestsTab(*this),
        new OrdersTab<PurchaseOrderModel>(
            *this, purchaseOrdersProvider, texts::warehouseNoPurchaseOrders, "warehousePurchaseTab",
            [](const AppLocalizations& text, const PurchaseOrderModel& order) {
                // The empty braces are the missing tap action: a purchase order's tile opens
                // nothing.
                return orderTile(text, static_cast<int>(order.lines.size()), belowMinCount(order.lines),
                                 text(texts::warehousePurchaseStatusLabel(order.status)), {});
            }),
        new OrdersTab<ProductionOrderModel>(
            *this, productionOrdersProvider, texts::warehouseNoProductionOrders, "warehouseProductionTab",
            [this](const AppLocalizations& text, const ProductionOrderModel& order) {
                std::function<void()> open;
                if (opensInFactory(order.status)) {
                    // The order is copied into the function, because the list may replace its data
                    // while the tile still shows.
                    open = [this, order] { openFactory(order); };
                }
                return orderTile(text, static_cast<int>(order.lines.size()), belowMinCount(order.lines),
                                 text(texts::warehouseProductionStatusLabel(order.status)), std::move(open));
            }),
    };
    for (WarehouseTab* tab : m_tabPages) {
        // The titles are left empty for retranslate() to fill in.
        m_tabs->addTab(tab, QString());
    }

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_pickerRow);
    column->addWidget(m_tabs, 1);
    m_page = new StatePage(content);
    m_page->errorMessage()->setObjectName(QStringLiteral("warehouseError"));
    m_page->emptyMessage()->setObjectName(QStringLiteral("warehouseEmpty"));
    setBody(m_topBar, m_page);

    // activated comes only from the user's choice. An index signal would also fire while refresh()
    // clears and fills the picker, and would call refresh() from within itself.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_chosenId = m_picker->itemData(index).toString();
        refresh();
    });
    connect(&container.read(currentActorProvider), &StateHolderBase::changed, this, &WarehouseScreen::refresh);
    auto& warehouses = container.read(warehousesListProvider);
    // Connected before the reload below, so that its result cannot be missed.
    connect(&warehouses, &StateHolderBase::changed, this, &WarehouseScreen::refresh);
    if (mayTransfer()) {
        warehouses.reload();
    }
    refresh();
}

// Asked anew each time and not stored, since the actor can change while the screen is open.
bool WarehouseScreen::mayTransfer() const
{
    return container().read(currentActorProvider).value().hasPermission(kTransferPermission);
}

void WarehouseScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::inventoryWarehouseOrders));
    m_page->errorMessage()->setText(text(texts::somethingWentWrong));
    m_page->emptyMessage()->setText(text(texts::warehouseNone));
    m_pickerLabel->setText(text(texts::warehousePicker));
    // These indexes follow the order of m_tabPages; a tab put in between shifts them.
    m_tabs->setTabText(0, text(texts::warehouseRequestsTab));
    m_tabs->setTabText(1, text(texts::warehousePurchaseTab));
    m_tabs->setTabText(2, text(texts::warehouseProductionTab));
    for (WarehouseTab* tab : m_tabPages) {
        tab->retranslate();
    }
}

// Brings the page, the picker and the tabs into line with the permission and the warehouse list.
// It runs on changes of the actor or the list and after a choice in the picker, so it has to bear
// being repeated.
void WarehouseScreen::refresh()
{
    if (!mayTransfer()) {
        m_page->setState(StatePage::State::error);
        return;
    }
    const AsyncValue<QList<WarehouseRecord>>& listed = container().read(warehousesListProvider).value();
    // A copy, with an unready list counted as empty. The picker and the tabs are then left as they
    // were.
    const QList<WarehouseRecord> warehouses = listed.isReady() ? *listed.data : QList<WarehouseRecord>{};
    m_page->showValue(listed, warehouses.isEmpty());
    if (warehouses.isEmpty()) {
        return;
    }
    const auto chosen = std::find_if(warehouses.begin(), warehouses.end(),
                                     [this](const WarehouseRecord& warehouse) { return warehouse.id == m_chosenId; });
    // The first warehouse stands in when nothing was chosen or the choice has left the list. With
    // "b" chosen and only "a" and "c" listed, "a" is shown; m_chosenId keeps "b", so it is picked
    // again if it returns.
    const QString current = chosen != warehouses.end() ? chosen->id : warehouses.first().id;
    m_picker->clear();
    for (const WarehouseRecord& warehouse : warehouses) {
        m_picker->addItem(warehouse.name, warehouse.id);
    }
    // Found by id, so that the selection is right even if the order of the list has changed.
    m_picker->setCurrentIndex(m_picker->findData(current));
    m_pickerRow->setVisible(warehouses.size() > 1);
    showWarehouse(current);
}

void WarehouseScreen::showWarehouse(const QString& warehouseId)
{
    // refresh() also comes here when just the actor or the list has changed. Without this test
    // each such call would make the tabs reconnect and the requests tab reload and rebuild its
    // cards.
    if (warehouseId == m_warehouseId) {
        return;
    }
    m_warehouseId = warehouseId;
    for (WarehouseTab* tab : m_tabPages) {
        tab->setWarehouse(warehouseId);
    }
}

// Reached from the tiles that opensInFactory() let through. The screen opens nothing itself and
// passes the order on by signal.
void WarehouseScreen::openFactory(const ProductionOrderModel& order)
{
    emit factoryAsked(order);
}

}  // namespace velbay
