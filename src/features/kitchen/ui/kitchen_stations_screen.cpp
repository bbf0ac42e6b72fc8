/*
 * Shows the stations that kitchenStationsProvider holds and rebuilds the whole list of cards
 * whenever that notifier reports a change. Adding, editing and deleting go to the notifier and
 * leave the cards alone; those are replaced only by refresh(). store() and remove() are coroutines
 * that go on after the click or signal that started them, so each takes a guard before it first
 * suspends and tests it before using the screen again. Titles, messages and the button's label are
 * set in retranslate(), not in the constructor.
 */
#include "features/kitchen/ui/kitchen_stations_screen.h"

#include "features/kitchen/kitchen_station_form.h"
#include "features/kitchen/kitchen_stations_notifier.h"
#include "features/kitchen/ui/kitchen_station_editor_screen.h"
#include "features/printer/printer_routing_data.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/floating_button.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velbay {

KitchenStationsScreen::KitchenStationsScreen(Container& container)
    : Screen(container), m_topBar(new TopBar(this)), m_cards(new QVBoxLayout), m_add(new QPushButton(this))
{
    setObjectName(QStringLiteral("KitchenStationsScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));

    // Room below the last card for the floating button.
    m_page = StatePage::cardList(m_cards, QStringLiteral("stations"), {.roomBelow = AppTheme::buttonMinHeight + 24});

    m_add->setObjectName(QStringLiteral("addStationButton"));
    m_add->setProperty("role", QStringLiteral("primary"));
    m_add->setCursor(Qt::PointingHandCursor);
    setBody(m_topBar, m_page);
    floatAtBottomTrailing(m_add);

    connect(m_add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    // With this screen as the context object, Qt drops the connection when the screen is
    // destroyed, so a later change cannot call refresh() on it.
    connect(&container.read(kitchenStationsProvider), &StateHolderBase::changed, this, &KitchenStationsScreen::refresh);
}

void KitchenStationsScreen::start()
{
    // The editor's category and product choices load while the list is open, so that they are there when
    // it opens; a list opened again reads them anew.
    if (container().isCreated(printerRoutingDataProvider)) {
        // Reading the provider for the first time creates it, so only one that already existed has
        // to be told to load again.
        container().read(printerRoutingDataProvider).reload();
    } else {
        container().read(printerRoutingDataProvider);
    }
}

void KitchenStationsScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::hubKitchenStations));
    m_page->errorMessage()->setText(text(texts::kitchenStationsLoadError));
    m_page->emptyMessage()->setText(text(texts::kitchenStationsEmpty));
    m_add->setText(QStringLiteral("+  ") + text(texts::kitchenStationAdd));
    // The label's length differs between languages, so the button is fitted to its new text.
    m_add->adjustSize();
    // Subtitles are translated and aligned while a card is built, so a change of language has to
    // rebuild the cards.
    refresh();
}

// The list is also empty while the stations are not ready, so showValue() gets the state along
// with the empty flag and is not left to judge by the flag alone.
void KitchenStationsScreen::refresh()
{
    const AsyncValue<QList<KitchenStation>>& stations = container().read(kitchenStationsProvider).value();
    const QList<KitchenStation> list =
        stations.isReady() ? stations.data.value_or(QList<KitchenStation>{}) : QList<KitchenStation>{};
    m_page->showValue(stations, list.isEmpty());
    // Without this, each change would append another set: three stations would show as six cards
    // after a second refresh.
    StatePage::clearCards(m_cards);
    for (const KitchenStation& station : list) {
        m_cards->addWidget(cardFor(station));
    }
}

// The card is made without a parent and gets one through the layout refresh() adds it to; its
// labels and buttons belong to the card and go with it.
QWidget* KitchenStationsScreen::cardFor(const KitchenStation& station)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("stationCard"));
    card->setProperty("role", QStringLiteral("card"));
    card->setProperty("stationId", station.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 12, 12);
    auto* words = new QVBoxLayout;
    auto* name = new QLabel(station.name, card);
    name->setObjectName(QStringLiteral("stationName"));
    auto* subtitle = new QLabel(stationSubtitle(station, l10n()), card);
    subtitle->setObjectName(QStringLiteral("stationSubtitle"));
    subtitle->setWordWrap(true);
    alignToStart(name, l10n().direction());
    alignToStart(subtitle, l10n().direction());
    words->addWidget(name);
    words->addWidget(subtitle);
    // The stretch of 1 gives the spare width to the words and keeps the mark and buttons at the
    // end of the row.
    row->addLayout(words, 1);
    if (!station.hasRules()) {
        auto* warning = new QLabel(QStringLiteral("⚠"), card);
        warning->setObjectName(QStringLiteral("stationWarning"));
        row->addWidget(warning);
    }
    auto* editButton = new QToolButton(card);
    editButton->setObjectName(QStringLiteral("editStationButton"));
    editButton->setText(QStringLiteral("✎"));
    editButton->setCursor(Qt::PointingHandCursor);
    auto* deleteButton = new QToolButton(card);
    deleteButton->setObjectName(QStringLiteral("deleteStationButton"));
    deleteButton->setText(QStringLiteral("✕"));
    deleteButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(editButton);
    row->addWidget(deleteButton);
    // The handlers hold their own copy of the station, since the notifier's list can be replaced
    // while the card still stands.
    connect(editButton, &QToolButton::clicked, this, [this, station] { edit(station); });
    connect(deleteButton, &QToolButton::clicked, this, [this, station] { remove(station); });
    return card;
}

void KitchenStationsScreen::edit(std::optional<KitchenStation> station)
{
    // Checked before the editor is created: without a navigator nothing would take the new page,
    // which has no parent here.
    Navigator* stack = navigator();
    if (stack == nullptr) {
        return;
    }
    auto* editor = new KitchenStationEditorScreen(container(), std::move(station));
    // The signal's reference is only good during the emission, so store() takes the station by
    // value and keeps it across its wait.
    connect(editor, &KitchenStationEditorScreen::saved, this, [this](const KitchenStation& saved) { store(saved); });
    stack->push(editor);
}

// The handler drops the returned task, so nobody else would see a failure: it is caught here and
// shown, provided the screen still exists.
QCoro::Task<void> KitchenStationsScreen::store(KitchenStation station)
{
    const Guard alive = guard();
    try {
        auto saving = container().read(kitchenStationsProvider).upsert(std::move(station));
        co_await std::move(saving);
    } catch (const std::exception&) {
        if (alive) {
            showError();
        }
    }
}

// The station is a copy in the coroutine's own frame, so a refresh that removes the clicked card
// while the dialog is open does not affect it.
QCoro::Task<void> KitchenStationsScreen::remove(KitchenStation station)
{
    const Guard alive = guard();
    try {
        const AppLocalizations& text = l10n();
        auto asking = showConfirmDialog(this, text(texts::kitchenStationDeleteTitle), station.name,
                                        text(texts::deleteAction), text(texts::cancel), true);
        const std::optional<bool> answer = co_await std::move(asking);
        // An empty answer also differs from true, so a dialog that ends without a choice deletes
        // nothing. The guard comes first because the screen may have gone while the question
        // stood.
        if (!alive || answer != true) {
            co_return;
        }
        auto removing = container().read(kitchenStationsProvider).remove(station.id);
        co_await std::move(removing);
    } catch (const std::exception&) {
        if (alive) {
            showError();
        }
    }
}

}  // namespace velbay
