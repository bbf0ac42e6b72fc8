/*
 * Takes a shift from the cash count to its printed report and the sign-out. The phase, the summary
 * reading and the actor decide which of five stacked pages refresh() shows, and the typed amount,
 * card reference and deliveries are kept in the screen. start() reads the summary, done() closes
 * the shift with the count and moves to the report, and finish() prints it and signs out. An actor
 * without a cash drawer gets a page of its own, where doneCashless() closes and signs out with no
 * count. The coroutines that touch the screen after a wait hold a guard and test it first, since
 * the screen may be gone by then.
 */
#include "features/shift/ui/close_shift_screen.h"

#include "core/session/current_actor.h"
#include "core/session/tenant_config_notifier.h"
#include "core/utils/money_entry.h"
#include "features/shift/shift_finish.h"
#include "features/shift/shift_opening.h"
#include "features/shift/ui/close_shift_extras.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/button_text.h"
#include "shared/widgets/centred_page.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/money_numpad_widget.h"
#include "shared/widgets/plain_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velbay {
namespace {

constexpr int kCloseBodyMaxWidth = 560;
constexpr int kCashlessMaxWidth = 480;
constexpr int kActionHeight = 48;

// The layout must stay a QVBoxLayout: the page builders fetch it with layout() and cast it
// statically to that type.
QFrame* card(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty("role", QStringLiteral("card"));
    auto* rows = new QVBoxLayout(frame);
    rows->setContentsMargins(16, 8, 16, 8);
    rows->setSpacing(4);
    return frame;
}

// A label at the start and its value at the end.
QHBoxLayout* keyValue(QLabel* label, QLabel* value)
{
    // The line has no parent yet; its labels get theirs when it joins a card's layout. The stretch
    // between them is an item without a widget, which the clearing loops allow for, as deleting
    // null does nothing.
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    line->addWidget(label);
    line->addStretch();
    line->addWidget(value);
    return line;
}

// The label is created without a parent, so the caller has to place it in a layout that belongs to
// a widget, or nobody will delete it.
QLabel* valueLabel(const QString& text, bool bold, const QColor& colour = AppTheme::titleText)
{
    auto* label = new QLabel(text);
    if (bold) {
        AppTheme::tintStrongText(label, colour);
    } else {
        AppTheme::tintText(label, colour);
    }
    return label;
}

QPushButton* actionButton(QWidget* parent, const QString& name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("role", QStringLiteral("primary"));
    button->setFixedHeight(kActionHeight);
    return button;
}

// Returns a reference, so each colour named here must outlive the call. The switch has no default,
// which lets the compiler warn when a verdict is added without a colour.
const QColor& verdictColour(DrawerVerdict verdict)
{
    switch (verdict) {
    case DrawerVerdict::shortage:
        return AppTheme::danger;
    case DrawerVerdict::surplus:
        return AppTheme::amber;
    case DrawerVerdict::balanced:
        break;
    }
    return AppTheme::success;
}

}  // namespace

CloseShiftScreen::CloseShiftScreen(Container& container, ShiftRow shift, std::unique_ptr<ShiftTips> tips)
    : Screen(container),
      m_shift(std::move(shift)),
      m_tips(tips.release()),
      m_treasuries(container.read(treasuriesProvider).watch()),
      m_custodies(container.read(custodiesProvider).watch()),
      m_topBar(new TopBar(this)),
      m_views(nullptr)
{
    setObjectName(QStringLiteral("CloseShiftScreen"));
    // release() in the initialiser list left the tips without an owner. From here the screen is
    // their QObject parent and deletes them with itself.
    m_tips->setParent(this);
    m_topBar->addLanguageToggle(container.read(localeProvider));

    auto* body = new QWidget;
    m_views = new QStackedLayout(body);
    // All five pages are built before the connections and the first refresh(), because
    // retranslate(), refresh() and showExtras() use their labels and buttons without checking for
    // null.
    m_loadingView = buildMessage(m_loadingText, true);
    m_errorView = buildMessage(m_errorText, false);
    m_countingView = buildCounting();
    m_reportView = buildReport();
    m_cashlessView = buildCashless();
    for (QWidget* view : {m_loadingView, m_errorView, m_countingView, m_reportView, m_cashlessView}) {
        m_views->addWidget(view);
    }
    setBody(m_topBar, centredPage(body, kCloseBodyMaxWidth, {16, 4, 16, 4}));

    // A change of actor can swap the cashless page for the counting one and can show or hide the
    // tips row, so the whole screen is refreshed. A change in the tips only touches the extras
    // rows.
    connect(&container.read(currentActorProvider), &StateHolderBase::changed, this, &CloseShiftScreen::refresh);
    connect(m_tips, &ShiftTips::changed, this, &CloseShiftScreen::showExtras);
    refresh();
}

CloseShiftScreen::~CloseShiftScreen() = default;

// Creates the label and hands it back through the reference, so that retranslate() can set its
// text later. `spinner` also picks the object name, which tells the loading page from the error
// page.
QWidget* CloseShiftScreen::buildMessage(QLabel*& label, bool spinner)
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->addStretch();
    if (spinner) {
        column->addWidget(new SpinnerWidget(40, AppTheme::indigo, view), 0, Qt::AlignHCenter);
    }
    label = new QLabel(view);
    label->setObjectName(spinner ? QStringLiteral("summaryLoading") : QStringLiteral("summaryError"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("role", QStringLiteral("muted"));
    column->addWidget(label);
    column->addStretch();
    return view;
}

// Creates the counting page with empty labels: retranslate() writes the captions and
// showCounting() the amounts, so neither a change of language nor a new amount needs the page
// built again.
QWidget* CloseShiftScreen::buildCounting()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("countingView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_instruction = new QLabel(view);
    m_instruction->setObjectName(QStringLiteral("countInstruction"));
    m_instruction->setWordWrap(true);
    column->addWidget(m_instruction);

    QFrame* movements = card(view, QStringLiteral("movementsCard"));
    m_cashInLabel = new QLabel(movements);
    m_cashInValue = valueLabel({}, false);
    m_cashInValue->setObjectName(QStringLiteral("countingCashIn"));
    m_expensesLabel = new QLabel(movements);
    m_expensesValue = valueLabel({}, false);
    m_expensesValue->setObjectName(QStringLiteral("countingExpenses"));
    auto* movementRows = static_cast<QVBoxLayout*>(movements->layout());
    movementRows->addLayout(keyValue(m_cashInLabel, m_cashInValue));
    movementRows->addLayout(keyValue(m_expensesLabel, m_expensesValue));
    column->addWidget(movements);

    m_extrasCard = card(view, QStringLiteral("extrasCard"));
    auto* extras = static_cast<QVBoxLayout*>(m_extrasCard->layout());
    // The changing rows have a layout of their own inside the card, so showExtras() can empty it
    // completely without taking the button away.
    m_extrasRows = new QVBoxLayout;
    m_extrasRows->setSpacing(6);
    extras->addLayout(m_extrasRows);
    m_extrasButton = new QPushButton(m_extrasCard);
    m_extrasButton->setObjectName(QStringLiteral("extrasButton"));
    m_extrasButton->setIcon(QIcon(icons::bank(20, AppTheme::indigo)));
    extras->addWidget(m_extrasButton);
    column->addWidget(m_extrasCard);

    QFrame* counted = card(view, QStringLiteral("countedCard"));
    m_countedLabel = new QLabel(counted);
    m_countedValue = valueLabel({}, true);
    m_countedValue->setObjectName(QStringLiteral("countedAmount"));
    static_cast<QVBoxLayout*>(counted->layout())->addLayout(keyValue(m_countedLabel, m_countedValue));
    column->addWidget(counted);

    m_numpad = new MoneyNumpad(view);
    column->addWidget(m_numpad, 1);
    m_doneButton = actionButton(view, QStringLiteral("doneButton"));
    column->addWidget(m_doneButton);

    // The amount in m_counted is the only state of the entry. Each key gives a new amount from the
    // old one, and the label is then written from it, so the display matches what done() sends.
    connect(m_numpad, &MoneyNumpad::keyPressed, this, [this](const QString& key) {
        m_counted = MoneyEntry::apply(m_counted, key);
        showCounting();
    });
    connect(m_extrasButton, &QPushButton::clicked, this, [this] { manageExtras(); });
    // The task returned by done() is dropped and the coroutine runs on by itself. That is why it
    // catches its own errors and keeps its own guard and busy flag.
    connect(m_doneButton, &QPushButton::clicked, this, [this] { done(); });
    return view;
}

// The rows of the summary card stay empty until showReport() fills them, while the verdict card is
// built once and afterwards only gets new texts and colours.
QWidget* CloseShiftScreen::buildReport()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("reportView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    QFrame* summary = card(view, QStringLiteral("reportCard"));
    m_reportRows = static_cast<QVBoxLayout*>(summary->layout());
    column->addWidget(summary);

    m_verdictCard = new QFrame(view);
    m_verdictCard->setObjectName(QStringLiteral("verdictCard"));
    auto* verdict = new QVBoxLayout(m_verdictCard);
    verdict->setContentsMargins(16, 12, 16, 12);
    verdict->setSpacing(4);
    m_verdictText = new QLabel(m_verdictCard);
    m_verdictText->setObjectName(QStringLiteral("verdictText"));
    m_verdictAmount = new QLabel(m_verdictCard);
    m_verdictAmount->setObjectName(QStringLiteral("verdictAmount"));
    verdict->addWidget(m_verdictText);
    verdict->addWidget(m_verdictAmount);
    auto* stats = new QHBoxLayout;
    // Writes the new labels into the members passed by reference. The equal stretch of 1 gives the
    // counted and the expected amount half of the width each.
    const auto miniStat = [this, stats](QLabel*& label, QLabel*& value, const QString& name) {
        auto* stat = new QVBoxLayout;
        stat->setSpacing(0);
        label = new QLabel(m_verdictCard);
        label->setProperty("role", QStringLiteral("muted"));
        value = new QLabel(m_verdictCard);
        value->setObjectName(name);
        value->setProperty("strong", true);
        stat->addWidget(label);
        stat->addWidget(value);
        stats->addLayout(stat, 1);
    };
    miniStat(m_reportCountedLabel, m_reportCountedValue, QStringLiteral("verdictCounted"));
    miniStat(m_reportExpectedLabel, m_reportExpectedValue, QStringLiteral("verdictExpected"));
    verdict->addLayout(stats);
    column->addWidget(m_verdictCard);
    column->addStretch();

    m_finishButton = actionButton(view, QStringLiteral("finishButton"));
    column->addWidget(m_finishButton);
    connect(m_finishButton, &QPushButton::clicked, this, [this] { finish(); });
    return view;
}

// centredPage() wraps `inner` in an outer widget. The outer one goes into the stack and carries
// the page's name, while the contents belong to `inner`.
QWidget* CloseShiftScreen::buildCashless()
{
    auto* inner = new QWidget;
    QWidget* view = centredPage(inner, kCashlessMaxWidth);
    view->setObjectName(QStringLiteral("cashlessView"));
    auto* column = new QVBoxLayout(inner);
    column->addStretch();
    auto* icon = new QLabel(inner);
    icon->setObjectName(QStringLiteral("cashlessIcon"));
    icon->setPixmap(icons::clockLock(56, AppTheme::mutedText));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_cashlessNote = new QLabel(inner);
    m_cashlessNote->setObjectName(QStringLiteral("cashlessCloseNote"));
    m_cashlessNote->setAlignment(Qt::AlignCenter);
    m_cashlessNote->setWordWrap(true);
    column->addWidget(m_cashlessNote);
    column->addSpacing(16);
    m_cashlessButton = actionButton(inner, QStringLiteral("cashlessCloseButton"));
    column->addWidget(m_cashlessButton);
    column->addStretch();
    connect(m_cashlessButton, &QPushButton::clicked, this, [this] { doneCashless(); });
    return view;
}

// The task can be dropped because readSummary() handles its own failure. Until it answers, the
// loading page chosen by the constructor's refresh() stays up.
void CloseShiftScreen::start()
{
    readSummary();
}

// In the report phase the shift is already closed, so there is no way back to the count, whatever
// the base class would allow.
bool CloseShiftScreen::canGoBack() const
{
    return m_phase == Phase::counting && Screen::canGoBack();
}

bool CloseShiftScreen::isCashless() const
{
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument, and hides the free function.
    return velbay::isCashless(container().read(currentActorProvider).value());
}

void CloseShiftScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_loadingText->clear();
    m_errorText->setText(text(texts::somethingWentWrong));
    m_instruction->setText(text(texts::countDrawerInstruction));
    m_cashInLabel->setText(text(texts::closeCashIn));
    m_expensesLabel->setText(text(texts::closeExpenses));
    // "&" would underline the next letter as a shortcut.
    m_extrasButton->setText(buttonText(text(texts::extrasTitle)));
    m_countedLabel->setText(text(texts::closeCountedCash));
    m_doneButton->setText(text(texts::closeDone));
    m_finishButton->setText(text(texts::closeFinish));
    m_reportCountedLabel->setText(text(texts::closeCountedCash));
    m_reportExpectedLabel->setText(text(texts::closeExpectedCash));
    m_cashlessNote->setText(text(texts::cashlessCloseNote));
    m_cashlessButton->setText(text(texts::hubCloseShift));
    // Amounts, report rows and the title also depend on the language, and refresh() writes those
    // again for the page in view.
    refresh();
}

// The order of the tests matters. Cashless comes first, because that close needs no summary and
// must work even if reading it failed. Next comes a failed reading, then a present one, where the
// phase picks counting or report. With neither a failure nor a reading, the summary is still on
// its way and the loading page stays.
void CloseShiftScreen::refresh()
{
    const bool cashless = isCashless();
    m_topBar->setTitle(l10n()(!cashless && m_phase == Phase::report ? texts::shiftReportTitle : texts::hubCloseShift));
    m_topBar->setBack(canGoBack(), l10n()(texts::back));
    QWidget* shown = m_loadingView;
    if (cashless) {
        shown = m_cashlessView;
    } else if (m_readFailed) {
        shown = m_errorView;
    } else if (m_reading) {
        shown = m_phase == Phase::counting ? m_countingView : m_reportView;
    }
    // The page is filled before it is brought to the front, so it never appears with amounts from
    // an earlier state.
    if (shown == m_countingView) {
        showCounting();
    } else if (shown == m_reportView) {
        showReport();
    }
    // A stack is as tall as its tallest page; only the page shown should set the height.
    for (QWidget* view : {m_loadingView, m_errorView, m_countingView, m_reportView, m_cashlessView}) {
        const QSizePolicy::Policy policy = view == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        view->setSizePolicy(policy, policy);
    }
    m_views->setCurrentWidget(shown);
}

// Does nothing without a reading, as there are no movements to show. It ends in showExtras(), so
// each key on the numpad also rebuilds the extras and emits extrasChanged().
void CloseShiftScreen::showCounting()
{
    if (!m_reading) {
        return;
    }
    const QString locale = l10n().localeName();
    m_cashInValue->setText(QStringLiteral("+ ") + formatMoney(m_reading->summary.paidInPiastres, locale));
    m_expensesValue->setText(formatMoneyTakenOff(m_reading->summary.expensesPiastres, locale));
    m_countedValue->setText(formatMoney(m_counted, locale));
    showExtras();
}

// Rebuilds the extras rows from the current tips, deliveries and card reference. The signal comes
// last, when rows and values agree. A slot on it must not call setVisaRef(), addDelivery() or an
// effective removeDelivery() unconditionally, since each of them leads back here.
void CloseShiftScreen::showExtras()
{
    const AppLocalizations& text = l10n();
    const QString locale = text.localeName();
    // Deleting a layout does not delete the widgets it arranges, so the labels of each line go
    // first. The line is a layout and its own layout item at once, so `delete item` removes it.
    while (QLayoutItem* item = m_extrasRows->takeAt(0)) {
        if (QLayout* line = item->layout()) {
            while (QLayoutItem* part = line->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        }
        delete item;
    }
    const auto addRow = [this](const QString& label, const QString& value, const QString& name) {
        auto* valueText = valueLabel(value, true);
        valueText->setObjectName(name);
        m_extrasRows->addLayout(keyValue(new QLabel(label, m_extrasCard), valueText));
    };
    // Only an actor with this permission sees the tips. While their value is unknown the row shows
    // zero, whereas finish() hands the missing value on as missing.
    if (container().read(currentActorProvider).value().hasPermission(QStringLiteral("finance.shift.tips.view"))) {
        addRow(text(texts::closeTips), formatMoney(m_tips->value().value_or(0), locale), QStringLiteral("extrasTips"));
    }
    // Deliveries of 5000 and 2500 piastres give one row for 7500. With none the total is 0 and the
    // row is left out.
    if (const Piastres delivered = deliveredTotal(); delivered > 0) {
        addRow(text(texts::extrasDeliveries), formatMoney(delivered, locale), QStringLiteral("extrasDelivered"));
    }
    // Trimming is for display only, so a reference of nothing but spaces gets no row. m_visaRef
    // itself keeps the text as typed.
    if (const QString visaRef = m_visaRef.trimmed(); !visaRef.isEmpty()) {
        addRow(text(texts::closeVisaRef), visaRef, QStringLiteral("extrasVisaRef"));
    }
    emit extrasChanged();
}

void CloseShiftScreen::showReport()
{
    if (!m_reading) {
        return;
    }
    const AppLocalizations& text = l10n();
    const QString locale = text.localeName();
    const auto money = [&locale](Piastres amount) { return formatMoney(amount, locale); };
    const ShiftSummary& summary = m_reading->summary;
    // Expected cash, difference and verdict all come from this one check, so the row, the verdict
    // card and its colour cannot contradict each other.
    const DrawerCheck check = checkDrawer(m_shift.openingCashPiastres, summary, m_counted);

    // This layout holds plain widgets too, namely the dividers and the note, so the item's own
    // widget is deleted as well. For a line of labels that pointer is null and the call does
    // nothing.
    while (QLayoutItem* item = m_reportRows->takeAt(0)) {
        if (QLayout* line = item->layout()) {
            while (QLayoutItem* part = line->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        }
        delete item->widget();
        delete item;
    }
    QWidget* parent = m_reportRows->parentWidget();
    const auto addRow = [this, parent](const QString& label, const QString& value, bool bold = false,
                                       const QColor& colour = AppTheme::titleText) {
        auto* labelText = new QLabel(label, parent);
        // The caption keeps its default look unless the row has a colour of its own; then caption
        // and value are both tinted.
        if (colour != AppTheme::titleText) {
            AppTheme::tintText(labelText, colour);
        }
        m_reportRows->addLayout(keyValue(labelText, valueLabel(value, bold, colour)));
    };
    const auto addDivider = [this, parent] {
        auto* line = new QFrame(parent);
        line->setFrameShape(QFrame::HLine);
        AppTheme::tintText(line, AppTheme::border);
        m_reportRows->addWidget(line);
    };
    const AppLanguage language = text.language();
    addRow(text(texts::closeOrders), QString::number(summary.orderCount));
    addRow(text(texts::closeRevenue), money(summary.revenueBeforeRefundsPiastres()));
    if (summary.refundsPiastres > 0) {
        addRow(text(texts::closeRefunds), formatMoneyTakenOff(summary.refundsPiastres, locale));
    }
    for (const RefundDue& due : summary.refundsDue) {
        // The order number is optional: 12 adds " #12" to the caption, and without one the caption
        // stands alone. Each refund due gets its own row, so amounts for different orders are not
        // merged.
        const QString number = due.orderNumber ? QStringLiteral(" #") + QString::number(*due.orderNumber) : QString();
        addRow(text(texts::closeRefundDue) + number, money(due.amountPiastres), true, AppTheme::danger);
    }
    addDivider();
    for (auto it = summary.cashByMethod.cbegin(); it != summary.cashByMethod.cend(); ++it) {
        addRow(shownMethodName(it.key(), m_reading->methods, language), money(it.value()));
    }
    addRow(text(texts::closeCashTotal), money(summary.cashTotalPiastres()), true);
    addRow(text(texts::openingCash), money(m_shift.openingCashPiastres));
    addRow(text(texts::closeCashIn), QStringLiteral("+ ") + money(summary.paidInPiastres));
    addRow(text(texts::closeExpenses), formatMoneyTakenOff(summary.expensesPiastres, locale));
    addRow(text(texts::closeExpectedCash), money(check.expectedPiastres), true);
    // Divider, rows and note appear together or not at all. The rows are muted to set them apart
    // from the cash figures that lead to the expected drawer amount.
    if (!summary.nonCashByMethod.isEmpty()) {
        addDivider();
        for (auto it = summary.nonCashByMethod.cbegin(); it != summary.nonCashByMethod.cend(); ++it) {
            addRow(shownMethodName(it.key(), m_reading->methods, language), money(it.value()), false,
                   AppTheme::mutedText);
        }
        auto* note = new QLabel(text(texts::closeNonCashNote), parent);
        note->setObjectName(QStringLiteral("nonCashNote"));
        note->setProperty("role", QStringLiteral("muted"));
        m_reportRows->addWidget(note);
    }

    const QColor& colour = verdictColour(check.verdict);
    AppTheme::tintCard(m_verdictCard, colour);
    m_verdictText->setText(text(verdictText(check.verdict)));
    AppTheme::tintStrongText(m_verdictText, colour);
    const Piastres difference = check.differencePiastres;
    // formatMoneyTakenOff() is handed the size of the shortage without its sign: a difference of
    // -500 is passed as 500. A difference of 250 gets a leading plus, and so does 0.
    m_verdictAmount->setText(difference < 0 ? formatMoneyTakenOff(-difference, locale)
                                            : QStringLiteral("+ ") + money(difference));
    AppTheme::tintFigure(m_verdictAmount, colour);
    m_reportCountedValue->setText(money(m_counted));
    m_reportExpectedValue->setText(money(check.expectedPiastres));
}

// Covers the two buttons that close a shift. The finish button is not included; finish() locks it
// with m_finishing.
void CloseShiftScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_doneButton->setEnabled(!busy);
    m_cashlessButton->setEnabled(!busy);
}

void CloseShiftScreen::setVisaRef(const QString& visaRef)
{
    m_visaRef = visaRef;
    showExtras();
}

void CloseShiftScreen::addDelivery(const CloseDelivery& delivery)
{
    m_deliveries.append(delivery);
    showExtras();
}

void CloseShiftScreen::removeDelivery(qsizetype index)
{
    // Indexes outside the list are ignored: with two deliveries 0 and 1 remove an entry, while -1
    // and 2 change nothing and emit no signal. removeAt() itself requires a valid index.
    if (index >= 0 && index < m_deliveries.size()) {
        m_deliveries.removeAt(index);
        showExtras();
    }
}

Piastres CloseShiftScreen::deliveredTotal() const
{
    Piastres total = 0;
    for (const CloseDelivery& delivery : m_deliveries) {
        total += delivery.amountPiastres;
    }
    return total;
}

// Lists treasuries before custodies. A list that is not ready or has no data adds nothing, so the
// result may hold one kind only or be empty.
QList<MoneyTarget> CloseShiftScreen::deliveryTargets() const
{
    QList<MoneyTarget> targets;
    for (const auto* list : {m_treasuries.get(), m_custodies.get()}) {
        const auto& known = list->value();
        if (known.isReady() && known.data) {
            targets.append(*known.data);
        }
    }
    return targets;
}

QCoro::Task<void> CloseShiftScreen::readSummary()
{
    const Guard alive = guard();
    std::optional<ShiftSummaryReading> reading;
    try {
        // The result goes into a local first, because the screen may be destroyed during the wait;
        // members are written only after the guard has been tested.
        reading = co_await container().read(shiftCloserProvider).readSummary(m_shift.id);
    } catch (...) {
        reading.reset();
    }
    if (!alive) {
        co_return;
    }
    m_reading = std::move(reading);
    // Once the read has ended exactly one of the two is set, a reading or the failure. Before that
    // neither is, which refresh() takes as loading.
    m_readFailed = !m_reading;
    refresh();
}

// Closes the shift with the counted amount and the extras. A failure leaves the phase and the
// typed values as they are for another try; success moves on to the report, from which there is no
// return.
QCoro::Task<void> CloseShiftScreen::done()
{
    if (m_busy || m_phase != Phase::counting) {
        co_return;
    }
    const Guard alive = guard();
    // Set before the wait, so that a second press during the close finds m_busy and returns
    // instead of closing the shift twice.
    setBusy(true);
    Container& c = container();
    CloseOutcome outcome;
    try {
        outcome = co_await c.read(shiftCloserProvider).closeCounted(m_shift, m_counted, m_visaRef, m_deliveries);
    } catch (...) {
        // Whatever stopped the close, the shift stays open and the cashier may try again.
        outcome = CloseOutcome::failure(QString());
    }
    if (!alive) {
        co_return;
    }
    switch (outcome.kind) {
    case CloseOutcome::Kind::failed:
        setBusy(false);
        showError();
        co_return;
    // Both kinds mean that the shift is closed on this path, so both go on to the report.
    case CloseOutcome::Kind::closed:
    case CloseOutcome::Kind::cloudBehind:
        break;
    }
    // The phase has to change before refresh(), which derives the page, the title and the back
    // button from it.
    m_phase = Phase::report;
    setBusy(false);
    refresh();
    QStringList notices;
    // These failures do not undo the close, so they are shown over the report. If both occurred,
    // they share one message, a line each.
    if (outcome.deliveriesNotRecorded) {
        notices.append(l10n()(texts::deliveriesNotRecorded));
    }
    if (outcome.visaRefNotSaved) {
        notices.append(l10n()(texts::visaRefNotSaved));
    }
    if (!notices.isEmpty()) {
        showSnackBar(this, notices.join(QLatin1Char('\n')), std::chrono::seconds(8), SnackBarTone::error);
    }
}

// Closes with neither count nor extras and without a report phase: success goes straight to the
// sign-out, and a failure unlocks the button for another try.
QCoro::Task<void> CloseShiftScreen::doneCashless()
{
    if (m_busy) {
        co_return;
    }
    const Guard alive = guard();
    setBusy(true);
    bool closed = false;
    try {
        co_await container().read(shiftCloserProvider).closeCashless(m_shift);
        closed = true;
    } catch (...) {
        closed = false;
    }
    if (!alive) {
        co_return;
    }
    if (!closed) {
        setBusy(false);
        showError();
        co_return;
    }
    logout();
    // logout() emits signedOut(), and whoever handles it may destroy the screen, so the guard is
    // tested again before a member is touched.
    if (alive) {
        setBusy(false);
    }
}

// Repeats printing until the report is out or the cashier signs out without it. m_finishing is
// never reset, because each way out ends with the sign-out or with the screen gone.
QCoro::Task<void> CloseShiftScreen::finish()
{
    if (m_finishing || m_phase != Phase::report) {
        co_return;
    }
    const Guard alive = guard();
    m_finishing = true;
    m_finishButton->setEnabled(false);
    ShiftFinisher& finisher = container().read(shiftFinisherProvider);
    while (true) {
        ShiftFinishOutcome outcome;
        if (m_reading) {
            // The facts are gathered anew on each round, so a reprint uses the tips and the
            // language as they are at that moment.
            const ShiftReportFacts facts{.summary = m_reading->summary,
                                         .openingCashPiastres = m_shift.openingCashPiastres,
                                         .countedPiastres = m_counted,
                                         .openedAtUtcMs = m_shift.openedAtUtcMs,
                                         .tipsPiastres = m_tips->value(),
                                         .visaRef = m_visaRef,
                                         .deliveries = m_deliveries};
            auto finishing = finisher.printAndSignOut(facts, m_reading->methods, l10n().language(), m_shift.id);
            outcome = co_await std::move(finishing);
        }
        if (!alive) {
            co_return;
        }
        // The finisher has already signed out in this case, so only the signal is sent; logout()
        // would sign out a second time.
        if (outcome.kind == ShiftFinishOutcome::Kind::signedOut) {
            emit signedOut();
            co_return;
        }
        const AppLocalizations& text = l10n();
        const MessageDialogOptions options{
            .icon = icons::printerOff, .colour = AppTheme::danger, .iconName = "reportNotPrintedIcon"};
        DialogFrame* dialog =
            plainDialog(text(texts::reportNotPrintedTitle), text(texts::reportNotPrintedMessage), options);
        dialog->addAnswerButton(text(texts::logOutAnyway), "logOutAnywayButton", false);
        QPushButton* reprint =
            dialog->addAnswerButton(text(texts::reprintReport), "reprintButton", true, ButtonRole::Primary);
        reprint->setIcon(QIcon(icons::printer(20, Qt::white)));
        // The dialog cannot be dismissed by a tap outside, so the cashier has to choose. Reprint
        // answers true and starts the loop again; logging out anyway answers false and leaves it.
        const ModalOptions alert{.dismissible = false};
        auto asking = showModal(this, dialog, Modal::Kind::Dialog, alert);
        const std::optional<bool> answer = co_await std::move(asking);
        if (!alive) {
            co_return;
        }
        if (answer != true) {
            logout();
            co_return;
        }
    }
}

// Signs out before the signal, so its receivers already find the session ended. They may also
// delete the screen, so a caller must not use members afterwards without testing its guard.
void CloseShiftScreen::logout()
{
    container().read(shiftFinisherProvider).signOut();
    emit signedOut();
}

QCoro::Task<void> CloseShiftScreen::manageExtras()
{
    // Nothing of the screen is used after this wait, so no guard is needed even if the screen
    // closes while the sheet is open.
    co_await showCloseExtrasSheet(this);
}

}  // namespace velbay
