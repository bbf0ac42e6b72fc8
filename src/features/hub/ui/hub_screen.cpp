/*
 * Lays out the hub's page once, then only rewrites its labels and shows or hides its buttons as
 * the container's state changes. The constructor makes the widgets; retranslate() gives them their
 * translated words and calls the show methods whose text depends on the language. Each show method
 * reads its state holder afresh instead of taking a value from the signal, so it can run at any
 * moment after construction. Taps on the entries leave as signals, and "Open shift" first waits in
 * a coroutine until the session's shift is known.
 */
#include "features/hub/ui/hub_screen.h"

#include "core/db/app_database_provider.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/role.h"
#include "core/state/owned_wait.h"
#include "features/auth/role_display_name.h"
#include "features/callcenter/incoming_orders_auto_print.h"
#include "features/hub/firebase_reachability.h"
#include "features/sync/ui/sync_status_widget.h"
#include "features/update/app_release.h"
#include "features/update/release_notifier.h"
#include "features/update/ui/update_dialog.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

// How long "Open shift" waits for the first read of the session's shift before it gives up quietly.
constexpr std::int64_t kActiveShiftWaitMs = 30'000;

// Leaves the text, the height and the connection to the caller. The object name is what findChild
// and style sheets can pick the button by.
QPushButton* entryButton(const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The open, close and update buttons are made with entryButton() directly, so they have neither
// this fixed height nor the "entry" role.
QPushButton* textEntry(const char* objectName, QWidget* parent)
{
    QPushButton* button = entryButton(objectName, parent);
    // Symbols come from other fonts with other heights; a fixed height keeps the entries evenly spaced.
    button->setFixedHeight(AppTheme::buttonMinHeight);
    // Set before the button is first shown: a style sheet that selects on a property does not
    // notice a later change until the widget is polished again.
    button->setProperty("role", QStringLiteral("entry"));
    return button;
}

// The width does not follow the word, so the values start 96 + 12 = 108 pixels into the grid in
// every language. A translation wider than 96 pixels would be cut off.
QLabel* rowLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setProperty("role", QStringLiteral("muted"));
    label->setFixedWidth(96);
    return label;
}

}  // namespace

// Members that start as nullptr are created in the body by a helper; those created here without a
// parent get one in the body, so Qt deletes them with it. Holding m_reachability keeps the shared
// probe running, and destroying the hub gives up its share.
HubScreen::HubScreen(Container& container)
    : Screen(container),
      m_topBar(new TopBar(this)),
      m_cashierName(new QLabel),
      m_roleLabel(nullptr),
      m_roleValue(new QLabel),
      m_branchLabel(nullptr),
      m_branchValue(new QLabel),
      m_languageLabel(nullptr),
      m_languageValue(new QLabel),
      m_reachabilityDot(new QFrame),
      m_reachabilityWord(new QLabel),
      m_openShift(nullptr),
      m_closeShift(nullptr),
      m_incomingOrders(nullptr),
      m_inventory(nullptr),
      m_tables(nullptr),
      m_printerSetup(nullptr),
      m_kitchenStations(nullptr),
      m_switchBranch(nullptr),
      m_version(new QLabel),
      m_update(nullptr),
      m_reachability(container.read(firebaseReachableProvider).watch())
{
    setObjectName(QStringLiteral("HubScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));
    // Started by the hub, then kept going by the session: printing goes on after the hub is left.
    container.read(incomingOrdersAutoPrintProvider);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);

    // Who and where.
    auto* sessionCard = new QFrame(page);
    sessionCard->setObjectName(QStringLiteral("sessionCard"));
    sessionCard->setProperty("role", QStringLiteral("card"));
    auto* sessionLayout = new QVBoxLayout(sessionCard);
    sessionLayout->setContentsMargins(20, 16, 20, 16);
    sessionLayout->setSpacing(10);
    m_cashierName->setParent(sessionCard);
    m_cashierName->setObjectName(QStringLiteral("cashierName"));
    m_cashierName->setWordWrap(true);
    sessionLayout->addWidget(m_cashierName);
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(12);
    rows->setVerticalSpacing(6);
    m_roleLabel = rowLabel(sessionCard);
    m_branchLabel = rowLabel(sessionCard);
    m_languageLabel = rowLabel(sessionCard);
    m_roleValue->setObjectName(QStringLiteral("roleValue"));
    m_branchValue->setObjectName(QStringLiteral("branchValue"));
    m_languageValue->setObjectName(QStringLiteral("languageValue"));
    // Each pair becomes one grid row: role in row 0, branch in row 1, language in row 2.
    const std::pair<QLabel*, QLabel*> rowPairs[] = {
        {m_roleLabel, m_roleValue}, {m_branchLabel, m_branchValue}, {m_languageLabel, m_languageValue}};
    int row = 0;
    for (const auto& [label, value] : rowPairs) {
        value->setParent(sessionCard);
        value->setWordWrap(true);
        // A long value wraps and grows downwards; the label stays level with its first line.
        rows->addWidget(label, row, 0, Qt::AlignTop);
        rows->addWidget(value, row, 1);
        ++row;
    }
    rows->setColumnStretch(1, 1);
    sessionLayout->addLayout(rows);
    column->addWidget(sessionCard);

    // The queued records' state, at the start of its row.
    auto* syncRow = new QHBoxLayout;
    syncRow->addWidget(new SyncStatusWidget(container, page));
    syncRow->addStretch();
    column->addLayout(syncRow);

    // Whether the cloud answers.
    auto* cloudCard = new QFrame(page);
    cloudCard->setObjectName(QStringLiteral("firebaseStatusCard"));
    auto* cloudLayout = new QHBoxLayout(cloudCard);
    cloudLayout->setContentsMargins(16, 12, 16, 12);
    cloudLayout->setSpacing(10);
    auto* cloudIcon = new QLabel(QStringLiteral("☁"), cloudCard);
    cloudIcon->setObjectName(QStringLiteral("cloudIcon"));
    auto* cloudName = new QLabel(QStringLiteral("Firebase"), cloudCard);
    cloudName->setObjectName(QStringLiteral("cloudName"));
    m_reachabilityDot->setParent(cloudCard);
    m_reachabilityDot->setObjectName(QStringLiteral("reachabilityDot"));
    m_reachabilityDot->setFixedSize(10, 10);
    m_reachabilityWord->setParent(cloudCard);
    m_reachabilityWord->setObjectName(QStringLiteral("reachabilityWord"));
    cloudLayout->addWidget(cloudIcon);
    cloudLayout->addWidget(cloudName);
    // Takes up the spare width, so the dot and its word sit at the far end of the card.
    cloudLayout->addStretch();
    cloudLayout->addWidget(m_reachabilityDot);
    cloudLayout->addWidget(m_reachabilityWord);
    column->addWidget(cloudCard);

    // The ways on.
    m_openShift = entryButton("openShiftButton", page);
    m_openShift->setProperty("role", QStringLiteral("primary"));
    m_openShift->setMinimumHeight(56);
    m_closeShift = entryButton("closeShiftButton", page);
    // Hidden until showShift() finds an open shift, since before that there is nothing known to
    // close.
    m_closeShift->hide();
    m_incomingOrders = textEntry("incomingOrdersButton", page);
    m_inventory = textEntry("inventoryButton", page);
    m_tables = textEntry("tablesButton", page);
    m_printerSetup = textEntry("printerSetupButton", page);
    m_kitchenStations = textEntry("kitchenStationsButton", page);
    m_switchBranch = textEntry("switchBranchButton", page);
    column->addSpacing(4);
    // The order of this list is the order on the page, from top to bottom. The hidden close button
    // takes no room in the layout.
    for (QPushButton* entry : {m_openShift, m_closeShift, m_incomingOrders, m_inventory, m_tables, m_printerSetup,
                               m_kitchenStations, m_switchBranch}) {
        column->addWidget(entry);
    }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    connect(m_openShift, &QPushButton::clicked, this, [this] { openShift(); });
    connect(m_closeShift, &QPushButton::clicked, this, &HubScreen::closeShift);
    // Builds one click handler per entry. The destination is captured by value, because the
    // handlers outlive this constructor.
    const auto leadingTo = [this](Destination destination) {
        return [this, destination] { emit destinationChosen(destination); };
    };
    connect(m_incomingOrders, &QPushButton::clicked, this, leadingTo(Destination::incomingOrders));
    connect(m_inventory, &QPushButton::clicked, this, leadingTo(Destination::inventory));
    connect(m_tables, &QPushButton::clicked, this, leadingTo(Destination::tables));
    connect(m_printerSetup, &QPushButton::clicked, this, leadingTo(Destination::printerSetup));
    connect(m_kitchenStations, &QPushButton::clicked, this, leadingTo(Destination::kitchenStations));
    connect(m_switchBranch, &QPushButton::clicked, this, leadingTo(Destination::branchPicker));

    // The program's version.
    column->addSpacing(8);
    m_version->setParent(page);
    m_version->setObjectName(QStringLiteral("versionLine"));
    m_version->setProperty("role", QStringLiteral("muted"));
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setText(QStringLiteral("Orvane POS • v") + appVersion);
    column->addWidget(m_version);
    m_update = entryButton("updateButton", page);
    m_update->setProperty("role", QStringLiteral("primary"));
    m_update->hide();
    // The release is read at the tap, not captured when the button appeared, so one that is gone
    // by then starts nothing. "this->" is needed because the constructor's parameter hides the
    // method container().
    connect(m_update, &QPushButton::clicked, this, [this] {
        if (const auto release = this->container().read(appReleaseProvider).release()) {
            runUpdate(this, this->container(), *release);
        }
    });
    column->addWidget(m_update, 0, Qt::AlignHCenter);
    column->addStretch();

    setBody(m_topBar, page);

    // With the hub as receiver, Qt drops these connections when it is destroyed, so a holder that
    // lives longer does not call into a deleted screen.
    connect(&container.read(posSessionProvider), &StateHolderBase::changed, this, &HubScreen::showSession);
    connect(&container.read(roleDisplayNameProvider), &StateHolderBase::changed, this, &HubScreen::showSession);
    connect(m_reachability.get(), &StateHolderBase::changed, this, &HubScreen::showReachability);
    connect(&container.read(activeShiftProvider), &StateHolderBase::changed, this, &HubScreen::showShift);
    connect(&container.read(appReleaseProvider), &StateHolderBase::changed, this, &HubScreen::showRelease);
    // The connections report only later changes, so a shift that is already known must be shown by
    // hand. The other three show methods get their first call from retranslate(), as they need the
    // words.
    showShift();
}

HubScreen::~HubScreen() = default;

// The three show methods at the end mix translated words with state, so a new language must run
// them again. showShift() is not among them because it only switches visibility.
void HubScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_roleLabel->setText(text(texts::hubRole));
    m_branchLabel->setText(text(texts::hubBranch));
    m_languageLabel->setText(text(texts::language));
    m_openShift->setText(QStringLiteral("▦  ") + text(texts::hubOpenShift));
    m_closeShift->setText(QStringLiteral("🔒  ") + text(texts::hubCloseShift));
    // The same gap between symbol and words as the entries whose symbol is a character.
    m_incomingOrders->setText(QStringLiteral("  ") + text(texts::hubIncomingOrders));
    // The picture depends on the reading direction, so it is made again here and not once in the
    // constructor.
    m_incomingOrders->setIcon(QIcon(icons::delivery(22, AppTheme::indigo, text.direction())));
    m_incomingOrders->setIconSize(QSize(22, 22));
    m_inventory->setText(QStringLiteral("📦  ") + text(texts::hubInventory));
    m_tables->setText(QStringLiteral("⊞  ") + text(texts::hubTables));
    m_printerSetup->setText(QStringLiteral("🖨  ") + text(texts::hubPrinterSetup));
    m_kitchenStations->setText(QStringLiteral("♨  ") + text(texts::hubKitchenStations));
    m_switchBranch->setText(QStringLiteral("⇄  ") + text(texts::hubSwitchBranch));
    showSession();
    showReachability();
    showRelease();
}

// Serves a changed session, a changed role name and a changed language alike, and rewrites every
// value in the card each time.
void HubScreen::showSession()
{
    const PosSession& session = container().read(posSessionProvider).value();
    const AsyncValue<QString>& role = container().read(roleDisplayNameProvider).value();
    m_topBar->setTitle(session.cashierName);
    m_cashierName->setText(session.cashierName);
    // Until a role name is ready and present, a name worked out from the role id and the language
    // fills the row.
    m_roleValue->setText(role.isReady() && role.data ? *role.data
                                                     : roleNameWithoutDocument(session.roleId, l10n().language()));
    m_branchValue->setText(session.branchName);
    m_languageValue->setText(l10n().localeName());
    // Repeated on every call because the direction belongs to the current language, which may have
    // changed since the last one.
    for (QLabel* label : {m_cashierName, m_roleValue, m_branchValue, m_languageValue}) {
        alignToStart(label, l10n().direction());
    }
}

// There is no "unknown" state: the probe's value starts as false, so the first hub shows the cloud
// as disconnected until a probe is answered. A hub opened while another holds the probe shows the
// value already found.
void HubScreen::showReachability()
{
    const bool reachable = m_reachability->value();
    // The state's colour is data, chosen here, so it is applied with the theme's own helpers.
    const QColor& colour = reachable ? AppTheme::success : AppTheme::danger;
    AppTheme::fillStatusDot(m_reachabilityDot, colour);
    AppTheme::tintText(m_reachabilityWord, colour);
    m_reachabilityWord->setText(l10n()(reachable ? texts::hubConnected : texts::hubDisconnected));
}

void HubScreen::showRelease()
{
    const std::optional<AppRelease> release = container().read(appReleaseProvider).release();
    // The button needs all three: a known release, an available update and an address to download
    // from. The first test also protects the two after it, which read through the optional.
    const bool offered = release && release->updateAvailable() && !release->downloadUrl.isEmpty();
    if (offered) {
        // Written only when offered, because only then is the release sure to hold a value. A
        // hidden button keeps its old text.
        m_update->setText(QStringLiteral("⟳  ") + l10n()(texts::hubUpdateTo) + release->latestVersion);
    }
    m_update->setVisible(offered);
}

void HubScreen::showShift()
{
    const auto& shift = container().read(activeShiftProvider).value();
    // Two levels are opened here: data tells whether a read delivered anything, and the optional
    // inside it whether a shift is open. A finished read that found no shift has data with an
    // empty inner value, and the button stays hidden.
    m_closeShift->setVisible(shift.isReady() && shift.data && shift.data->has_value());
}

QCoro::Task<void> HubScreen::openShift()
{
    // A second tap during the wait would start a second coroutine, and both would emit a
    // destination.
    if (m_openingShift) {
        co_return;
    }
    // Taken before the wait, because the hub may be destroyed while the coroutine is suspended.
    const Guard alive = guard();
    m_openingShift = true;
    std::optional<ShiftRow> shift;
    // Tells "no shift is open" apart from "could not find out": both leave shift empty, but only
    // the first may lead to the opening screen.
    bool known = true;
    try {
        shift = co_await whenReady(container().read(activeShiftProvider), container().read(clockProvider),
                                   kActiveShiftWaitMs, lifetime());
    } catch (const std::exception&) {
        // Falls through instead of returning, so that the flag is reset after a failure too.
        // Otherwise the button would ignore every later tap.
        known = false;  // the shift could not be read
    }
    // Must come before any use of a member, the flag included: once the hub is gone, "this" no
    // longer points to anything.
    if (!alive) {
        co_return;
    }
    // Reset before the signal, so a hub that stays on the stack takes taps again when the cashier
    // comes back.
    m_openingShift = false;
    if (!known) {
        // Neither screen can be chosen safely, so the tap does nothing; when the cause is the database
        // itself, the cashier is told why and that it is being opened again.
        if (const auto& reason = container().read(appDatabaseProvider).unavailableReason()) {
            showSnackBar(this, l10n()(texts::databaseUnavailable) + *reason);
        }
        co_return;
    }
    // Emitted last: a slot may replace the hub, and nothing of it is used afterwards.
    emit destinationChosen(shift ? Destination::selling : Destination::openShift);
}

// Tests the shift again instead of relying on the button being visible, since the state is read
// anew at the tap.
void HubScreen::closeShift()
{
    const auto& shift = container().read(activeShiftProvider).value();
    if (shift.isReady() && shift.data && shift.data->has_value()) {
        // The first star opens data, the second the shift inside it. Slots receive a reference, so
        // one that needs the shift after the call must copy it.
        emit closeShiftAsked(**shift.data);
    }
}

}  // namespace velbay
