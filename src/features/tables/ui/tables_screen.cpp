/*
 * Shows a branch's tables as tiles filtered by section, and turns taps into a picked table, a
 * sheet of actions or service calls. Rows flow one way: FloorPlanState signals a change, and
 * refresh brings the open sheet, the page state, the section chips and the canvas up to date from
 * the same list. Actions run as coroutines that call the table service and report its outcome in a
 * snack bar or an error. Each of them takes a guard before it first suspends and tests it before
 * touching the screen again, because the screen may be destroyed during the wait. Rows are watched
 * once start() has run.
 */
#include "features/tables/ui/tables_screen.h"

#include "core/session/current_actor.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/tables/ui/floor_canvas.h"
#include "features/tables/ui/floor_texts.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/floor_plan_style.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/digits_validator.h"
#include "shared/widgets/floating_button.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/plain_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velbay {
namespace {

// A value outside the listed cases falls back to opening an order, here and in floorActionName
// alike, so an entry's words and its object name stay in step.
const TextPair& floorActionText(TableAction action)
{
    switch (action) {
    case TableAction::openOrder:
        return texts::floorOpenOrder;
    case TableAction::seat:
        return texts::floorSeatParty;
    case TableAction::reserve:
        return texts::floorReserve;
    case TableAction::transfer:
        return texts::floorTransferOrder;
    case TableAction::clear:
        return texts::floorCloseBill;
    case TableAction::free:
        return texts::floorMarkFree;
    }
    return texts::floorOpenOrder;
}

const char* floorActionName(TableAction action)
{
    switch (action) {
    case TableAction::openOrder:
        return "openOrderAction";
    case TableAction::seat:
        return "seatAction";
    case TableAction::reserve:
        return "reserveAction";
    case TableAction::transfer:
        return "transferAction";
    case TableAction::clear:
        return "closeBillAction";
    case TableAction::free:
        return "markFreeAction";
    }
    return "openOrderAction";
}

// Busy means occupied or with the bill requested. Pick mode turns such a table down, while a free,
// reserved or cleaning one passes.
bool floorTableIsBusy(const TableRow& table)
{
    const TableStatus status = TableStatusWire::fromWire(table.status);
    return status == TableStatus::occupied || status == TableStatus::billRequested;
}

}  // namespace

// The table's sheet: its label and status, then the entries its status allows; the entry tapped is kept
// for the flow that awaits the sheet. It follows the table while it is open (showTable), so that it never
// offers what the table's state no longer allows.
class FloorActionSheet : public BottomSheet {
public:
    // The entries get a widget and layout of their own, so that showTable can rebuild them and
    // leave the label, status and divider alone. showTable has to come last, as it writes into the
    // widgets made above it. The label is drawn at 1.3 times its font size, so 10 points become
    // 13.
    FloorActionSheet(const AppLocalizations& text, const TableRow& table, const QString& statusText)
    {
        setObjectName(QStringLiteral("bottomSheet"));
        auto* column = new QVBoxLayout(body());
        column->setContentsMargins(24, 16, 24, 24);
        m_label = new QLabel(body());
        m_label->setObjectName(QStringLiteral("floorSheetLabel"));
        QFont bold = m_label->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
        m_label->setFont(bold);
        alignToStart(m_label, text.direction());
        m_status = new QLabel(body());
        m_status->setObjectName(QStringLiteral("floorSheetStatus"));
        alignToStart(m_status, text.direction());
        auto* divider = new QFrame(body());
        divider->setObjectName(QStringLiteral("divider"));
        divider->setFrameShape(QFrame::HLine);
        auto* entries = new QWidget(body());
        m_entries = new QVBoxLayout(entries);
        m_entries->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_label);
        column->addWidget(m_status);
        column->addWidget(divider);
        column->addWidget(entries);
        showTable(text, table, statusText);
    }

    // The table as the floor has it now: its label, its status and the entries that status allows.
    void showTable(const AppLocalizations& text, const TableRow& table, const QString& statusText)
    {
        // Stored before the early return below, so that table() gives the newest row even when the
        // entries stay as they are.
        m_table = table;
        m_label->setText(table.label);
        m_status->setText(statusText);
        AppTheme::tintText(m_status, AppTheme::floorTileColours(TableStatusWire::fromWire(table.status)).text);
        const std::vector<TableAction> actions = actionsFor(table.status);
        // Equal actions keep their buttons: a change of label or seats alone does not destroy an
        // entry the user may be pressing. On the first call m_actions is empty, so a status with
        // no actions returns here with no entries, which is already right.
        if (actions == m_actions) {
            return;
        }
        m_actions = actions;
        // takeAt only detaches an item from the layout, so the button and the item are each
        // deleted. It returns null once the layout is empty, which ends the loop.
        while (QLayoutItem* item = m_entries->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const TableAction action : actions) {
            auto* entry = new QPushButton(text(floorActionText(action)), m_entries->parentWidget());
            entry->setObjectName(QLatin1String(floorActionName(action)));
            entry->setProperty("role", QStringLiteral("listEntry"));
            connect(entry, &QPushButton::clicked, this, [this, action] {
                // The choice is stored before the modal is answered, because openActions reads
                // chosen() as soon as its wait ends.
                m_chosen = action;
                Modal::of(this)->answer(true);
            });
            m_entries->addWidget(entry);
        }
    }

    const TableRow& table() const { return m_table; }
    std::optional<TableAction> chosen() const { return m_chosen; }

private:
    TableRow m_table;
    QLabel* m_label;
    QLabel* m_status;
    QVBoxLayout* m_entries;
    // The actions the present buttons were built for, compared in showTable to decide on a
    // rebuild.
    std::vector<TableAction> m_actions;
    // Stays empty until an entry is tapped, which is how openActions tells a dismissed sheet from
    // a choice.
    std::optional<TableAction> m_chosen;
};

// Takes both watches over from the caller: release() gives up their ownership and setParent hands
// it to this screen, which then deletes them as its children. The widgets are built and connected
// here, but no rows are asked for until start().
TablesScreen::TablesScreen(Container& container, bool pickMode, FloorWatches watches)
    : Screen(container),
      m_pickMode(pickMode),
      m_service(container.read(floorTableServiceProvider)),
      m_state(watches.plan.release()),
      m_ready(watches.ready.release()),
      m_topBar(new TopBar(this)),
      m_chips(new QWidget),
      m_chipRow(new QHBoxLayout(m_chips)),
      m_arrangeHint(new QLabel),
      m_canvas(new FloorCanvas),
      m_add(new QPushButton(this))
{
    setObjectName(QStringLiteral("TablesScreen"));
    m_state->setParent(this);
    m_ready->setParent(this);
    // Pick mode gets no arrange button, so code that uses m_arrange later has to test it for null.
    if (!pickMode) {
        // The switch for arranging the floor; moving and resizing tiles comes with it.
        m_arrange = new QToolButton(m_topBar);
        m_arrange->setObjectName(QStringLiteral("arrangeButton"));
        m_arrange->setText(QStringLiteral("⇲"));
        m_arrange->setCheckable(true);
        m_topBar->addAction(m_arrange);
        // The button only sets the state. The tooltip, the hint and the canvas follow the state's
        // own signal, so they also stay right when arranging is changed by something other than
        // the button.
        connect(m_arrange, &QToolButton::toggled, m_state, &FloorPlanState::setArranging);
        connect(m_state, &FloorPlanState::arrangingChanged, this, &TablesScreen::retranslate);
        connect(m_state, &FloorPlanState::arrangingChanged, this, &TablesScreen::showArranging);
    }
    m_topBar->addLanguageToggle(container.read(localeProvider));

    auto* floor = new QWidget;
    auto* column = new QVBoxLayout(floor);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);
    m_chips->setObjectName(QStringLiteral("sectionChips"));
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(8);
    column->addWidget(m_chips);
    m_arrangeHint->setObjectName(QStringLiteral("floorArrangeHint"));
    m_arrangeHint->setWordWrap(true);
    m_arrangeHint->hide();
    column->addWidget(m_arrangeHint);
    column->addWidget(m_canvas, 1);
    m_page = new StatePage(floor);
    m_page->spinner()->setObjectName(QStringLiteral("floorLoading"));
    m_page->errorMessage()->setObjectName(QStringLiteral("floorError"));
    m_page->emptyMessage()->setObjectName(QStringLiteral("floorEmpty"));

    m_add->setObjectName(QStringLiteral("addTableButton"));
    m_add->setProperty("role", QStringLiteral("primary"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setText(QStringLiteral("+"));
    setBody(m_topBar, m_page);
    floatAtBottomTrailing(m_add);

    connect(m_state, &FloorPlanState::sectionChanged, this, &TablesScreen::refresh);
    connect(m_canvas, &FloorCanvas::tableTapped, this, &TablesScreen::tableTapped);
    // The task that saveLayout returns is dropped on purpose: a QCoro task starts at once and runs
    // on without its handle. The same holds for addTable and openActions where they are called
    // without co_await.
    connect(
        m_canvas, &FloorCanvas::layoutDropped, this,
        [this](const QString& tableId, const TableLayout& layout, quint64 drag) { saveLayout(tableId, layout, drag); });
    connect(m_add, &QPushButton::clicked, this, [this] { addTable(); });
    // A change in the ready orders goes straight to the canvas, without the rebuild of sections
    // and chips that refresh does.
    connect(m_ready, &ReadyOrdersWatch::changed, this, [this] { m_canvas->showReady(m_ready->tableIds()); });
}

TablesScreen::~TablesScreen() = default;

// The connection comes before m_state->start(), so that rows emitted during the start already
// reach refresh. Call this once: a second call would connect refresh again and run it twice for
// each change.
void TablesScreen::start()
{
    // Connected here rather than with the widgets: whoever watches the list's emissions (a measurement) can
    // connect before the floor and see each emission start.
    connect(m_state, &FloorPlanState::tablesChanged, this, &TablesScreen::refresh);
    m_state->start();
    m_ready->start();
}

// Serves both the sheet and the canvas, which gets it as a callback from retranslate, so a status
// reads the same in both places.
QString TablesScreen::statusText(const QString& statusWire) const
{
    switch (TableStatusWire::fromWire(statusWire)) {
    case TableStatus::free:
        return l10n()(texts::floorStatusFree);
    case TableStatus::occupied:
        return l10n()(texts::floorStatusOccupied);
    case TableStatus::billRequested:
        return l10n()(texts::floorStatusBillRequested);
    case TableStatus::reserved:
        return l10n()(texts::floorStatusReserved);
    case TableStatus::cleaning:
        return l10n()(texts::floorStatusCleaning);
    }
    return l10n()(texts::floorStatusFree);
}

// Runs on arrangingChanged as well as for a new language, since the arrange button's tooltip
// depends on whether arranging is on.
void TablesScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(m_pickMode ? texts::tablesPickTitle : texts::hubTables));
    if (m_arrange != nullptr) {
        m_arrange->setToolTip(text(m_state->arranging() ? texts::floorArrangeDone : texts::floorArrange));
    }
    m_arrangeHint->setText(text(texts::floorArrangeHint));
    alignToStart(m_arrangeHint, text.direction());
    m_page->errorMessage()->setText(text(texts::somethingWentWrong));
    m_page->emptyMessage()->setText(text(texts::floorEmpty));
    m_add->adjustSize();
    m_canvas->setTexts(text(texts::floorSeats), text(texts::floorReady),
                       [this](const QString& statusWire) { return statusText(statusWire); });
    // Forgetting the keys forces refreshChips to build the chips anew. The section keys do not
    // change with the language, so without this the chip for tables with no section would keep its
    // old words.
    m_chipKeys.clear();
    refresh();
}

// Pick mode overrides the state here, as it does in tableTapped, so that a floor opened for
// picking never shows the hint or turns taps into drags.
void TablesScreen::showArranging()
{
    const bool arranging = m_state->arranging() && !m_pickMode;
    m_arrangeHint->setVisible(arranging);
    m_canvas->setArranging(arranging);
}

// The arguments are taken by value because the signal's references may be gone by the time the
// coroutine resumes after the save.
QCoro::Task<void> TablesScreen::saveLayout(QString tableId, TableLayout layout, quint64 drag)
{
    const Guard alive = guard();
    auto saving = m_service.saveLayout(tableId, layout);
    const FloorTableOutcome outcome = co_await std::move(saving);
    if (!alive) {
        co_return;
    }
    const bool saved = outcome.kind == FloorTableOutcome::Kind::done;
    // The canvas is told of a failed save too, with the drag number it sent out, so that it can
    // match the result to the drag it belongs to.
    m_canvas->layoutSaveEnded(tableId, drag, saved);
    if (!saved) {
        showError();
    }
}

// Redraws everything that depends on the list. The sheet comes first, because the returns below
// would otherwise skip it. Without data only the page state changes, and the chips and canvas keep
// what they had.
void TablesScreen::refresh()
{
    keepSheetCurrent();
    const AsyncValue<std::vector<TableRow>>& tables = m_state->tables();
    // No data and an empty list both count as empty here; the value itself is passed along so that
    // the page can tell the cases apart.
    m_page->showValue(tables, !tables.data || tables.data->empty());
    if (!tables.data) {
        return;
    }
    const std::vector<QString> keys = sectionKeys(*tables.data);
    const std::optional<QString> selected = selectedSection(keys, m_state->storedSection());
    refreshChips(keys, selected);
    // With fewer than two sections there is nothing to choose between, so every table is shown. If
    // all tables are in "Hall" there is one key and no filter; with "Hall" and "Terrace" there are
    // two, and only the selected section's tables go to the canvas.
    if (keys.size() < 2) {
        m_canvas->showTables(*tables.data);
        return;
    }
    std::vector<TableRow> shown;
    for (const TableRow& table : *tables.data) {
        if (sectionKeyOf(table) == selected) {
            shown.push_back(table);
        }
    }
    m_canvas->showTables(shown);
}

// Rebuilds the chips when the sections differ from those last built, and otherwise only updates
// which one is checked, so a mere change of a table's status keeps the buttons.
void TablesScreen::refreshChips(const std::vector<QString>& keys, const std::optional<QString>& selected)
{
    if (keys.size() < 2) {
        m_chips->hide();
        // Cleared so that the chips are built afresh when a second section appears again.
        m_chipKeys.clear();
        return;
    }
    if (keys != m_chipKeys) {
        while (QLayoutItem* item = m_chipRow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& key : keys) {
            // The key doubles as the chip's words, except for tables with no section, which get a
            // translated label. The key is therefore also kept as a property, and the selection is
            // compared with that and not with the text.
            auto* chip = new QPushButton(key == noSectionKey() ? l10n()(texts::floorOtherSection) : key, m_chips);
            chip->setObjectName(QStringLiteral("sectionChip"));
            chip->setProperty("role", QStringLiteral("chip"));
            chip->setProperty("sectionKey", key);
            chip->setCheckable(true);
            connect(chip, &QPushButton::clicked, this, [this, key] { m_state->selectSection(key); });
            m_chipRow->addWidget(chip);
        }
        m_chipRow->addStretch();
        m_chipKeys = keys;
    }
    for (int index = 0; index < m_chipRow->count(); ++index) {
        // The trailing stretch is a layout item without a widget, so the cast gives null for it
        // and it is passed over.
        if (auto* chip = qobject_cast<QPushButton*>(m_chipRow->itemAt(index)->widget())) {
            chip->setChecked(chip->property("sectionKey").toString() == selected);
            // The style property mirrors the checked state and is set on every pass, since the
            // selection can move while the buttons stay.
            AppTheme::setStyleProperty(chip, "selected", chip->isChecked());
        }
    }
    m_chips->show();
}

void TablesScreen::tableTapped(const TableRow& table)
{
    if (m_state->arranging() && !m_pickMode) {
        return;
    }
    // A busy table leaves the picker open with a message. Any other ends the screen with its row,
    // which is the answer pickTable waits for.
    if (m_pickMode) {
        if (floorTableIsBusy(table)) {
            showSnackBar(this, l10n()(texts::tablesBusy));
            return;
        }
        leaveWith(table);
        return;
    }
    openActions(table);
}

// Gives a copy, not a reference into the list, so callers can hold it across a wait while the list
// is replaced. Nothing is returned while no list is loaded or when the table is no longer in it.
std::optional<TableRow> TablesScreen::latestRowOf(const QString& tableId) const
{
    const AsyncValue<std::vector<TableRow>>& tables = m_state->tables();
    if (!tables.data) {
        return std::nullopt;
    }
    const auto found = std::find_if(tables.data->begin(), tables.data->end(),
                                    [&tableId](const TableRow& row) { return row.id == tableId; });
    return found != tables.data->end() ? std::optional<TableRow>(*found) : std::nullopt;
}

// Called at the start of every refresh. While no list is loaded the sheet stays as it is, because
// a missing list does not mean that its table is gone.
void TablesScreen::keepSheetCurrent()
{
    if (!m_sheet || !m_state->tables().data) {
        return;
    }
    const std::optional<TableRow> latest = latestRowOf(m_sheet->table().id);
    if (!latest) {
        // The table is gone from the branch: nothing the sheet offers can be done to it.
        if (Modal* modal = Modal::of(m_sheet)) {
            // Answering ends the wait in openActions, which finds no chosen action and stops.
            modal->answer(std::nullopt);
        }
        return;
    }
    // The whole row is compared, so changes to other tables do not touch the sheet.
    if (*latest != m_sheet->table()) {
        m_sheet->showTable(l10n(), *latest, statusText(latest->status));
    }
}

QCoro::Task<void> TablesScreen::openActions(TableRow tapped)
{
    const Guard alive = guard();
    // Another till, or this one's cloud copy, may have changed the table since its tile was drawn.
    TableRow table = latestRowOf(tapped.id).value_or(tapped);
    auto* sheet = new FloorActionSheet(l10n(), table, statusText(table.status));
    // The sheet may be deleted once its modal ends. The QPointer turns null then, where the plain
    // pointer would dangle.
    const QPointer<FloorActionSheet> shown(sheet);
    m_sheet = sheet;
    co_await showModal(this, sheet, Modal::Kind::BottomSheet);
    if (!alive || !shown || !shown->chosen()) {
        co_return;
    }
    const TableAction action = *shown->chosen();
    // The table as the sheet showed it when the entry was tapped, not as it was tapped on the floor.
    table = shown->table();
    // Opening an order is only signalled, for whoever listens to orderAsked. A transfer first has
    // to ask for a second table. The remaining actions need nothing more than the row and go
    // straight to the service.
    if (action == TableAction::openOrder) {
        emit orderAsked(table);
    } else if (action == TableAction::transfer) {
        co_await transfer(table);
    } else {
        co_await runAction(action, table);
    }
}

// Reports the outcome but does not redraw the tiles: that is left to refresh when the state
// signals new rows.
QCoro::Task<void> TablesScreen::runAction(TableAction action, TableRow table)
{
    const Guard alive = guard();
    auto running = m_service.run(action, table);
    const FloorTableOutcome outcome = co_await std::move(running);
    if (alive) {
        showOutcome(outcome);
    }
}

// Done and nothingAdded stay silent. A refusal shows the message it carries, while the other kinds
// have fixed texts in the screen's language.
void TablesScreen::showOutcome(const FloorTableOutcome& outcome)
{
    using Kind = FloorTableOutcome::Kind;
    switch (outcome.kind) {
    case Kind::done:
    case Kind::nothingAdded:
        return;
    case Kind::refused:
        showSnackBar(this, outcome.message);
        return;
    case Kind::liveOrder:
        showSnackBar(this, l10n()(texts::floorLiveOrder));
        return;
    case Kind::orderUnchecked:
        showSnackBar(this, l10n()(texts::floorOrderUnchecked));
        return;
    case Kind::noFreeTable:
        showSnackBar(this, l10n()(texts::floorNoFreeTable));
        return;
    case Kind::failed:
        showError();
        return;
    }
}

QCoro::Task<void> TablesScreen::transfer(TableRow source)
{
    const Guard alive = guard();
    const std::vector<TableRow> candidates =
        FloorTableService::transferCandidates(m_state->tables().data.value_or(std::vector<TableRow>{}), source);
    if (candidates.empty()) {
        showOutcome({.kind = FloorTableOutcome::Kind::noFreeTable});
        co_return;
    }
    DialogFrame* dialog = plainDialog(l10n()(texts::floorTransferTitle), QString());
    QVBoxLayout* list = dialog->column();
    // Shared between the buttons and this coroutine, so the choice can still be read after the
    // dialog and its buttons are gone.
    auto chosen = std::make_shared<std::optional<TableRow>>();
    // Entries go into the dialog's column from position 2 on, so three candidates land at 2, 3 and
    // 4, in the order the service gave them.
    int row = 2;
    for (const TableRow& candidate : candidates) {
        auto* entry = new QPushButton(candidate.label, dialog);
        entry->setObjectName(QStringLiteral("transferTo_") + candidate.id);
        entry->setProperty("role", QStringLiteral("listEntry"));
        connect(entry, &QPushButton::clicked, dialog, [dialog, chosen, candidate] {
            *chosen = candidate;
            Modal::of(dialog)->answer(true);
        });
        list->insertWidget(row++, entry);
    }
    auto asking = showModal(this, dialog, Modal::Kind::Dialog);
    co_await std::move(asking);
    // The choice is tested rather than the modal's answer: a dialog closed without a tap on an
    // entry leaves it empty.
    if (!alive || !*chosen) {
        co_return;
    }
    auto moving = m_service.transfer(source, **chosen);
    const FloorTableOutcome outcome = co_await std::move(moving);
    if (!alive) {
        co_return;
    }
    // Success is reported here, since showOutcome says nothing for done. The message wraps the new
    // table's label between two texts, so that each language can place it within its sentence.
    if (outcome.kind == FloorTableOutcome::Kind::done) {
        showSnackBar(this,
                     l10n()(texts::floorOrderMovedBefore) + (*chosen)->label + l10n()(texts::floorOrderMovedAfter));
        co_return;
    }
    showOutcome(outcome);
}

// Runs addTableSteps and shows an error for a standard exception thrown in any of its steps.
// Awaiting the steps is what brings such an exception into this try block.
QCoro::Task<void> TablesScreen::addTable()
{
    const Guard alive = guard();
    try {
        auto adding = addTableSteps();
        co_await std::move(adding);
    } catch (const std::exception&) {
        if (alive) {
            showError();
        }
    }
}

QCoro::Task<void> TablesScreen::addTableSteps()
{
    const Guard alive = guard();
    const QString permission = QStringLiteral("pos.tables.manage");
    // An actor who holds the permission goes straight to the form. Anyone else needs a manager's
    // approval first, and without it nothing further is asked.
    if (!container().read(currentActorProvider).value().hasPermission(permission)) {
        auto approving = showManagerOverrideModal(this, container(), l10n()(texts::floorApprovalReason), permission,
                                                  l10n()(texts::floorApprovalTitle));
        const auto approval = co_await std::move(approving);
        if (!alive || !approval) {
            co_return;
        }
    }
    const AppLocalizations& text = l10n();
    DialogFrame* dialog = plainDialog(text(texts::floorAddTitle), QString());
    QVBoxLayout* fields = dialog->column();
    auto* label = new QLineEdit(dialog);
    label->setObjectName(QStringLiteral("tableLabelField"));
    label->setPlaceholderText(text(texts::floorAddLabel));
    label->setMaxLength(static_cast<int>(FloorTableService::kMostTextChars));
    auto* section = new QLineEdit(dialog);
    section->setObjectName(QStringLiteral("tableSectionField"));
    section->setPlaceholderText(text(texts::floorAddSection));
    section->setMaxLength(static_cast<int>(FloorTableService::kMostTextChars));
    auto* seats = new QLineEdit(QStringLiteral("4"), dialog);
    seats->setObjectName(QStringLiteral("tableSeatsField"));
    seats->setPlaceholderText(text(texts::floorAddSeats));
    // The validator is what restricts the typed text; the input hint below merely suggests a digit
    // keyboard. With three characters at most, the highest number that can be entered is 999.
    seats->setValidator(new DigitsValidator(seats));
    seats->setMaxLength(3);
    seats->setInputMethodHints(Qt::ImhDigitsOnly);
    fields->insertWidget(2, label);
    fields->insertWidget(3, section);
    fields->insertWidget(4, seats);
    dialog->addAnswerButton(text(texts::cancel), "cancelButton", false);
    dialog->addAnswerButton(text(texts::floorConfirm), "confirmButton", true, ButtonRole::Primary);
    // The fields are children of the dialog and are read after its modal has ended, so they are
    // watched in case they are deleted with it.
    const QPointer<QLineEdit> labelField(label);
    const QPointer<QLineEdit> sectionField(section);
    const QPointer<QLineEdit> seatsField(seats);
    const ModalOptions typing{.focus = label};
    auto asking = showModal(this, dialog, Modal::Kind::Dialog, typing);
    const std::optional<bool> answer = co_await std::move(asking);
    // The answer is an optional, so an empty one and the false of the cancel button both differ
    // from true and end the flow.
    if (!alive || answer != true || !labelField || !sectionField || !seatsField) {
        co_return;
    }
    // Read after the dialog has closed, so that the service gets the rows as they are now and not
    // as they were when the form opened. It is an empty list if none is loaded.
    std::vector<TableRow> shown = m_state->tables().data.value_or(std::vector<TableRow>{});
    auto adding = m_service.addTable(labelField->text(), sectionField->text(), seatsField->text(), std::move(shown));
    const FloorTableOutcome outcome = co_await std::move(adding);
    if (alive) {
        showOutcome(outcome);
    }
}

}  // namespace velbay
