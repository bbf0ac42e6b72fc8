/*
 * Runs the sheet in which a cashier records an expense or a cash in, and answers whether one was
 * recorded. The form m_form holds the choices: each picker, field or keypad signal changes it, and
 * refresh() then pushes the form back into the widgets. Record goes through confirm(), which turns
 * the form into a plan, awaits the repositories and answers the modal on success. addItem() and
 * confirm() outlive their suspensions, so each takes a Guard on m_open beforehand and tests it
 * before touching the sheet again; close() ends that lifetime when the modal is answered.
 */
#include "features/finance/ui/cash_movement_sheet.h"

#include "core/repositories/cash_movements_repository.h"
#include "core/session/current_actor.h"
#include "core/session/pos_session_notifier.h"
#include "core/utils/money_entry.h"
#include "features/finance/finance_repository.h"
#include "features/finance/ui/add_expense_item_dialog.h"
#include "features/finance/ui/cash_movement_pickers.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/money_numpad_widget.h"
#include "shared/widgets/snack_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velbay {
namespace {

// Caps the column inside each band, not the band itself, so head, choices and foot keep the same
// width on a wide window.
constexpr int kSheetMaxWidth = 520;
constexpr int kNumpadHeight = 230;
constexpr int kRecordHeight = 56;

}  // namespace

// Most widgets start without a parent and get one below, from a layout, from centred() or from the
// two loops. A widget added here needs one of those too, or it stays outside the sheet and is not
// deleted with it.
CashMovementSheet::CashMovementSheet(Container& container, CashMovementKind kind, QString shiftId)
    : m_container(container),
      m_shiftId(std::move(shiftId)),
      m_open(new Lifetime(this)),
      m_scroll(new QScrollArea(this)),
      m_column(new QWidget),
      m_title(new QLabel),
      m_amountLabel(new QLabel),
      m_amountValue(new QLabel),
      m_custom(new QCheckBox),
      m_customExplanation(new QLabel),
      m_customName(new QLineEdit),
      m_categories(new ExpenseCategoryGrid(container)),
      m_items(new ExpenseItemList(container)),
      m_stockItem(new StockItemPicker(container)),
      m_quantity(new QuantityStepper(1)),
      m_topUpSource(new TopUpSourcePicker(container)),
      m_note(new QLineEdit),
      m_numpad(new MoneyNumpad),
      m_record(new QPushButton)
{
    // The kind has to be in the form before the first refresh() below, which decides from it which
    // parts are visible.
    m_form.kind = kind;
    setProperty("role", QStringLiteral("cashMovementSheet"));
    setLayoutDirection(container.read(localeProvider).localizations().direction());
    // The title and the amount stay above, the keypad and Record below, in view on the smallest screen
    // while the cashier types; only the choices between them scroll.
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Wraps a column in a band that takes the full width and carries the margins. The band becomes
    // the column's parent, so whoever takes the band owns both.
    const auto centred = [](QWidget* column, QMargins margins) {
        auto* band = new QWidget;
        auto* centre = new QHBoxLayout(band);
        centre->setContentsMargins(margins);
        column->setParent(band);
        column->setMaximumWidth(kSheetMaxWidth);
        centre->addWidget(column);
        return band;
    };
    auto* head = new QWidget;
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->setSpacing(12);
    outer->addWidget(centred(head, {16, 16, 16, 8}));

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setProperty("role", QStringLiteral("plain"));
    // The scroll area holds the band, not m_column, so m_scroll->widget() in sizeHint() includes
    // the margins.
    m_scroll->setWidget(centred(m_column, {16, 4, 16, 4}));
    // The only stretch in the outer layout: spare height goes to the choices, and head and foot
    // keep theirs.
    outer->addWidget(m_scroll, 1);

    auto* foot = new QWidget;
    auto* footColumn = new QVBoxLayout(foot);
    footColumn->setContentsMargins(0, 0, 0, 0);
    footColumn->setSpacing(12);
    outer->addWidget(centred(foot, {16, 8, 16, 16}));

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    headColumn->addWidget(m_title);

    auto* card = new QFrame(head);
    card->setObjectName(QStringLiteral("amountCard"));
    card->setProperty("role", QStringLiteral("card"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    m_amountLabel->setObjectName(QStringLiteral("amountLabel"));
    m_amountValue->setObjectName(QStringLiteral("movementAmount"));
    cardRow->addWidget(m_amountLabel);
    cardRow->addStretch();
    cardRow->addWidget(m_amountValue);
    headColumn->addWidget(card);

    m_custom->setObjectName(QStringLiteral("customExpenseBox"));
    m_customExplanation->setObjectName(QStringLiteral("customExpenseExplanation"));
    m_customExplanation->setProperty("role", QStringLiteral("muted"));
    m_customName->setObjectName(QStringLiteral("customNameField"));
    m_note->setObjectName(QStringLiteral("noteField"));
    m_numpad->setFixedHeight(kNumpadHeight);
    m_record->setObjectName(QStringLiteral("recordButton"));
    m_record->setProperty("role", QStringLiteral("primary"));
    m_record->setFixedHeight(kRecordHeight);
    // The order of this list is the order on screen. All parts are built once; refresh() only
    // shows and hides them.
    for (QWidget* part : std::initializer_list<QWidget*>{m_custom, m_customExplanation, m_customName, m_categories,
                                                         m_items, m_stockItem, m_quantity, m_topUpSource, m_note}) {
        part->setParent(m_column);
        column->addWidget(part);
    }
    // Takes up the spare height, so that the few visible parts stay at the top instead of
    // spreading out.
    column->addStretch();
    for (QWidget* part : std::initializer_list<QWidget*>{m_numpad, m_record}) {
        part->setParent(foot);
        footColumn->addWidget(part);
    }

    connect(m_numpad, &MoneyNumpad::keyPressed, this, [this](const QString& key) {
        m_form.amount = MoneyEntry::apply(m_form.amount, key);
        refresh();
    });
    connect(m_custom, &QCheckBox::toggled, this, [this](bool on) {
        m_form.setCustomExpense(on);
        refresh();
    });
    connect(m_customName, &QLineEdit::textChanged, this, [this](const QString& name) {
        m_form.customName = name;
        refresh();
    });
    // No redraw here, because refresh() writes the note into no widget.
    connect(m_note, &QLineEdit::textChanged, this, [this](const QString& note) { m_form.note = note; });
    connect(m_categories, &ExpenseCategoryGrid::categoryChosen, this, [this](const ExpenseCategory& category) {
        m_form.chooseCategory(category);
        refresh();
    });
    connect(m_items, &ExpenseItemList::itemChosen, this, [this](const std::optional<ExpenseItem>& item) {
        m_form.chooseItem(item);
        refresh();
    });
    // Stored after the list's redraw, never inside it, so the count cannot start another redraw from there.
    connect(
        m_items, &ExpenseItemList::itemsCounted, this,
        [this, alive = Guard(m_open)](int count) {
            // Comparing the counts is what ends the loop of redraw, count and redraw. With 2
            // stored and 3 reported, 3 is stored and the sheet redrawn; when the list then reports
            // 3 again, nothing happens. The guard covers a queued count that arrives after
            // close().
            if (alive && count != m_form.listedItemCount) {
                m_form.listedItemCount = count;
                refresh();
            }
        },
        Qt::QueuedConnection);
    connect(m_items, &ExpenseItemList::addAsked, this, [this] { addItem(); });
    connect(m_stockItem, &StockItemPicker::itemChosen, this, [this](const QString& id) {
        m_form.productId = id;
        refresh();
    });
    connect(m_quantity, &QuantityStepper::valueChanged, this, [this](double quantity) {
        m_form.purchaseQuantity = quantity;
        refresh();
    });
    connect(m_topUpSource, &TopUpSourcePicker::sourceChosen, this,
            [this](const std::optional<QString>& id, const std::optional<QString>& name) {
                m_form.chooseTopUpSource(id, name);
                refresh();
            });
    connect(m_record, &QPushButton::clicked, this, [this] { confirm(); });
    // Permissions are tested again whenever the actor changes, as at every redraw.
    connect(&container.read(currentActorProvider), &StateHolderBase::changed, this, &CashMovementSheet::refresh);

    // Only an expense shows the category grid, so a cash in does not ask for the categories.
    if (kind == CashMovementKind::expense) {
        container.read(expenseCategoriesProvider).reload();
    }
    refresh();
}

// From here on every Guard taken on m_open tests false, so a suspended addItem() or confirm()
// returns without using the sheet, and a queued item count is dropped.
void CashMovementSheet::close()
{
    m_open->end();
}

QSize CashMovementSheet::sizeHint() const
{
    // Everything when there is room for it; the modal caps the height and the middle then scrolls.
    QSize whole = m_scroll->widget()->sizeHint();
    for (int i = 0; i < layout()->count(); ++i) {
        QWidget* band = layout()->itemAt(i)->widget();
        // The scroll area is left out because its content already started the sum at full height.
        if (band && band != m_scroll) {
            // Widths compete and heights add up. Content of 400 by 300 with one band of 450 by 90
            // makes 450 by 390, returned below as 474 by 398.
            whole = {std::max(whole.width(), band->sizeHint().width()), whole.height() + band->sizeHint().height()};
        }
    }
    return {whole.width() + 24, whole.height() + 8};
}

// Copies the form, the actor's permissions and the texts into the widgets, and may run any number
// of times. Whoever changes m_form or m_busy calls it afterwards, since the widgets do not follow
// the form by themselves.
void CashMovementSheet::refresh()
{
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    const BranchUser actor = m_container.read(currentActorProvider).value();
    const bool expense = m_form.kind == CashMovementKind::expense;

    m_title->setText(text(expense ? texts::expenseTitle : texts::cashInTitle));
    m_amountLabel->setText(expense ? text(texts::movementAmount) + QStringLiteral(" (") + text(texts::currencyShort) +
                                         QStringLiteral(")")
                                   : text(texts::movementAmount));
    m_amountValue->setText(formatMoney(m_form.amount, languageTag(text.language())));
    m_custom->setText(text(texts::customExpense));
    m_customExplanation->setText(text(texts::customExpenseExplanation));
    m_customName->setPlaceholderText(text(texts::customExpenseName));
    m_quantity->setLabel(text(texts::purchaseQuantity));
    m_note->setPlaceholderText(text(texts::movementNote));
    m_record->setText(text(texts::recordMovement));

    m_custom->setVisible(expense);
    m_customExplanation->setVisible(expense);
    {
        // Without the blocker a changed check mark would emit toggled, whose handler calls
        // setCustomExpense() and starts a second refresh() inside this one.
        const QSignalBlocker quiet(m_custom);
        m_custom->setChecked(m_form.customExpense);
    }
    m_customName->setVisible(expense && m_form.customExpense);
    const bool picking = expense && !m_form.customExpense;
    m_categories->setVisible(picking);
    if (picking) {
        m_categories->setInputs(m_form.categoryId, actor.hasPermission(finance_permission::purchasesCreate));
    }
    // Includes the test that a category is chosen, so the dereferences below are valid. It needs
    // purchaseMode off while buying needs it on, so the item list and the stock picker are never
    // shown together.
    const bool listing = picking && m_form.categoryId && !m_form.purchaseMode;
    m_items->setVisible(listing);
    if (listing) {
        m_items->setInputs(*m_form.categoryId, m_form.itemId, m_form.addedItemsOf(*m_form.categoryId));
    }
    const bool buying = expense && m_form.purchaseMode;
    m_stockItem->setVisible(buying);
    m_quantity->setVisible(buying);
    if (buying) {
        m_stockItem->setChosen(m_form.productId);
        m_quantity->setValue(m_form.purchaseQuantity);
    }
    const bool fromTreasury = !expense && actor.hasPermission(finance_permission::treasuryWithdraw);
    m_topUpSource->setVisible(fromTreasury);
    m_topUpSource->setChosen(m_form.topUpSourceId);
    // While a recording is under way the button stays off even if the form is complete.
    m_record->setEnabled(!m_busy && m_form.canRecord());
    // Parts come and go with the choices and the lists as they load: the sheet asks for the height they
    // need, up to the modal's limit.
    updateGeometry();
}

// Opens the dialog for the chosen category and hands the created item to the form. A dialog that
// throws is treated like one that returned no item: the form stays as it was.
QCoro::Task<void> CashMovementSheet::addItem()
{
    if (!m_form.categoryId) {
        co_return;
    }
    const Guard alive(m_open);
    // Copied because the form's category may change while the dialog is open.
    const QString categoryId = *m_form.categoryId;
    std::optional<ExpenseItem> created;
    try {
        created = co_await showAddExpenseItemDialog(this, m_container, categoryId);
    } catch (...) {
        created.reset();
    }
    // The guard comes first: m_form may be used only if the sheet is still open.
    if (!alive || !created) {
        co_return;
    }
    m_form.itemCreated(*created);
    refresh();
}

// Plans, records and reports. No plan means a silent return, and a missing permission a message;
// in both cases nothing has been recorded and m_busy was never set.
QCoro::Task<void> CashMovementSheet::confirm()
{
    if (m_busy) {
        co_return;
    }
    Container& c = m_container;
    // Read once, so that the plan and the recording work with the same session.
    const PosSession session = c.read(posSessionProvider).value();
    std::optional<CashMovementPlan> plan =
        planCashMovement(m_form, c.read(currentActorProvider).value(), session, m_shiftId);
    if (!plan) {
        co_return;
    }
    if (plan->missingPermission) {
        showSnackBar(this, c.read(localeProvider).localizations()(texts::noPermissionContactManager));
        refresh();
        co_return;
    }
    const Guard alive(m_open);
    // Set before the first suspension, so a second click during the recording returns at the top
    // of confirm() and cannot record the movement twice.
    m_busy = true;
    refresh();
    // The outcome is kept in locals of the coroutine, so the catch blocks touch no member before
    // the guard has been tested.
    std::optional<QString> financeStatus;
    QString financeMessage;
    bool failed = false;
    try {
        // Everything it needs is handed over, so it finishes when the sheet is dismissed meanwhile.
        co_await recordCashMovement(c.read(financeRepositoryProvider), c.read(cashMovementsRepositoryProvider),
                                    std::move(*plan), session, m_shiftId);
    } catch (const FinanceException& error) {
        financeStatus = error.status();
        financeMessage = error.message();
    } catch (...) {
        failed = true;
    }
    // The recording has ended by now, but with the sheet closed there is nobody to tell, and the
    // members below must not be touched.
    if (!alive) {
        co_return;
    }
    // Cleared before the refresh() further down, which turns Record on again for another try after
    // a failure. The form keeps its entries.
    m_busy = false;
    if (!financeStatus && !failed) {
        if (Modal* modal = Modal::of(this)) {
            // This true is what showCashMovementSheet() waits for; answering also runs its
            // onAnswer, which calls close().
            modal->answer(true);
        }
        co_return;
    }
    refresh();
    // Read again after the wait, since the language may have changed meanwhile.
    const AppLocalizations& shownIn = c.read(localeProvider).localizations();
    if (failed) {
        showSnackBar(this, shownIn(texts::somethingWentWrong));
    } else if (financeStatus == QLatin1String("offline")) {
        showSnackBar(this, shownIn(texts::actionNeedsInternet));
    } else {
        showSnackBar(this, financeMessage);
    }
}

QCoro::Task<bool> showCashMovementSheet(QWidget* anchor, Container& container, CashMovementKind kind, QString shiftId)
{
    auto* sheet = new CashMovementSheet(container, kind, std::move(shiftId));
    // Runs for any answer, also an empty one, so the sheet's lifetime ends however the modal is
    // left.
    const ModalOptions closing{.onAnswer = [sheet](std::optional<bool>) { sheet->close(); }};
    auto showing = showModal(anchor, sheet, Modal::Kind::BottomSheet, closing);
    const std::optional<bool> answer = co_await std::move(showing);
    // An empty optional compares unequal to true, so a dismissed sheet gives false, just as an
    // answer of false does.
    co_return answer == true;
}

}  // namespace velbay
