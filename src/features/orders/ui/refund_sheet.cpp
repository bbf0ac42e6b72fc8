/*
 * Lets the cashier choose pieces, method and restocking in a sheet, and records the refund after a
 * manager's approval. The model holds the state: the controls change it and then call refresh(),
 * which redraws the widgets from it. The constructor starts init(), which loads the model, builds
 * a row per line and replaces the spinner with the content or the error. confirm() asks for
 * approval, marks the model busy and has the refund recorded. Both coroutines stop at their guard
 * once close() has ended the sheet, and showRefundSheet() turns the modal's answer into a bool.
 */
#include "features/orders/ui/refund_sheet.h"

#include "core/session/current_actor.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/orders/order_refund.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/menu_style.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velbay {
namespace {

// Shared by the spinner page, where it is fixed, and the failure page, where it is a minimum so
// that wrapped text can grow past it.
constexpr int kRefundLoadingHeight = 220;
constexpr int kRefundButtonHeight = 52;
constexpr int kRefundSpinnerDiameter = 36;
// Lets the current actor change the refund method; without it the field is disabled. The
// permission below is the one the manager's approval is asked for.
const QString kRefundMethodPermission = QStringLiteral("pos.order.refund.method");
const QString kRefundPermission = QStringLiteral("pos.order.refund");

QWidget* refundDivider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setProperty("role", QStringLiteral("divider"));
    return line;
}

}  // namespace

RefundSheet::RefundSheet(Container& container, OrderRow order)
    : m_container(container),
      m_order(std::move(order)),
      m_open(new Lifetime(this)),
      m_pages(new QStackedWidget),
      m_loading(new QWidget),
      m_failure(new QLabel),
      m_title(new QLabel),
      m_remainingLabel(new QLabel),
      m_remainingValue(new QLabel),
      m_linesColumn(new QVBoxLayout),
      m_restock(new QCheckBox),
      m_restockNote(new QLabel),
      m_methodLabel(new QLabel),
      m_methodField(new QComboBox),
      m_methodNote(new QLabel),
      m_refund(new QPushButton)
{
    setProperty("role", QStringLiteral("refundSheet"));
    setLayoutDirection(container.read(localeProvider).localizations().direction());
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);

    m_loading->setObjectName(QStringLiteral("refundLoading"));
    m_loading->setFixedHeight(kRefundLoadingHeight);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addWidget(new SpinnerWidget(kRefundSpinnerDiameter, AppTheme::indigo), 0, Qt::AlignCenter);
    // The order in which the pages are added matters: refresh() picks them by index, 0 for the
    // spinner, 1 for the failure and 2 for the content.
    m_pages->addWidget(m_loading);

    m_failure->setObjectName(QStringLiteral("refundLoadError"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->setMinimumHeight(kRefundLoadingHeight);
    m_pages->addWidget(m_failure);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    column->addWidget(m_title);
    auto* remainingRow = new QHBoxLayout;
    m_remainingValue->setObjectName(QStringLiteral("refundRemaining"));
    m_remainingValue->setProperty("strong", true);
    remainingRow->addWidget(m_remainingLabel);
    remainingRow->addStretch();
    remainingRow->addWidget(m_remainingValue);
    column->addLayout(remainingRow);
    m_linesColumn->setSpacing(6);
    // Empty until buildLines() fills it. Adding it now keeps the rows between the remaining amount
    // and the restock switch.
    column->addLayout(m_linesColumn);
    m_restock->setObjectName(QStringLiteral("restockSwitch"));
    m_restock->setProperty("role", QStringLiteral("switch"));
    m_restockNote->setProperty("role", QStringLiteral("muted"));
    column->addWidget(m_restock);
    column->addWidget(m_restockNote);
    m_methodLabel->setProperty("role", QStringLiteral("editorLabel"));
    m_methodField->setObjectName(QStringLiteral("refundMethodField"));
    AppTheme::styleDropDown(m_methodField);
    m_methodNote->setObjectName(QStringLiteral("refundMethodNote"));
    m_methodNote->setProperty("role", QStringLiteral("muted"));
    column->addWidget(m_methodLabel);
    column->addWidget(m_methodField);
    column->addWidget(m_methodNote);
    m_refund->setObjectName(QStringLiteral("refundButton"));
    m_refund->setProperty("role", QStringLiteral("danger"));
    m_refund->setFixedHeight(kRefundButtonHeight);
    column->addWidget(m_refund);
    m_pages->addWidget(content);

    // toggled is also emitted when code changes the box, which is why refresh() blocks its signals
    // while setting it.
    connect(m_restock, &QCheckBox::toggled, this, [this](bool on) {
        m_model.setRestock(on);
        refresh();
    });
    // activated is emitted for a user's choice and not when refresh() selects an entry. The id is
    // read from the item before refresh() clears the list.
    connect(m_methodField, &QComboBox::activated, this, [this](int index) {
        m_model.setMethod(m_methodField->itemData(index).toString());
        refresh();
    });
    connect(m_refund, &QPushButton::clicked, this, [this] { confirm(); });
    // A change of actor can enable or disable the method field, and a change of payment methods
    // alters its entries and their labels, so both redraw the sheet.
    connect(&container.read(currentActorProvider), &StateHolderBase::changed, this, &RefundSheet::refresh);
    connect(&container.read(paymentMethodsProvider), &StateHolderBase::changed, this, &RefundSheet::refresh);
    // Comes last because both calls need the widgets built above. refresh() puts up the spinner
    // page first; init() then starts at once, as QCoro tasks do, and goes on although the returned
    // task is dropped.
    refresh();
    init();
}

// Turns the guards of init() and confirm() false, so they return at their next check. It does not
// stop a load or a recording that has already started.
void RefundSheet::close()
{
    m_open->end();
}

QCoro::Task<void> RefundSheet::init()
{
    const Guard alive(m_open);
    Container& c = m_container;
    // Read once for the load, so the line names keep the language the sheet was opened in.
    const bool isAr = c.read(localeProvider).localizations().isArabic();
    // Empty means that the load failed. A default model could not tell that apart, since it is
    // also what the sheet holds while loading.
    std::optional<RefundSheetModel> loaded;
    try {
        auto loading = c.read(orderRefundProvider).load(m_order, isAr);
        loaded = co_await std::move(loading);
    } catch (...) {
        loaded.reset();
    }
    // Checked before any member is touched, because the sheet may have been closed, or be gone, by
    // now.
    if (!alive) {
        co_return;
    }
    if (!loaded) {
        // Nothing resets this, so the failure page stays until the sheet is closed; opening it
        // again makes a new sheet and a new load.
        m_loadFailed = true;
    } else {
        // The rows must exist before refresh() runs: it looks up a row for each line of the model,
        // and at() throws when one is missing.
        m_model = std::move(*loaded);
        buildLines();
    }
    refresh();
}

// Makes the row widgets without their texts, which refresh() fills in. Call it once, after the
// model is set: it appends to m_lineRows and clears nothing, and a row's position there must match
// its line's index in the model.
void RefundSheet::buildLines()
{
    for (qsizetype index = 0; index < m_model.lines().size(); ++index) {
        // Dividers go between rows: three lines get two of them, and a single line gets none.
        if (index > 0) {
            m_linesColumn->addWidget(refundDivider());
        }
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("refundLine"));
        auto* across = new QHBoxLayout(row);
        across->setContentsMargins(0, 4, 0, 4);
        auto* words = new QVBoxLayout;
        // Plain pointers for refresh() to reach the widgets by; the widgets themselves belong to
        // `row` through its layouts.
        LineRow parts{.name = new QLabel,
                      .detail = new QLabel,
                      .minus = new QPushButton(QStringLiteral("−")),
                      .refundQty = new QLabel,
                      .plus = new QPushButton(QStringLiteral("+"))};
        parts.name->setObjectName(QStringLiteral("refundLineName"));
        parts.detail->setObjectName(QStringLiteral("refundLineDetail"));
        parts.detail->setProperty("role", QStringLiteral("muted"));
        parts.minus->setObjectName(QStringLiteral("refundMinus"));
        parts.plus->setObjectName(QStringLiteral("refundPlus"));
        parts.refundQty->setObjectName(QStringLiteral("refundQty"));
        parts.refundQty->setProperty("strong", true);
        parts.refundQty->setAlignment(Qt::AlignCenter);
        parts.refundQty->setMinimumWidth(32);
        words->addWidget(parts.name);
        words->addWidget(parts.detail);
        across->addLayout(words, 1);
        across->addWidget(parts.minus);
        across->addWidget(parts.refundQty);
        across->addWidget(parts.plus);
        // The index is captured by value and stays right because the lines are neither reordered
        // nor replaced once loaded.
        connect(parts.minus, &QPushButton::clicked, this, [this, index] { changeRefundQty(index, -1); });
        connect(parts.plus, &QPushButton::clicked, this, [this, index] { changeRefundQty(index, 1); });
        m_lineRows.push_back(parts);
        m_linesColumn->addWidget(row);
    }
}

// The model keeps the result between 0 and the line's pieces, so a step past either end changes
// nothing. `line` must be a valid index.
void RefundSheet::changeRefundQty(qsizetype line, std::int64_t step)
{
    m_model.setRefundQty(line, m_model.lines().at(line).refundQty + step);
    refresh();
}

// Redraws the sheet from the model, the language, the actor and the payment methods. It can be
// called in any state, also before the model is loaded, when there are no lines to go through.
void RefundSheet::refresh()
{
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    const QString language = languageTag(text.language());
    m_failure->setText(text(texts::somethingWentWrong));
    // A failed load is tested first, since the model then still says that it is not loaded and
    // would leave the spinner up.
    m_pages->setCurrentIndex(m_loadFailed ? 1 : m_model.isLoaded() ? 2 : 0);
    m_title->setText(text(texts::refundOrderTitle));
    m_remainingLabel->setText(text(texts::refundRemaining));
    m_remainingValue->setText(formatMoney(m_model.remaining(), language));
    for (qsizetype index = 0; index < m_model.lines().size(); ++index) {
        const RefundSheetLine& line = m_model.lines().at(index);
        const LineRow& row = m_lineRows.at(static_cast<std::size_t>(index));
        row.name->setText(line.name);
        row.detail->setText(formatMoney(line.lineTotal, language) + QStringLiteral(" · ×") + QString::number(line.qty));
        row.refundQty->setText(QString::number(line.refundQty));
        // For a line of 2 pieces: at 0 chosen only plus is enabled, at 1 both are, at 2 only
        // minus.
        row.minus->setEnabled(line.refundQty >= 1);
        row.plus->setEnabled(line.refundQty < line.qty);
    }
    m_restock->setText(text(texts::refundReturnToStock));
    {
        // Without the blocker setChecked() could emit toggled, whose handler would call refresh()
        // again from inside this one.
        const QSignalBlocker quiet(m_restock);
        m_restock->setChecked(m_model.restock());
    }
    m_restockNote->setText(text(texts::refundReturnToStockNote));

    m_methodLabel->setText(text(texts::refundMethod));
    // When the methods are not available the list is empty, and the choices come down to "cash"
    // and the model's own method. With "card" in the model they are "cash" and "card", and index 1
    // is selected below.
    const QList<PaymentMethod> methods = currentPaymentMethods(m_container).value_or(QList<PaymentMethod>{});
    const QStringList choices = RefundSheetModel::methodChoices(methods, m_model.method());
    {
        // clear() and addItem() move the current index as the list is rebuilt; the blocker keeps
        // these passing changes from being signalled.
        const QSignalBlocker quiet(m_methodField);
        m_methodField->clear();
        for (const QString& id : choices) {
            m_methodField->addItem(RefundSheetModel::labelFor(id, methods, text.isArabic()), id);
        }
        // methodChoices() was given the model's method, so it is among the choices and indexOf()
        // finds it; a result of -1 would leave the field blank.
        m_methodField->setCurrentIndex(m_model.method() ? static_cast<int>(choices.indexOf(*m_model.method())) : 0);
    }
    // An actor without the permission still sees the method, but can't change it, and the note
    // tells why.
    const bool mayChoose = m_container.read(currentActorProvider).value().hasPermission(kRefundMethodPermission);
    m_methodField->setEnabled(mayChoose);
    m_methodNote->setText(text(texts::refundToOriginalMethod));
    m_methodNote->setVisible(!mayChoose);

    m_refund->setText(m_model.isBusy() ? QStringLiteral("…")
                                       : text(texts::refundAction).arg(formatMoney(m_model.amount(), language)));
    m_refund->setEnabled(m_model.canRefund());
    // The texts and the note's visibility may have changed the size the sheet needs, so the layout
    // around it is told to ask again.
    updateGeometry();
}

QCoro::Task<void> RefundSheet::confirm()
{
    // The button is disabled in this case too, but confirm() is public and can be called without
    // it.
    if (!m_model.canRefund()) {
        co_return;
    }
    const Guard alive(m_open);
    Container& c = m_container;
    const AppLocalizations& asked = c.read(localeProvider).localizations();
    std::optional<ManagerOverrideResult> approval;
    try {
        auto approving = showManagerOverrideModal(this, c, asked(texts::refundReasonHint), kRefundPermission,
                                                  asked(texts::refundOrderTitle));
        approval = co_await std::move(approving);
    } catch (...) {
        // An approval dialog that fails is treated like one that was cancelled: the sheet stays
        // open with the choices as they were.
        approval.reset();
    }
    if (!alive || !approval) {
        co_return;
    }
    // Set before the recording starts: canRefund() is false while busy, so a second press can't
    // record the refund twice.
    m_model.setBusy(true);
    refresh();
    // The refund lives with the container, so it finishes when the sheet is dismissed meanwhile.
    auto recording =
        c.read(orderRefundProvider)
            .record(m_model, m_order.id, *approval, currentPaymentMethods(c).value_or(QList<PaymentMethod>{}));
    const RefundOutcome outcome = co_await std::move(recording);
    // When the sheet was dismissed during the recording its outcome is shown nowhere here, and the
    // sheet is not touched.
    if (!alive) {
        co_return;
    }
    // The model stays busy on success, so the button can't be used again before the sheet is gone.
    // Answering also calls close() through onAnswer, so nothing of the sheet is used after it.
    if (outcome.kind == RefundOutcome::Kind::recorded) {
        if (Modal* modal = Modal::of(this)) {
            modal->answer(true);
        }
        co_return;
    }
    // The refund was not recorded: the button works again and the chosen pieces are kept for
    // another try.
    m_model.setBusy(false);
    refresh();
    // Read again, as the language may have changed since the approval was asked for. A missing
    // open shift has its own message because the cashier can put that right.
    const AppLocalizations& shownIn = c.read(localeProvider).localizations();
    showSnackBar(this, shownIn(outcome.kind == RefundOutcome::Kind::noOpenShift ? texts::refundOpenShiftFirst
                                                                                : texts::somethingWentWrong));
}

QCoro::Task<bool> showRefundSheet(QWidget* anchor, Container& container, OrderRow order)
{
    auto* sheet = new RefundSheet(container, std::move(order));
    // Runs for whatever answer the modal gives, also for none, so the sheet's pending coroutines
    // are ended however it closes.
    const ModalOptions closing{.onAnswer = [sheet](std::optional<bool>) { sheet->close(); }};
    auto showing = showModal(anchor, sheet, Modal::Kind::BottomSheet, closing);
    const std::optional<bool> answer = co_await std::move(showing);
    // Compares an optional with true: an empty answer, from a sheet dismissed without one, gives
    // false just as a false answer does.
    co_return answer == true;
}

}  // namespace velbay
