/*
 * Builds the selling screen: a top bar of action tiles, the menu beside a cart panel or above a
 * cart bar, and a stack that swaps this for a spinner or a retry page while the catalogue is first
 * copied. Three flags (m_syncing, m_seedingError, m_ready) decide the page through view(), and
 * refreshView() must follow a change to them. Shift, actor and language changes rebuild the
 * header, while the body's width picks between panel and bar. User actions run as coroutines that
 * check a guard after waiting, before they touch the screen again.
 */
#include "features/pos/ui/pos_menu_screen.h"

#include "core/repositories/catalogue_copy.h"
#include "core/repositories/categories_repository.h"
#include "core/repositories/product_menu_config.h"
#include "core/repositories/products_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/current_actor.h"
#include "core/session/pos_session_notifier.h"
#include "core/utils/datetime.h"
#include "core/utils/money.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/ui/cart_field_dialog.h"
#include "features/finance/ui/cash_movement_sheet.h"
#include "features/pos/menu_availability.h"
#include "features/pos/selling_actions.h"
#include "features/pos/tip_service.h"
#include "features/pos/ui/action_bar_row.h"
#include "features/pos/ui/configure_item_sheet.h"
#include "features/pos/ui/menu_pane.h"
#include "features/sync/ui/sync_status_widget.h"
#include "features/update/ui/update_banner_widget.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/menu_style.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velbay {
namespace {

constexpr int kActionBarHeight = 48;
constexpr int kCartBarHeight = 64;

// Gives each header action the same look. The height works out at 48 - 8 = 40 pixels, so a tile
// sits inside the action bar with 8 to spare; changing kActionBarHeight moves both. The danger
// flag adds a second property beside the role, and other tiles leave it unset.
QPushButton* actionTile(const QString& objectName, const QString& text, QWidget* parent, bool danger = false)
{
    auto* tile = new QPushButton(text, parent);
    tile->setObjectName(objectName);
    tile->setProperty("role", QStringLiteral("actionTile"));
    tile->setCursor(Qt::PointingHandCursor);
    tile->setFixedHeight(kActionBarHeight - 8);
    if (danger) {
        tile->setProperty("tone", QStringLiteral("danger"));
    }
    return tile;
}

}  // namespace

// The menu, cart and cart bar start as null because they are built further down as children of
// m_body. Nothing may read them before that point, so the resize filter and the connections to
// them come after their creation.
PosMenuScreen::PosMenuScreen(Container& container)
    : Screen(container),
      m_topBar(new TopBar(this)),
      m_actionBar(new ActionBarRow),
      m_shiftStrip(new QLabel),
      m_views(new QStackedWidget(this)),
      m_syncingView(new QWidget),
      m_syncingText(new QLabel),
      m_errorView(new QWidget),
      m_errorText(new QLabel),
      m_retry(new QPushButton),
      m_body(new QWidget),
      m_menu(nullptr),
      m_cart(nullptr),
      m_cartBar(nullptr)
{
    setObjectName(QStringLiteral("PosMenuScreen"));

    m_actionBar->setFixedHeight(kActionBarHeight);
    m_topBar->addFill(m_actionBar);
    auto* sync = new SyncStatusWidget(container);
    sync->setObjectName(QStringLiteral("syncStatus"));
    sync->keepSteadyWidth();
    m_topBar->addAction(sync);
    m_topBar->addLanguageToggle(container.read(localeProvider));

    m_shiftStrip->setObjectName(QStringLiteral("shiftStrip"));
    m_shiftStrip->setContentsMargins(16, 4, 16, 4);
    // Stays hidden until refreshHeader() finds an open shift.
    m_shiftStrip->hide();

    // Seeding: the first copy, and its failure.
    auto* syncing = new QVBoxLayout(m_syncingView);
    syncing->addStretch();
    syncing->addWidget(new SpinnerWidget(40, AppTheme::indigo, m_syncingView), 0, Qt::AlignCenter);
    m_syncingText->setObjectName(QStringLiteral("syncingText"));
    m_syncingText->setAlignment(Qt::AlignCenter);
    syncing->addWidget(m_syncingText);
    syncing->addStretch();
    auto* error = new QVBoxLayout(m_errorView);
    error->addStretch();
    auto* cloudIcon = new QLabel(m_errorView);
    cloudIcon->setPixmap(icons::cloudOff(56, AppTheme::mutedText));
    error->addWidget(cloudIcon, 0, Qt::AlignCenter);
    m_errorText->setObjectName(QStringLiteral("seedingError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    error->addWidget(m_errorText);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_retry->setProperty("role", QStringLiteral("primary"));
    m_retry->setMinimumHeight(AppTheme::buttonMinHeight);
    m_retry->setMinimumWidth(180);
    error->addWidget(m_retry, 0, Qt::AlignCenter);
    error->addStretch();
    // The old failure is dropped before the view is refreshed, so the error page gives way to the
    // menu page while the emptiness check runs. The spinner appears only if that check finds no
    // products.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        m_seedingError.reset();
        refreshView();
        ensureSeeded();
    });

    // The selling screen proper.
    auto* main = new QWidget;
    // This page carries the update banner above the selling body. The banner lies outside m_body,
    // so it doesn't count towards the size that applyWidth() measures.
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    mainColumn->addWidget(new UpdateBanner(container, main));
    m_body->setObjectName(QStringLiteral("sellingBody"));
    auto* bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The shift's strip heads the menu only: the cart beside it keeps the height for its lines.
    auto* menuColumn = new QVBoxLayout;
    menuColumn->setContentsMargins(0, 0, 0, 0);
    menuColumn->setSpacing(0);
    menuColumn->addWidget(m_shiftStrip);
    m_menu = new MenuPane(container, m_body);
    menuColumn->addWidget(m_menu, 1);
    row->addLayout(menuColumn, 1);
    // The panel gets a callback instead of a signal, and passes false because there is no sheet to
    // close before charging. The minimum width set next only holds until the first resize of the
    // body.
    m_cart = new CartPanel(
        container, [this]() -> QCoro::Task<void> { return charge(false); }, m_body);
    m_cart->setFixedWidth(kCartMinWidth);
    row->addWidget(m_cart);
    bodyColumn->addLayout(row, 1);
    m_cartBar = new CartBar(container, m_body);
    m_cartBar->hide();
    bodyColumn->addWidget(m_cartBar);
    connect(m_cartBar, &CartBar::tapped, this, [this] { showCartSheet(); });
    // The body is watched, not the screen, because applyWidth() splits the body's own width
    // between menu and cart.
    m_body->installEventFilter(this);
    mainColumn->addWidget(m_body, 1);

    // The main page must be added first: refreshView() selects it by index 0, while the other two
    // are selected by pointer. Inserting a page before it would show the wrong one.
    m_views->addWidget(main);
    m_views->addWidget(m_syncingView);
    m_views->addWidget(m_errorView);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topBar);
    layout->addWidget(m_views, 1);

    connect(m_menu, &MenuPane::productTapped, this, [this](const ProductRow& product) { tapProduct(product); });
    connect(m_menu, &MenuPane::productHeld, this,
            [this](const ProductRow& product, bool unavailable) { toggle86(product, unavailable); });
    // Both sources feed the same refresh, since the tiles depend on the open shift and on the
    // actor's permissions together.
    connect(&container.read(activeShiftProvider), &StateHolderBase::changed, this, &PosMenuScreen::refreshHeader);
    connect(&container.read(currentActorProvider), &StateHolderBase::changed, this, &PosMenuScreen::refreshHeader);
    refreshView();
}

PosMenuScreen::~PosMenuScreen() = default;

// The order of the tests matters. A running copy hides an earlier failure, and a failure counts
// only while the catalogue has never been ready, so once m_ready is set a later error can't take
// the menu away from the cashier.
PosMenuScreen::View PosMenuScreen::view() const
{
    if (m_syncing) {
        return View::syncing;
    }
    if (m_seedingError && !m_ready) {
        return View::error;
    }
    return View::menu;
}

// The timer is bound to this screen, so if the screen is destroyed before the event loop gets to
// it, the call is dropped.
void PosMenuScreen::start()
{
    // After the first frame, so the screen shows before the database is asked anything.
    QTimer::singleShot(0, this, [this] { ensureSeeded(); });
}

// Asks whether this branch has any products stored. If so, the menu is ready at once and a fresh
// copy is started on the side; if not, the cashier waits behind the spinner for products and
// categories. Called from start() and again from the retry button.
QCoro::Task<void> PosMenuScreen::ensureSeeded()
{
    const Guard alive = guard();
    Container& c = container();
    try {
        const PosSession session = c.read(posSessionProvider).value();
        ProductsRepository& products = c.read(productsRepositoryProvider);
        CategoriesRepository& categories = c.read(categoriesRepositoryProvider);
        // Until this answers, none of the flags is set, so the menu page is the one showing.
        const bool empty = co_await products.isEmpty(session.tenantId, session.branchId);
        if (!alive) {
            co_return;
        }
        if (!empty) {
            // Not awaited: selling starts from the products already stored instead of waiting for
            // the network.
            copyCatalogueInBackground(products, categories, session.tenantId, session.branchId);
            m_ready = true;
            refreshView();
            co_return;
        }
        m_syncing = true;
        refreshView();
        // Both copies run together; the first failure is the one kept.
        QCoro::Task<void> productsCopy = products.syncFromFirestore(session.tenantId, session.branchId);
        // A QCoro task starts when its function is called, so this copy is already under way
        // before the first one is awaited below.
        QCoro::Task<void> categoriesCopy = categories.syncFromFirestore(session.tenantId, session.branchId);
        std::optional<QString> failure;
        // Each copy is awaited in its own try block, so a failed products copy doesn't skip the
        // wait for categories. No guard check is needed between the two, because only local
        // variables are used there.
        try {
            co_await productsCopy;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        try {
            co_await categoriesCopy;
        } catch (const std::exception& e) {
            // value_or keeps an earlier message: if products failed with "A" and categories with
            // "B", the result is "A". With no earlier failure it becomes "B".
            failure = failure.value_or(QString::fromUtf8(e.what()));
        }
        if (!alive) {
            co_return;
        }
        // Cleared on success and failure alike, since view() would otherwise keep returning
        // syncing and hide the result.
        m_syncing = false;
        if (failure) {
            m_seedingError = failure;
        } else {
            m_ready = true;
        }
        refreshView();
    } catch (const std::exception& e) {
        // Reached when the session, a repository or the emptiness check throws, among others. The
        // failures of the two awaited copies are caught above and don't come through here.
        if (alive) {
            m_syncing = false;
            m_seedingError = QString::fromUtf8(e.what());
            refreshView();
        }
    }
}

// Turns the flags into a visible page. The page is switched before viewChanged goes out, so a
// listener already finds the new one in place, and the signal is sent only when the view differs
// from the last one announced; repeated calls are harmless.
void PosMenuScreen::refreshView()
{
    const View shown = view();
    switch (shown) {
    case View::syncing:
        m_views->setCurrentWidget(m_syncingView);
        break;
    case View::error:
        m_views->setCurrentWidget(m_errorView);
        break;
    case View::menu:
        m_views->setCurrentIndex(0);
        break;
    }
    if (m_shownView != shown) {
        m_shownView = shown;
        emit viewChanged(shown);
    }
}

void PosMenuScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::posMenuTitle));
    m_syncingText->setText(text(texts::posSyncingMenu));
    // The cashier sees this general sentence; the message kept in m_seedingError is not put in the
    // label.
    m_errorText->setText(text(texts::somethingWentWrong));
    m_retry->setText(text(texts::posRetry));
    // The tiles carry translated text fixed at creation, so a language change has to build them
    // again.
    refreshHeader();
}

// Builds a new set of tiles on every call instead of updating the old ones. sellingActions()
// decides which actions appear and in what order; the loop only turns each entry into a button
// with its connection.
void PosMenuScreen::refreshHeader()
{
    const AppLocalizations& text = l10n();
    const auto& shiftValue = container().read(activeShiftProvider).value();
    // A value that isn't ready is treated like no open shift, so the strip and hasShift stay off
    // until the shift is known.
    const std::optional<ShiftRow> shift =
        shiftValue.isReady() && shiftValue.data ? *shiftValue.data : std::optional<ShiftRow>();
    const BranchUser& actor = container().read(currentActorProvider).value();
    const QList<SellingAction> entries =
        sellingActions({.hasShift = shift.has_value(),
                        .onAccount = actor.hasPermission(QStringLiteral("pos.payment.on_account")),
                        .viewHistory = actor.hasPermission(QStringLiteral("pos.order.view_history")) ||
                                       actor.hasPermission(QStringLiteral("pos.order.view_open_orders")),
                        .addTip = actor.hasPermission(QStringLiteral("pos.tips.add"))});

    QList<QPushButton*> tiles;
    for (const SellingAction entry : entries) {
        switch (entry) {
        case SellingAction::tables: {
            QPushButton* tile =
                actionTile(QStringLiteral("tablesTile"), QStringLiteral("⊞  ") + text(texts::posTables), m_actionBar);
            connect(tile, &QPushButton::clicked, this, &PosMenuScreen::tablesAsked);
            tiles << tile;
            break;
        }
        case SellingAction::cash: {
            QPushButton* tile =
                actionTile(QStringLiteral("cashTile"), QStringLiteral("▤  ") + text(texts::posExpenses), m_actionBar);
            tile->setToolTip(text(texts::posCashTooltip));
            auto* menu = new QMenu(tile);
            AppTheme::styleMenu(menu);
            menu->setObjectName(QStringLiteral("cashMenu"));
            // Cash, tip and close shift dereference the shift without a test, so sellingActions()
            // must list them only when hasShift is true. The id is copied because the local shift
            // is gone by the time a menu entry is clicked.
            const QString shiftId = shift->id;
            QAction* expense = menu->addAction(text(texts::posRecordExpense));
            expense->setObjectName(QStringLiteral("recordExpense"));
            QAction* paidIn = menu->addAction(text(texts::posAddCashIn));
            paidIn->setObjectName(QStringLiteral("addCashIn"));
            connect(expense, &QAction::triggered, this, [this, shiftId] { recordCashMovement(true, shiftId); });
            connect(paidIn, &QAction::triggered, this, [this, shiftId] { recordCashMovement(false, shiftId); });
            tile->setMenu(menu);
            tiles << tile;
            break;
        }
        case SellingAction::recentOrders: {
            QPushButton* tile = actionTile(QStringLiteral("recentOrdersTile"),
                                           QStringLiteral("↺  ") + text(texts::posRecentOrders), m_actionBar);
            connect(tile, &QPushButton::clicked, this, &PosMenuScreen::recentOrdersAsked);
            tiles << tile;
            break;
        }
        case SellingAction::houseAccounts: {
            QPushButton* tile = actionTile(QStringLiteral("houseAccountsTile"),
                                           QStringLiteral("☰  ") + text(texts::posHouseAccounts), m_actionBar);
            connect(tile, &QPushButton::clicked, this, &PosMenuScreen::houseAccountsAsked);
            tiles << tile;
            break;
        }
        case SellingAction::tip: {
            QPushButton* tile =
                actionTile(QStringLiteral("tipTile"), QStringLiteral("♥  ") + text(texts::posTip), m_actionBar);
            // The whole row is captured by value, so the tip goes to the shift that was open when
            // this tile was built.
            const ShiftRow current = *shift;
            connect(tile, &QPushButton::clicked, this, [this, current] { addTip(current); });
            tiles << tile;
            break;
        }
        case SellingAction::closeShift: {
            QPushButton* tile = actionTile(QStringLiteral("closeShiftTile"),
                                           QStringLiteral("⏻  ") + text(texts::posCloseShift), m_actionBar, true);
            const ShiftRow current = *shift;
            connect(tile, &QPushButton::clicked, this, [this, current] { emit closeShiftAsked(current); });
            tiles << tile;
            break;
        }
        }
    }
    m_actionBar->setTiles(tiles, text(texts::posMoreActions));
    // With no entries the bar is hidden altogether instead of leaving an empty strip in the top
    // bar.
    m_actionBar->setVisible(!entries.isEmpty());

    m_shiftStrip->setVisible(shift.has_value());
    if (shift) {
        // The alignment is set again with the text because the reading direction may have changed
        // with the language.
        m_shiftStrip->setText(text(texts::posShiftOpened) + formatTime(shift->openedAtUtcMs));
        alignToStart(m_shiftStrip, text.direction());
    }
}

// Pads both parts to two digits, so five past nine gives "09:05". The digits and the 24-hour form
// don't follow the language.
QString PosMenuScreen::formatTime(std::int64_t utcMs)
{
    const QTime time = fromMs(utcMs).time();
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// Only looks at the resize and hands the event on to the base class, so the body still lays itself
// out as usual.
bool PosMenuScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_body && event->type() == QEvent::Resize) {
        applyWidth();
    }
    return Screen::eventFilter(watched, event);
}

// Gives the cart three tenths of the body, held between the two limits. Multiplying first keeps
// the integer division precise: 1201 * 3 / 10 is 360, while 1201 / 10 * 3 would also lose the
// remainder of the first step. The limits apply after that.
int PosMenuScreen::cartWidthFor(int bodyWidth)
{
    return std::clamp(bodyWidth * 3 / 10, kCartMinWidth, kCartMaxWidth);
}

void PosMenuScreen::applyWidth()
{
    // A body exactly kWideFrom wide counts as wide. Panel and bar are always set to opposite
    // states, so one way to the cart is showing at each width.
    m_wide = m_body->width() >= kWideFrom;
    m_cart->setFixedWidth(cartWidthFor(m_body->width()));
    m_cart->setVisible(m_wide);
    m_cartBar->setVisible(!m_wide);
}

// Shared by the fixed panel and the sheet. From the sheet, the modal is answered with no result
// first, so the sheet is told to close before the charge action opens anything of its own. Without
// an action set, nothing further happens.
QCoro::Task<void> PosMenuScreen::charge(bool fromSheet)
{
    const Guard alive = guard();
    try {
        if (fromSheet && m_cartSheet) {
            if (Modal* modal = Modal::of(m_cartSheet)) {
                modal->answer(std::nullopt);
            }
        }
        if (m_chargeAction) {
            // A copy: the action may outlive a later setChargeAction.
            const CartPanel::ChargeAction action = m_chargeAction;
            co_await action();
        }
    } catch (const std::exception&) {
        if (alive) {
            showError();
        }
    }
}

// Opens the cart in a sheet for narrow bodies, with its own CartPanel whose charge callback passes
// true. The coroutine stays suspended while the sheet is open.
QCoro::Task<void> PosMenuScreen::showCartSheet()
{
    const Guard alive = guard();
    try {
        // A second tap while a sheet is open does nothing. This is why m_cartSheet is set before
        // the wait and cleared after it, on the failure path too: a leftover pointer would block
        // later openings.
        if (m_cartSheet) {
            co_return;
        }
        auto* sheet = new BottomSheet({.kind = BottomSheet::Height::Fraction, .percent = 90});
        auto* column = new QVBoxLayout(sheet->body());
        column->setContentsMargins(0, 12, 0, 0);
        column->addWidget(new CartPanel(
            container(), [this]() -> QCoro::Task<void> { return charge(true); }, sheet));
        m_cartSheet = sheet;
        co_await showModal(this, sheet, Modal::Kind::BottomSheet);
        if (alive) {
            m_cartSheet = nullptr;
        }
    } catch (const std::exception&) {
        if (alive) {
            m_cartSheet = nullptr;
        }
    }
}

// Takes the product by value because the signal's reference may be gone once the coroutine resumes
// after the sheet. Products that need no choices go straight into the cart without any wait.
QCoro::Task<void> PosMenuScreen::tapProduct(ProductRow product)
{
    const Guard alive = guard();
    try {
        CartNotifier& cart = container().read(cartProvider);
        if (!needsConfiguration(product)) {
            cart.addProduct(product);
            co_return;
        }
        // The price comes from the cart, not from the product row, so the sheet starts from the
        // unit price the cart gives this product.
        const std::optional<ConfiguredItem> item =
            co_await showConfigureItemSheet(this, l10n().isArabic(), product, cart.unitPriceOf(product));
        // An empty item means the sheet gave no configuration, and the cart is left as it was.
        if (!alive || !item) {
            co_return;
        }
        cart.addConfigured(product, *item);
    } catch (const std::exception&) {
        if (alive) {
            showError();
        }
    }
}

// Flips a product's availability at this branch after a manager's approval. Without a branch id
// there is nothing to override, so it ends before asking for one.
QCoro::Task<void> PosMenuScreen::toggle86(ProductRow product, bool unavailableAtBranch)
{
    const Guard alive = guard();
    // The container outlives the screen: the audit record still follows a written override.
    Container& c = container();
    try {
        if (c.read(posSessionProvider).value().branchId.isEmpty()) {
            co_return;
        }
        // The flag tells the present state and the action is its opposite: a product that is
        // available now (false) gives markingUnavailable true, and setAvailable() then receives
        // false.
        const bool markingUnavailable = !unavailableAtBranch;
        const AppLocalizations& text = l10n();
        // A reason hint is passed only when taking a product off; putting it back passes none.
        const std::optional<QString> hint =
            markingUnavailable ? std::optional<QString>(text(texts::posReasonHint)) : std::nullopt;
        const std::optional<ManagerOverrideResult> approval =
            co_await showManagerOverrideModal(this, c, hint, QStringLiteral("pos.menu.availability"),
                                              text(markingUnavailable ? texts::posMark86 : texts::posMakeAvailable));
        if (!alive || !approval) {
            co_return;
        }
        auto changing =
            c.read(menuAvailabilityServiceProvider).setAvailable(product.id, !markingUnavailable, *approval);
        const MenuAvailabilityOutcome outcome = co_await std::move(changing);
        // A failed override write leaves no audit record, and neither failure is announced.
        if (!alive || outcome.kind != MenuAvailabilityOutcome::Kind::changed) {
            co_return;
        }
        showSnackBar(this, l10n()(markingUnavailable ? texts::posMarked86 : texts::posAvailableAgain));
    } catch (const std::exception&) {
        // The approval could not be asked: nothing changed.
    }
}

// Asks for an amount, turns it into piastres and records it on the given shift. Cancelling the
// dialog, or typing something typedTip() doesn't accept, ends without a message.
QCoro::Task<void> PosMenuScreen::addTip(ShiftRow shift)
{
    const Guard alive = guard();
    Container& c = container();
    try {
        FieldDialog dialog = FieldDialog::titled(l10n(), texts::posAddTip);
        dialog.confirm = l10n()(texts::posAdd);
        dialog.label = l10n()(texts::posTipAmount);
        dialog.decimal = true;
        const std::optional<QString> typed = co_await showFieldDialog(this, dialog);
        if (!alive || !typed) {
            co_return;
        }
        const std::optional<Piastres> piastres = typedTip(*typed);
        if (!piastres) {
            co_return;
        }
        auto adding = c.read(tipServiceProvider).addTip(shift.id, *piastres);
        const TipOutcome outcome = co_await std::move(adding);
        if (!alive) {
            co_return;
        }
        // Any outcome other than added is reported as a failure, the same message a thrown error
        // gives below.
        showSnackBar(this, l10n()(outcome.kind == TipOutcome::Kind::added ? texts::posTipAdded : texts::posTipFailed));
    } catch (const std::exception&) {
        if (alive) {
            showSnackBar(this, l10n()(texts::posTipFailed));
        }
    }
}

QCoro::Task<void> PosMenuScreen::recordCashMovement(bool expense, QString shiftId)
{
    const Guard alive = guard();
    try {
        co_await showCashMovementSheet(this, container(),
                                       expense ? CashMovementKind::expense : CashMovementKind::paidIn, shiftId);
    } catch (const std::exception&) {
        if (alive) {
            showError();
        }
    }
}

// The bar shown in place of the cart panel on narrow bodies. It keeps no copy of the cart:
// refresh() reads count and total from the container each time.
CartBar::CartBar(Container& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_badge(new QLabel(this)),
      m_label(new QLabel(this)),
      m_total(new QLabel(this)),
      m_arrow(new QLabel(QStringLiteral("▲"), this))
{
    setObjectName(QStringLiteral("cartBar"));
    // A QWidget subclass doesn't paint a style sheet background by itself; this attribute makes it
    // do so.
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kCartBarHeight);
    m_badge->setObjectName(QStringLiteral("cartBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumSize(28, 28);
    m_label->setObjectName(QStringLiteral("cartLabel"));
    m_total->setObjectName(QStringLiteral("cartTotal"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(m_badge);
    row->addWidget(m_label);
    row->addStretch();
    row->addWidget(m_total);
    row->addWidget(m_arrow);
    // The language is watched as well as the cart, because both the label and the money format
    // depend on it. The direct call below fills the bar before either has changed.
    connect(&container.read(cartProvider), &StateHolderBase::changed, this, &CartBar::refresh);
    connect(&container.read(localeProvider), &StateHolderBase::changed, this, &CartBar::refresh);
    refresh();
}

QString CartBar::badgeText() const
{
    return m_badge->text();
}

QString CartBar::totalText() const
{
    return m_total->text();
}

void CartBar::refresh()
{
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    const CartState& cart = m_container.read(cartProvider).value();
    m_badge->setText(QString::number(cart.itemCount()));
    m_label->setText(text(texts::posCart));
    m_total->setText(formatMoney(cart.totalPiastres(), text.localeName()));
}

// Reacts on release and only inside the bar, so a press can be called off by sliding away before
// letting go. Other mouse buttons are passed on without a tap.
void CartBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped();
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace velbay
