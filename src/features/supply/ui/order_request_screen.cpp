/*
 * Lists the order requests of the session's branch and starts new ones. follow() picks the list to
 * watch from the branch and the actor's permissions, and refresh() redraws the tiles from it;
 * changes of session, actor, list and language all end there. A tapped tile and a newly made
 * request both go through openBuilder(), which leaves the opening to whoever receives its signal.
 * openNew() is a coroutine that waits twice, and the screen may be gone after either wait.
 */
#include "features/supply/ui/order_request_screen.h"

#include "core/session/current_actor.h"
#include "features/supply/order_request_form.h"
#include "features/supply/order_requests.h"
#include "features/supply/ui/new_order_request_dialog.h"
#include "features/supply/ui/order_request_texts.h"
#include "features/supply/ui/tappable_card.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace velbay {
OrderRequestScreen::OrderRequestScreen(Container& container)
    : Screen(container), m_topBar(new TopBar(this)), m_add(new QToolButton), m_tiles(new QVBoxLayout)
{
    setObjectName(QStringLiteral("OrderRequestScreen"));
    m_add->setObjectName(QStringLiteral("newRequestButton"));
    m_add->setText(QStringLiteral("+"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_topBar->addAction(m_add);
    m_topBar->addLanguageToggle(container.read(localeProvider));
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(24, 20, 24, 24);
    m_tiles->setSpacing(8);
    column->addLayout(m_tiles);
    // The stretch keeps a short list at the top. The tiles have a layout of their own, so they can
    // be cleared without removing it.
    column->addStretch();
    m_page = new StatePage(list);
    m_page->errorMessage()->setObjectName(QStringLiteral("orderRequestsError"));
    m_page->emptyMessage()->setObjectName(QStringLiteral("orderRequestsEmpty"));
    setBody(m_topBar, m_page);
    // The branch is read at the tap, not when the screen is built. The lambda needs
    // this->container(), as the plain name would mean the constructor's parameter, which it does
    // not capture.
    connect(m_add, &QToolButton::clicked, this,
            [this] { openNew(this->container().read(posSessionProvider).value().branchId); });
    connect(&container.read(posSessionProvider), &StateHolderBase::changed, this, &OrderRequestScreen::follow);
    connect(&container.read(currentActorProvider), &StateHolderBase::changed, this, &OrderRequestScreen::follow);
    // The signals tell of later changes only, so the first list has to be picked here.
    follow();
}

bool OrderRequestScreen::mayRead() const
{
    return container().read(currentActorProvider).value().hasPermission(inventory_permission::read);
}

bool OrderRequestScreen::mayEdit() const
{
    return container().read(currentActorProvider).value().hasPermission(inventory_permission::adjust);
}

// Chooses the list to watch. Null stands both for a missing read permission and for an empty
// branch id, and refresh() shows either as the error state.
void OrderRequestScreen::follow()
{
    const QString branchId = container().read(posSessionProvider).value().branchId;
    OrderRequestsList* list =
        mayRead() && !branchId.isEmpty() ? &container().read(orderRequestsProvider, branchId) : nullptr;
    // Reconnects only for a different list. A second connection to the same one would run
    // refresh() twice for each change.
    if (list != m_list) {
        disconnect(m_listChanged);
        m_list = list;
        if (m_list != nullptr) {
            m_listChanged = connect(m_list, &StateHolderBase::changed, this, &OrderRequestScreen::refresh);
        }
    }
    // Runs even when the list is the same, since a new actor may have gained or lost the right
    // that shows the "+".
    refresh();
}

void OrderRequestScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::orderRequestsTitle));
    m_add->setToolTip(text(texts::orderRequestsNew));
    m_page->errorMessage()->setText(text(texts::somethingWentWrong));
    m_page->emptyMessage()->setText(text(texts::orderRequestsEmpty));
    // The tiles get their texts when they are made, so a new language means building them again.
    refresh();
}

void OrderRequestScreen::refresh()
{
    StatePage::clearCards(m_tiles);
    if (m_list == nullptr) {
        m_add->setVisible(false);
        m_page->setState(StatePage::State::error);
        return;
    }
    m_add->setVisible(mayEdit());
    const AsyncValue<QList<OrderRequestModel>>& requests = m_list->value();
    // A list that is not ready counts as empty, so its data is not dereferenced and no tile is
    // made.
    const QList<OrderRequestModel> shown = requests.isReady() ? *requests.data : QList<OrderRequestModel>{};
    m_page->showValue(requests, shown.isEmpty());
    for (const OrderRequestModel& request : shown) {
        m_tiles->addWidget(tileFor(request));
    }
}

QWidget* OrderRequestScreen::tileFor(const OrderRequestModel& request)
{
    const AppLocalizations& text = l10n();
    auto* tile = new TappableCard;
    tile->setObjectName(QStringLiteral("requestTile"));
    tile->setProperty("role", QStringLiteral("card"));
    tile->setProperty("requestId", request.id);
    tile->setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(16, 12, 16, 12);
    auto* period = new QLabel(text(texts::orderPeriodLabel(request.orderPeriod)), tile);
    period->setObjectName(QStringLiteral("requestPeriod"));
    period->setProperty("strong", true);
    // A draft with 4 lines reads "4 · Draft" in English.
    auto* summary = new QLabel(
        QString::number(request.lines.size()) + QStringLiteral(" · ") + text(texts::orderStatusLabel(request.status)),
        tile);
    summary->setObjectName(QStringLiteral("requestSummary"));
    summary->setProperty("role", QStringLiteral("muted"));
    for (QLabel* label : {period, summary}) {
        // Without this a label could take the mouse events, and the card acts on the release it
        // receives itself.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        alignToStart(label, text.direction());
        column->addWidget(label);
    }
    // The request is captured by copy, because the list may replace its data while the tile is
    // still there. The permission is asked at the tap.
    tile->onTap = [this, request] { openBuilder(request, mayEdit()); };
    return tile;
}

void OrderRequestScreen::openBuilder(const OrderRequestModel& request, bool mayEdit)
{
    // The status is not looked at here: mayEdit goes on as given.
    emit builderAsked(request, mayEdit);
}

// The branch id is taken by value, so the coroutine keeps its own copy across both waits.
QCoro::Task<void> OrderRequestScreen::openNew(QString branchId)
{
    const Guard alive = guard();
    auto asking = askNewOrderRequest(this, l10n());
    const std::optional<NewOrderRequestChoice> choice = co_await std::move(asking);
    // The guard is tested before anything of the screen is used. An empty choice ends the flow and
    // creates nothing.
    if (!alive || !choice) {
        co_return;
    }
    const OrderRequestParams params{.branchId = branchId,
                                    .bufferPct = choice->bufferPct,
                                    .orderPeriod = choice->orderPeriod,
                                    .suggestionBasis = choice->suggestionBasis};
    auto creating = container().read(orderRequestNotifierProvider).create(params);
    const SupplyOutcome<OrderRequestModel> made = co_await std::move(creating);
    if (!alive) {
        co_return;
    }
    if (!made.done()) {
        showSnackBar(this, l10n()(texts::somethingWentWrong), std::chrono::seconds(4), SnackBarTone::error);
        co_return;
    }
    // Opened as editable without asking again, because the "+" that starts this flow shows only
    // with the right to adjust.
    openBuilder(made.payload, true);
}

}  // namespace velbay
