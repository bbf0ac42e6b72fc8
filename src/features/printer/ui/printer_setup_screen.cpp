/*
 * Builds the page for the print bridge's address and the printers, and keeps it in step with the
 * printer settings and the current actor. Both holders' change signals lead to refresh(), which
 * shows the page's state, fills the address field once and lets showCards() match the cards to the
 * devices. User actions run as coroutines that write through the settings notifier or call the
 * discovery and printer services. Two members carry progress between them: m_bridgeBusy for the
 * bridge buttons and m_busyPrinterId for the cards. The coroutines that touch the screen after an
 * await check a guard first.
 */
#include "features/printer/ui/printer_setup_screen.h"

#include "core/session/current_actor.h"
#include "features/printer/printer_discovery.h"
#include "features/printer/printer_routing_data.h"
#include "features/printer/printer_service.h"
#include "features/printer/printer_settings_notifier.h"
#include "features/printer/ui/printer_card_widget.h"
#include "features/printer/ui/printer_editor_dialog.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/floating_button.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace velbay {
namespace {

// canEdit() is the one place that checks it; the visibility of the bridge section and the add
// button, the cards' editing state and the storing of the address before a test page all follow
// from that answer.
const QString kWritePermission = QStringLiteral("settings.printer.write");
// Given to the snack bars that carry a failure text; the short confirmations keep the default
// time.
constexpr auto kSnackBarTime = std::chrono::seconds(4);

// "<what happened> (<why>)", e.g. "Bridge unreachable (Connection refused)".
QString withReason(const QString& what, const QString& why)
{
    return what + QStringLiteral(" (") + why + QLatin1Char(')');
}

}  // namespace

// The widgets are created bare in the initializer list and get their parents in the body as the
// layouts are put together. No text is set here: the labels stay empty until retranslate() runs.
PrinterSetupScreen::PrinterSetupScreen(Container& container)
    : Screen(container),
      m_topBar(new TopBar(this)),
      m_content(new QWidget),
      m_bridgeSection(new QFrame),
      m_bridgeHeading(new QLabel),
      m_bridgeHelp(new QLabel),
      m_bridgeUrl(new QLineEdit),
      m_saveBridge(new QToolButton),
      m_testBridge(new QPushButton),
      m_testingBridge(new SpinnerWidget(20, AppTheme::indigo)),
      m_detectBridge(new QPushButton),
      m_printersHeading(new QLabel),
      m_empty(new QLabel),
      m_cardColumn(new QVBoxLayout),
      m_add(new QPushButton(this))
{
    setObjectName(QStringLiteral("PrinterSetupScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 20, 24, 24);
    // Parents are set before anything is made visible, since a Qt widget without a parent would
    // open as a window of its own.
    m_content->setParent(page);
    pageLayout->addWidget(m_content);
    pageLayout->addStretch();

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The print bridge.
    m_bridgeSection->setParent(m_content);
    m_bridgeSection->setObjectName(QStringLiteral("bridgeSection"));
    m_bridgeSection->setProperty("role", QStringLiteral("card"));
    auto* bridge = new QVBoxLayout(m_bridgeSection);
    bridge->setContentsMargins(16, 12, 16, 16);
    bridge->setSpacing(8);
    m_bridgeHeading->setProperty("role", QStringLiteral("sectionHeading"));
    m_bridgeHelp->setObjectName(QStringLiteral("bridgeHelp"));
    m_bridgeHelp->setWordWrap(true);
    m_bridgeUrl->setObjectName(QStringLiteral("bridgeUrlField"));
    m_bridgeUrl->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    m_saveBridge->setObjectName(QStringLiteral("saveBridgeButton"));
    m_saveBridge->setIcon(icons::check(22, AppTheme::indigo));
    m_saveBridge->setIconSize(QSize(22, 22));
    m_testBridge->setObjectName(QStringLiteral("testBridgeButton"));
    m_testingBridge->setObjectName(QStringLiteral("testBridgeProgress"));
    m_detectBridge->setObjectName(QStringLiteral("detectBridgeButton"));
    // Both rows start without a parent layout and are owned by the section once addLayout() takes
    // them below.
    auto* field = new QHBoxLayout;
    field->addWidget(m_bridgeUrl, 1);
    field->addWidget(m_saveBridge);
    auto* bridgeActions = new QHBoxLayout;
    bridgeActions->addWidget(m_testBridge);
    bridgeActions->addWidget(m_testingBridge);
    bridgeActions->addWidget(m_detectBridge);
    bridgeActions->addStretch();
    // The rows are not yet part of the section's layout at this point, so each child is given to
    // the section by hand. Add a new bridge widget to this list as well as to its row.
    for (QWidget* child : std::initializer_list<QWidget*>{m_bridgeHeading, m_bridgeHelp, m_bridgeUrl, m_saveBridge,
                                                          m_testBridge, m_testingBridge, m_detectBridge}) {
        child->setParent(m_bridgeSection);
    }
    bridge->addWidget(m_bridgeHeading);
    bridge->addWidget(m_bridgeHelp);
    bridge->addLayout(field);
    bridge->addLayout(bridgeActions);
    column->addWidget(m_bridgeSection);

    // The printers.
    m_printersHeading->setParent(m_content);
    m_printersHeading->setObjectName(QStringLiteral("printersHeading"));
    m_printersHeading->setProperty("role", QStringLiteral("sectionHeading"));
    m_empty->setParent(m_content);
    m_empty->setObjectName(QStringLiteral("printersEmpty"));
    m_empty->setProperty("role", QStringLiteral("muted"));
    m_empty->setWordWrap(true);
    m_cardColumn->setSpacing(12);
    column->addWidget(m_printersHeading);
    column->addWidget(m_empty);
    column->addLayout(m_cardColumn);
    // Room below the last card for the floating button.
    column->addSpacing(AppTheme::buttonMinHeight + 24);

    m_add->setObjectName(QStringLiteral("addPrinterButton"));
    m_add->setProperty("role", QStringLiteral("primary"));
    m_add->setCursor(Qt::PointingHandCursor);

    // Created after its content because it takes the finished page; refresh() and retranslate()
    // use m_page without a null check, so neither may run before this line.
    m_page = new StatePage(page);
    m_page->spinner()->setObjectName(QStringLiteral("settingsLoading"));
    m_page->errorMessage()->setObjectName(QStringLiteral("settingsError"));
    setBody(m_topBar, m_page);
    floatAtBottomTrailing(m_add);

    // Return in the field and the check button do the same. The lambdas drop the returned task,
    // which is fine with QCoro: a task starts at once and runs to its end without its handle.
    connect(m_bridgeUrl, &QLineEdit::returnPressed, this, [this] { saveBridge(); });
    connect(m_saveBridge, &QToolButton::clicked, this, [this] { saveBridge(); });
    connect(m_testBridge, &QPushButton::clicked, this, [this] { testBridge(); });
    connect(m_detectBridge, &QPushButton::clicked, this, [this] { detectBridge(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addOrEdit(std::nullopt); });
    // The settings decide what is listed and the actor decides what may be changed, so a new value
    // of either redraws the page.
    connect(&container.read(printerSettingsProvider), &StateHolderBase::changed, this, &PrinterSetupScreen::refresh);
    connect(&container.read(currentActorProvider), &StateHolderBase::changed, this, &PrinterSetupScreen::refresh);
    // Nothing is running yet, so this enables the three buttons and hides the progress spinner.
    showBridgeBusy();
}

void PrinterSetupScreen::start()
{
    // The routing choices load while the screen is open, so that the editor has them when it opens; a
    // screen opened again reads them anew.
    if (container().isCreated(printerRoutingDataProvider)) {
        // Only a holder left from an earlier visit is reloaded. Reading the provider for the first
        // time creates the holder, and a reload on top of that would ask twice.
        container().read(printerRoutingDataProvider).reload();
    } else {
        container().read(printerRoutingDataProvider);
    }
}

// Sets each fixed text of the page. The cards have no texts set here: they get the language
// through showDevice(), which is why refresh() has to follow.
void PrinterSetupScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::hubPrinterSetup));
    m_page->errorMessage()->setText(text(texts::somethingWentWrong));
    m_bridgeHeading->setText(text(texts::printerBridgeHeading));
    m_bridgeHelp->setText(text(texts::printerBridgeHelp));
    m_bridgeUrl->setPlaceholderText(text(texts::printerBridgeHint));
    m_saveBridge->setToolTip(text(texts::save));
    m_testBridge->setText(text(texts::printerTestConnection));
    m_detectBridge->setText(text(texts::printerDetectLanUrl));
    m_printersHeading->setText(text(texts::printersHeading));
    m_empty->setText(text(texts::printersEmpty));
    m_add->setText(QStringLiteral("+  ") + text(texts::printerAdd));
    // The label's width changes with the language, so the floating button is sized again after its
    // text.
    m_add->adjustSize();
    refresh();
}

// Asked anew on each call and never cached, so a change of actor takes effect with the next
// refresh.
bool PrinterSetupScreen::canEdit() const
{
    return container().read(currentActorProvider).value().hasPermission(kWritePermission);
}

// Runs on each change of the settings, the actor or the language, so it must be repeatable: apart
// from the one filling of the address field, it only derives what is shown from the current
// values.
void PrinterSetupScreen::refresh()
{
    const AsyncValue<PrinterSettings>& settings = container().read(printerSettingsProvider).value();
    // No printer yet is said inside the content, beside the bridge settings that still apply.
    m_page->showValue(settings, false);
    const bool editing = canEdit();
    // Stands before the early return so that the button also disappears while the settings are
    // loading or have failed.
    m_add->setVisible(settings.isReady() && editing);
    // Without ready data the cards and the address field are left as they were, and m_page shows
    // the state instead.
    if (!settings.isReady() || !settings.data) {
        return;
    }
    // The field takes the stored address once; later changes of the settings (another till, the cloud)
    // never overwrite what is being typed.
    if (!m_hydrated) {
        m_bridgeUrl->setText(settings.data->bridgeBaseUrl);
        // Set only once a ready value has been used, so a loading pass does not spend the one
        // filling. It also protects typed text when a language change runs refresh() again.
        m_hydrated = true;
    }
    // The field is filled even while the section is hidden, so a user who gains the permission
    // later finds the stored address in it.
    m_bridgeSection->setVisible(editing);
    m_empty->setVisible(settings.data->devices.isEmpty());
    showCards();
}

// Matches cards to devices by position, not by printer, and reuses the widgets. With cards for A,
// B and C and a new list of B and C, the third card goes and the first two are given B and C.
// Called with the settings unchanged, it only redraws the busy mark.
void PrinterSetupScreen::showCards()
{
    const std::optional<PrinterSettings> settings = container().read(printerSettingsProvider).current();
    // Settings that are not there count as an empty list, which removes all the cards.
    const QList<PrinterDevice> devices = settings ? settings->devices : QList<PrinterDevice>{};
    while (m_cards.size() > devices.size()) {
        // Deleted later: the card may be the one whose signal led here.
        PrinterCardWidget* gone = m_cards.takeLast();
        gone->hide();
        gone->deleteLater();
    }
    while (m_cards.size() < devices.size()) {
        auto* card = new PrinterCardWidget(m_content);
        m_cardColumn->addWidget(card);
        // The handlers capture the card and ask for its device when the signal comes. A device
        // captured here would go stale as soon as the card is reused for another position.
        connect(card, &PrinterCardWidget::testAsked, this, [this, card] { testPrint(card->device()); });
        connect(card, &PrinterCardWidget::editAsked, this, [this, card] { addOrEdit(card->device()); });
        connect(card, &PrinterCardWidget::deleteAsked, this, [this, card] { remove(card->device()); });
        connect(card, &PrinterCardWidget::enabledSwitched, this,
                [this, card](bool enabled) { toggle(card->device(), enabled); });
        m_cards.append(card);
    }
    const bool editing = canEdit();
    for (qsizetype i = 0; i < devices.size(); ++i) {
        // An empty m_busyPrinterId equals no id, so no card is marked busy then.
        m_cards[i]->showDevice(devices[i], m_busyPrinterId == devices[i].id, editing, l10n());
    }
}

// Draws m_bridgeBusy and has to be called after each change of it. Testing and detecting share the
// flag, so each locks out the other.
void PrinterSetupScreen::showBridgeBusy()
{
    m_saveBridge->setEnabled(!m_bridgeBusy);
    m_testBridge->setEnabled(!m_bridgeBusy);
    m_detectBridge->setEnabled(!m_bridgeBusy);
    m_testingBridge->setVisible(m_bridgeBusy);
}

// Stores the trimmed address, an empty one included. It handles its own failures, so
// detectBridge() can await it without expecting an exception.
QCoro::Task<void> PrinterSetupScreen::saveBridge()
{
    // Taken before the first await. The screen can be closed while the call runs, and after that
    // no member or widget may be touched.
    const Guard alive = guard();
    try {
        auto saving = container().read(printerSettingsProvider).setBridgeUrl(m_bridgeUrl->text().trimmed());
        co_await std::move(saving);
        if (!alive) {
            co_return;
        }
        showSnackBar(this, l10n()(texts::saved));
    } catch (const std::exception&) {
        // Not shown: the address stays in the field to be saved again.
    }
}

QCoro::Task<void> PrinterSetupScreen::testBridge()
{
    const QString url = m_bridgeUrl->text().trimmed();
    // Blanks alone trim to an empty address, for which there is nothing to test.
    if (url.isEmpty() || m_bridgeBusy) {
        co_return;
    }
    const Guard alive = guard();
    try {
        // Set before the await, so that a second click during the test ends at the check above.
        m_bridgeBusy = true;
        showBridgeBusy();
        auto testing = container().read(printerDiscoveryProvider).testBridge(url);
        // An empty optional means the bridge answered; otherwise it holds the reason, which goes
        // into the brackets of the message.
        const std::optional<QString> failure = co_await std::move(testing);
        if (!alive) {
            co_return;
        }
        m_bridgeBusy = false;
        showBridgeBusy();
        if (failure) {
            showSnackBar(this, withReason(l10n()(texts::printerBridgeUnreachable), *failure), kSnackBarTime,
                         SnackBarTone::error);
        } else {
            showSnackBar(this, l10n()(texts::printerBridgeReachable));
        }
    } catch (const std::exception&) {
        // The exception can also arrive after the screen has closed, so the guard is checked here
        // too before the busy state is cleared.
        if (alive) {
            m_bridgeBusy = false;
            showBridgeBusy();
            showError();
        }
    }
}

// Looks for a bridge and, when one is found, puts its address in the field in place of what was
// typed and saves it at once. When none is found, the field and the settings stay as they were.
QCoro::Task<void> PrinterSetupScreen::detectBridge()
{
    if (m_bridgeBusy) {
        co_return;
    }
    const Guard alive = guard();
    try {
        m_bridgeBusy = true;
        showBridgeBusy();
        auto detecting = container().read(printerDiscoveryProvider).detectBridge();
        const BridgeDetection found = co_await std::move(detecting);
        if (!alive) {
            co_return;
        }
        // The search is over, so the buttons are released before the save begins.
        m_bridgeBusy = false;
        showBridgeBusy();
        if (!found.url) {
            // With an error from the search the brackets hold that error; without one they hold
            // the text that no local bridge was found.
            const QString reason = found.lastError.value_or(l10n()(texts::printerNoLocalBridge));
            showSnackBar(this, withReason(l10n()(texts::printerBridgeUnreachable), reason), kSnackBarTime,
                         SnackBarTone::error);
            co_return;
        }
        m_bridgeUrl->setText(*found.url);
        // The save reads the address back from the field, so the field has to be set first.
        // Nothing of the screen is used after this await, so no further guard check is needed.
        auto saving = saveBridge();
        co_await std::move(saving);
    } catch (const std::exception&) {
        if (alive) {
            m_bridgeBusy = false;
            showBridgeBusy();
            showError();
        }
    }
}

// Opens the editor, empty for std::nullopt or filled with the given printer, and stores its
// answer. The card is marked busy only from the answer until the save ends, not while the dialog
// is open.
QCoro::Task<void> PrinterSetupScreen::addOrEdit(std::optional<PrinterDevice> printer)
{
    const Guard alive = guard();
    try {
        // If the routing choices are still loading or failed to load, the editor opens with an
        // empty set rather than waiting for them.
        const RoutingData routing = container().read(printerRoutingDataProvider).value().data.value_or(RoutingData{});
        // The editor gets the address as it stands in the field, saved or not.
        auto editing = editPrinter(this, container(), std::move(printer), m_bridgeUrl->text().trimmed(), routing);
        const std::optional<PrinterDevice> answer = co_await std::move(editing);
        // No answer means the editor was left without saving.
        if (!alive || !answer) {
            co_return;
        }
        // The id comes from the answer. A new printer has no card yet, so its mark shows only once
        // the settings list it.
        m_busyPrinterId = answer->id;
        showCards();
        std::optional<QString> failure;
        // Caught separately so that success and failure both pass through the lines below that
        // clear the busy mark. The text is copied because the exception does not outlive its
        // handler.
        try {
            auto saving = container().read(printerSettingsProvider).upsertDevice(*answer);
            co_await std::move(saving);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!alive) {
            co_return;
        }
        m_busyPrinterId.reset();
        showCards();
        if (failure) {
            showSnackBar(this, withReason(l10n()(texts::somethingWentWrong), *failure), kSnackBarTime,
                         SnackBarTone::error);
        } else {
            showSnackBar(this, l10n()(texts::saved));
        }
    } catch (const std::exception&) {
        // A failed save does not arrive here, as the inner try has already taken it; a failure of
        // the editor does.
        if (alive) {
            showError();
        }
    }
}

// Stores a copy of the device that differs only in its enabled flag. Nothing of the screen is used
// after the await, so there is no guard.
QCoro::Task<void> PrinterSetupScreen::toggle(PrinterDevice device, bool enabled)
{
    try {
        auto saving = container().read(printerSettingsProvider).upsertDevice(device.copyWith({.enabled = enabled}));
        co_await std::move(saving);
    } catch (const std::exception&) {
        // Not shown; the settings say what holds and the switch follows them.
    }
}

// The device is taken by value and lives in the coroutine. While the dialog is open the card may
// be given another printer or deleted, and the answer must still apply to the printer named in the
// question.
QCoro::Task<void> PrinterSetupScreen::remove(PrinterDevice device)
{
    const Guard alive = guard();
    try {
        const AppLocalizations& text = l10n();
        // A device named Kitchen appears as "Kitchen", in quotes, between the two translated
        // halves.
        const QString message = text(texts::printerRemoveStart) + QLatin1Char('"') + device.name + QLatin1Char('"') +
                                text(texts::printerRemoveEnd);
        auto asking =
            showConfirmDialog(this, text(texts::deleteAction), message, text(texts::deleteAction), text(texts::cancel));
        const std::optional<bool> answer = co_await std::move(asking);
        // Compared with true, so that a dismissed dialog, which gives no value, stops here just
        // like a refusal.
        if (!alive || answer != true) {
            co_return;
        }
        // No redraw follows: the settings' change signal brings the shorter list to refresh().
        auto removing = container().read(printerSettingsProvider).removeDevice(device.id);
        co_await std::move(removing);
    } catch (const std::exception&) {
        // Not shown; the list shows what the settings hold.
    }
}

// Stores a changed address first where that is allowed, then prints. The order matters because the
// test page goes through the stored settings, not through the field.
QCoro::Task<void> PrinterSetupScreen::testPrint(PrinterDevice device)
{
    const Guard alive = guard();
    try {
        // The page prints with the address in the field, but only a user who may change the settings
        // stores it, and only when it differs: anyone else tests with the stored settings and writes nothing.
        const QString url = m_bridgeUrl->text().trimmed();
        const std::optional<PrinterSettings> stored = container().read(printerSettingsProvider).current();
        // Without current settings there is nothing to compare with, so nothing is written. The
        // field's text is trimmed, so an added blank at its end does not count as a change.
        if (canEdit() && stored && stored->bridgeBaseUrl != url) {
            try {
                auto saving = container().read(printerSettingsProvider).setBridgeUrl(url);
                co_await std::move(saving);
            } catch (const std::exception&) {
                // Not shown; the page then goes through the settings as they stand.
            }
            // Placed after the inner try so that it covers both a save that worked and one that
            // failed.
            if (!alive) {
                co_return;
            }
        }
        // Only one id is kept, so the mark stands on one printer at a time.
        m_busyPrinterId = device.id;
        showCards();
        auto printing = container().read(printerServiceProvider).testDevice(device);
        const PrintResult result = co_await std::move(printing);
        if (!alive) {
            co_return;
        }
        m_busyPrinterId.reset();
        showCards();
        if (result.ok) {
            showSnackBar(this, l10n()(texts::printerTestPrintSent));
        } else {
            // A missing and an empty message both fall back to the general text, so the snack bar
            // is never blank.
            const QString message =
                result.message && !result.message->isEmpty() ? *result.message : l10n()(texts::somethingWentWrong);
            showSnackBar(this, message, kSnackBarTime, SnackBarTone::error);
        }
    } catch (const std::exception&) {
        if (alive) {
            // The exception may come before or after the mark was set; clearing it is harmless
            // either way and keeps a card from staying busy.
            m_busyPrinterId.reset();
            showCards();
            showError();
        }
    }
}

}  // namespace velbay
