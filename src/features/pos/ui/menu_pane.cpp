/*
 * Connects the menu's shared state to the search field, the category chips and the two grids.
 * Typing, chips, the back bar and category cards write the search text or the category path into
 * the container, and the change signals coming back from there redraw the pane. The grid refresh
 * reads all of that state afresh and chooses between category cards, product cards and a notice;
 * the chips are rebuilt when the categories or the language change. Product taps and holds leave
 * the pane as signals carrying a copy of the row. One picture store serves both grids and the
 * chips, so a shared address is loaded once.
 */
#include "features/pos/ui/menu_pane.h"

#include "core/repositories/availability_repository.h"
#include "core/session/pos_session_notifier.h"
#include "features/cart/cart_notifier.h"
#include "features/kitchen/kitchen_stations_notifier.h"
#include "features/pos/menu_browse.h"
#include "features/pos/menu_state.h"
#include "features/pos/ui/menu_grid.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/touch_scrolling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velbay {
namespace {

// The strip is 56 + 8 = 64 pixels high and a chip 56 - 8 = 48, which leaves 16 for the horizontal
// scroll bar when the chips do not fit.
constexpr int kChipHeight = 56;
constexpr int kChipPicture = 28;

}  // namespace

// The container is kept by reference and read from the signal handlers, so it must outlive the
// pane.
MenuPane::MenuPane(Container& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_pictures(std::make_unique<MenuPictures>()),
      m_search(new QLineEdit(this)),
      m_chipRow(new QWidget),
      m_chipLayout(new QHBoxLayout(m_chipRow)),
      m_drillBar(new QPushButton(this)),
      m_grids(new QStackedWidget),
      m_page(new StatePage(m_grids, this)),
      m_categoryGrid(new MenuGridView(MenuGridView::Kind::categories, *m_pictures)),
      m_productGrid(new MenuGridView(MenuGridView::Kind::products, *m_pictures))
{
    setObjectName(QStringLiteral("menuPane"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(8);

    m_search->setObjectName(QStringLiteral("menuSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(44);
    m_search->addAction(QIcon(icons::search(18, AppTheme::mutedText)), QLineEdit::LeadingPosition);
    // Filled in before the signal is connected, so restoring the stored search does not write it
    // back.
    m_search->setText(container.read(menuSearchProvider).value());
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_container.read(menuSearchProvider).set(text); });
    column->addWidget(m_search);

    auto* chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("categoryTabs"));
    chipScroll->setProperty("role", QStringLiteral("plain"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(kChipHeight + 8);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(8);
    // The stretch stays behind the chips, which are inserted in front of it, and keeps them
    // together at the start of the row.
    m_chipLayout->addStretch();
    chipScroll->setWidget(m_chipRow);
    enableTouchScrolling(*chipScroll);
    column->addWidget(chipScroll);

    m_drillBar->setObjectName(QStringLiteral("drillBackBar"));
    m_drillBar->setProperty("role", QStringLiteral("drillBar"));
    m_drillBar->setCursor(Qt::PointingHandCursor);
    m_drillBar->setMinimumHeight(40);
    m_drillBar->setIconSize(QSize(20, 20));
    m_drillBar->hide();
    connect(m_drillBar, &QPushButton::clicked, this, [this] {
        // Goes up one level on a copy of the path: "drinks", "hot" becomes "drinks". An empty path
        // stays empty.
        QStringList path = m_container.read(categoryPathProvider).value();
        if (!path.isEmpty()) {
            path.removeLast();
        }
        m_container.read(categoryPathProvider).set(path);
    });
    column->addWidget(m_drillBar);

    for (QLabel* notice : {m_page->errorMessage(), m_page->emptyMessage()}) {
        notice->setObjectName(QStringLiteral("menuNotice"));
        notice->setProperty("role", QStringLiteral("muted"));
    }
    m_grids->addWidget(m_categoryGrid);
    m_grids->addWidget(m_productGrid);
    enableTouchScrolling(*m_categoryGrid);
    enableTouchScrolling(*m_productGrid);
    column->addWidget(m_page, 1);

    // Either grid may lead with category cards: a tap on one goes down into it.
    for (MenuGridView* grid : {m_categoryGrid, m_productGrid}) {
        // The row is looked up in the model of the grid that sent it, since the same number means
        // a different card in the other one.
        connect(grid, &MenuGridView::cardTapped, this, [this, grid](int row) {
            if (const CategoryRow* category = grid->cards().categoryAt(row)) {
                QStringList path = m_container.read(categoryPathProvider).value();
                path << category->id;
                // The category pointer must not be used after this: the path's change signal
                // refreshes the grids, which can replace the rows it points into. Its id is
                // already copied into the path.
                m_container.read(categoryPathProvider).set(path);
            } else if (const ProductRow* product = grid->cards().productAt(row)) {
                // A copy: what the tap leads to may replace the list the card reads.
                const ProductRow tapped = *product;
                emit productTapped(tapped);
            }
        });
    }
    // The category grid's holds are not connected, and a hold on a category card that leads the
    // product grid finds no product and does nothing.
    connect(m_productGrid, &MenuGridView::cardHeld, this, [this](int row) {
        if (const ProductRow* product = m_productGrid->cards().productAt(row)) {
            const ProductRow held = *product;
            emit productHeld(held, m_productGrid->cards().unavailableAtBranch(held.id));
        }
    });

    // Subscribed so the kitchen stations are loaded by the time a product goes into the cart.
    container.read(kitchenStationsProvider);
    BranchUnavailableNotifier& unavailable = container.read(branchUnavailableProvider);
    // The change signal is connected further down; whatever this call changes at once is picked up
    // by the full refresh that ends the constructor.
    unavailable.reload();
    const auto refreshAll = [this] {
        refreshChips();
        refreshGrid();
    };
    connect(&container.read(menuBranchCategoriesProvider), &StateHolderBase::changed, this, refreshAll);
    // A new path moves the mark but keeps the chips, so their pictures need not be drawn again and
    // the chip being tapped stays alive.
    connect(&container.read(categoryPathProvider), &StateHolderBase::changed, this, [this] {
        markSelectedChip();
        refreshGrid();
    });
    connect(m_pictures.get(), &MenuPictures::pictureLoaded, this, &MenuPane::drawChipPictures);
    connect(&container.read(localeProvider), &StateHolderBase::changed, this, refreshAll);
    // The products come with their search keys, laid out off the event loop.
    connect(&container.read(menuSearchKeysProvider), &StateHolderBase::changed, this, &MenuPane::refreshGrid);
    connect(&container.read(menuSearchProvider), &StateHolderBase::changed, this, &MenuPane::refreshGrid);
    connect(&unavailable, &StateHolderBase::changed, this, &MenuPane::refreshGrid);
    // The cards' prices follow the cart's sales channel; other changes of the cart leave the grid alone.
    connect(&container.read(cartProvider), &StateHolderBase::changed, this, [this] {
        // Compared with the channel used when product cards were last set, so adding a line to the
        // cart at the same prices does not rebuild them.
        if (menuPricing().channelId != m_pricedChannel) {
            refreshGrid();
        }
    });
    // Draws the first state, since the connections above react just to later changes.
    refreshAll();
}

// Defined here, where the picture store is a complete type, because the unique_ptr needs that to
// delete it.
MenuPane::~MenuPane() = default;

MenuPricing MenuPane::menuPricing() const
{
    // Both parts are read at the time of the call: the channel belongs to the cart and the branch
    // to the session.
    return {.channelId = m_container.read(cartProvider).value().channelId,
            .branchId = m_container.read(posSessionProvider).value().branchId};
}

QString MenuPane::notice() const
{
    switch (m_page->state()) {
    case StatePage::State::error:
        return m_page->errorMessage()->text();
    case StatePage::State::empty:
        return m_page->emptyMessage()->text();
    case StatePage::State::loading:
    case StatePage::State::content:
        break;
    }
    // While loading or showing cards there is no notice, so the text is empty.
    return QString();
}

void MenuPane::refreshChips()
{
    const AppLocalizations& l10n = m_container.read(localeProvider).localizations();
    const std::vector<CategoryRow>& kept = m_container.read(menuBranchCategoriesProvider).value();
    m_search->setPlaceholderText(l10n(texts::posSearchHint));
    // Later: the chip being tapped may be the one whose signal is running now.
    for (QPushButton* chip : std::as_const(m_chips)) {
        // Deletion waits for the event loop, so the old chip is hidden at once; a hidden widget
        // takes no room in the row.
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();

    const auto addChip = [this](const QString& id, const QString& label, const std::optional<QString>& imageUrl) {
        auto* chip = new QPushButton(label, m_chipRow);
        chip->setObjectName(id.isEmpty() ? QStringLiteral("chipAll") : QStringLiteral("chip_") + id);
        chip->setProperty("role", QStringLiteral("chip"));
        chip->setProperty("categoryId", id);
        // The id and the address are kept on the chip itself, where marking and picture drawing
        // read them back. A blank address is stored as empty, which means no picture to load.
        chip->setProperty("imageUrl", imageUrl.value_or(QString()).trimmed());
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(kChipHeight - 8);
        chip->setIconSize(QSize(kChipPicture, kChipPicture));
        // The selected chip is tapped again to come back to its own level: the action always runs.
        connect(chip, &QPushButton::clicked, this, [this, id] {
            // The whole path is replaced, not extended: with "drinks", "hot" open, tapping the
            // drinks chip leaves just "drinks", and the chip without an id clears the path.
            m_container.read(categoryPathProvider).set(id.isEmpty() ? QStringList{} : QStringList{id});
            // A click toggles a checkable button, so tapping the selected chip would leave it
            // unmarked. This restores the mark from the path, even if setting an equal path sends
            // no signal.
            markSelectedChip();
        });
        // The number of chips so far is the place of the new one. Old chips still waiting for
        // deletion are pushed behind the new ones, since the list was emptied first.
        m_chipLayout->insertWidget(static_cast<int>(m_chips.size()), chip);
        m_chips << chip;
    };
    addChip(QString(), l10n(texts::posAllCategories), std::nullopt);
    for (const CategoryRow& category : kept) {
        // Child categories get no chip; they are reached through the cards.
        if (!category.parentId) {
            addChip(category.id, l10n.isArabic() ? category.nameAr : category.nameEn, category.imageUrl);
        }
    }
    markSelectedChip();
    drawChipPictures();
}

void MenuPane::markSelectedChip()
{
    const QStringList path = m_container.read(categoryPathProvider).value();
    for (QPushButton* chip : std::as_const(m_chips)) {
        const QString id = chip->property("categoryId").toString();
        // Just the first step of the path counts, so the top category stays marked however deep
        // the path goes. Setting the mark from code sends no click, so this cannot change the path
        // in turn.
        chip->setChecked(id.isEmpty() ? path.isEmpty() : (!path.isEmpty() && path.first() == id));
    }
}

void MenuPane::drawChipPictures()
{
    for (QPushButton* chip : std::as_const(m_chips)) {
        const QString address = chip->property("imageUrl").toString();
        // This runs again whenever some picture arrives, so chips that already have theirs are
        // passed over.
        if (address.isEmpty() || !chip->icon().isNull()) {
            continue;
        }
        // The first request starts the load and usually gives nothing; the store's signal brings
        // this method back to try again.
        const QImage picture = m_pictures->picture(address);
        if (picture.isNull()) {
            continue;
        }
        // A small round picture, cropped from the middle of the category's image.
        const int side = std::min(picture.width(), picture.height());
        // A 400x300 picture has a side of 300, so the copy starts 50 pixels in from the left and
        // at the top edge.
        const QImage square = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
        QPixmap round(side, side);
        // A new pixmap has undefined contents, so the corners outside the circle must be cleared
        // first.
        round.fill(Qt::transparent);
        QPainter painter(&round);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, side, side));
        painter.setClipPath(circle);
        painter.drawImage(0, 0, square);
        painter.end();
        chip->setIcon(QIcon(round));
    }
}

void MenuPane::refreshGrid()
{
    const AppLocalizations& l10n = m_container.read(localeProvider).localizations();
    const bool arabic = l10n.isArabic();
    const QStringList path = m_container.read(categoryPathProvider).value();
    const QString search = m_container.read(menuSearchProvider).value();
    const std::vector<CategoryRow>& kept = m_container.read(menuBranchCategoriesProvider).value();
    const MenuSearchKeysNotifier& keyed = m_container.read(menuSearchKeysProvider);
    // A reference and not a copy, because the product grid keeps this vector's address and later
    // compares it to tell whether the list was replaced.
    const std::vector<ProductRow>& rows = keyed.products().rows();
    const MenuSearchKeys& keys = keyed.keys();
    const bool loading = keyed.status() == MenuSearchKeysNotifier::Status::Loading;
    const bool failed = keyed.status() == MenuSearchKeysNotifier::Status::Failed;
    MenuGridPlaces content = menuGridPlaces(kept, rows, keys, path, search);
    // The product grid reads the list in place: when the list was replaced and this refresh does not show
    // it again, the grid lets go of the old one.
    MenuGridModel& productCards = m_productGrid->cards();
    const auto forgetReplacedList = [&productCards, &rows] {
        // A grid that already reads the current list keeps its cards, so coming back to the same
        // products costs no new layout.
        if (!productCards.reads(rows)) {
            productCards.setCategories({}, false);
        }
    };
    m_drillBar->setVisible(content.showDrillBar);
    if (content.showDrillBar) {
        m_drillBar->setIcon(QIcon(icons::back(20, AppTheme::titleText, l10n.direction())));
        const QString names = drillPathText(path, kept, arabic);
        // The pane's width, not the bar's: a bar that was hidden has not been laid out yet.
        const int room = std::max(width() - 100, 80);
        // The text is cut to the room worked out above, and the tooltip keeps the full path. In a
        // pane 520 pixels wide the text gets 420, and in a very narrow one at least 80.
        m_drillBar->setText(m_drillBar->fontMetrics().elidedText(names, Qt::ElideRight, room));
        m_drillBar->setToolTip(names);
    }
    // Checked before the loading and failed states, so a level with nothing but category cards can
    // be browsed while the products are on their way or could not be loaded.
    if (content.kind == MenuGridContent::Kind::categories && content.products.empty()) {
        forgetReplacedList();
        m_categoryGrid->cards().setCategories(std::move(content.categories), arabic);
        m_grids->setCurrentWidget(m_categoryGrid);
        m_page->setState(StatePage::State::content);
        return;
    }
    // Set on each pass and before the state changes, so a notice comes up in the current language.
    m_page->errorMessage()->setText(l10n(texts::somethingWentWrong));
    m_page->emptyMessage()->setText(l10n(texts::posNoItems));
    if (loading || failed || content.products.empty()) {
        forgetReplacedList();
        // Loading wins over failure, and failure over an empty result, so an empty list is not
        // reported as "no items" before the products are known.
        m_page->setState(loading  ? StatePage::State::loading
                         : failed ? StatePage::State::error
                                  : StatePage::State::empty);
        return;
    }
    const AsyncValue<QSet<QString>>& unavailable = m_container.read(branchUnavailableProvider).value();
    // Until the branch's list is ready, no product is treated as unavailable there; the notifier's
    // change signal refreshes the cards once it comes.
    QSet<QString> unavailableIds = unavailable.isReady() && unavailable.data ? *unavailable.data : QSet<QString>{};
    MenuPricing pricing = menuPricing();
    // Noted before the pricing is moved into the grid, for the cart handler to compare against.
    m_pricedChannel = pricing.channelId;
    productCards.setCards(std::move(content.categories), rows, std::move(content.products), std::move(unavailableIds),
                          std::move(pricing), arabic);
    // Shown after the cards are set, so the grid does not come up with its previous contents.
    m_grids->setCurrentWidget(m_productGrid);
    m_page->setState(StatePage::State::content);
}

}  // namespace velbay
