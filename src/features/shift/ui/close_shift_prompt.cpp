/*
 * Asks the cashier up to two questions before a shift may close and turns the replies into one
 * answer. promptCloseShift() counts the open orders first and the busy tables only once the orders
 * are settled, so the second dialog never appears after a refusal of the first. A count of zero
 * skips its dialog. A failed count, a dismissed dialog or a screen that has gone away all end in
 * `stop`.
 */
#include "features/shift/ui/close_shift_prompt.h"

#include "features/shift/close_shift_checks.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/plain_dialog.h"
#include "shared/widgets/screen.h"
#include "shared/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace velbay {
namespace {

// Gives true for "close anyway", false for the cancel button and nothing when the dialog is
// dismissed, so the caller must treat the last two alike. The count stands directly before the
// translated message.
QCoro::Task<std::optional<bool>> askAboutUnpaidOrders(Screen* context, std::int64_t count)
{
    const AppLocalizations& text = context->l10n();
    const MessageDialogOptions options{
        .icon = icons::receipt, .colour = AppTheme::amber, .iconName = "unpaidOrdersIcon"};
    DialogFrame* dialog =
        plainDialog(text(texts::unpaidOrdersTitle), QString::number(count) + text(texts::unpaidOrdersMessage), options);
    dialog->addAnswerButton(text(texts::cancel), "refuseButton", false);
    dialog->addAnswerButton(text(texts::closeAnyway), "confirmButton", true, ButtonRole::Primary);
    auto asking = showModal(context, dialog, Modal::Kind::Dialog);
    co_return co_await std::move(asking);
}

// The open-tables dialog's three buttons; a tap outside answers none of them.
enum class TablesChoice { cancel, tables, keep };

QCoro::Task<std::optional<TablesChoice>> askAboutBusyTables(Screen* context, std::int64_t count)
{
    const AppLocalizations& text = context->l10n();
    const MessageDialogOptions options{
        .icon = icons::restaurantTable, .colour = AppTheme::indigo, .iconName = "activeTablesIcon"};
    DialogFrame* dialog =
        plainDialog(text(texts::activeTablesTitle), QString::number(count) + text(texts::activeTablesMessage), options);
    QPushButton* cancel = dialog->addButton(text(texts::cancel), "refuseButton");
    QPushButton* tables = dialog->addButton(text(texts::goToTables), "goToTablesButton");
    QPushButton* keep = dialog->addButton(text(texts::keepForNextShift), "confirmButton", ButtonRole::Primary);
    // The choice is shared between this coroutine and the button handlers, so it can still be read
    // once the dialog itself is gone.
    auto choice = std::make_shared<TablesChoice>(TablesChoice::cancel);
    const auto choose = [dialog, choice](TablesChoice chosen) {
        *choice = chosen;
        // The choice is stored before the modal is answered, because the answer is what lets the
        // waiting coroutine go on and read it.
        Modal::of(dialog)->answer(true);
    };
    QObject::connect(cancel, &QPushButton::clicked, dialog, [choose] { choose(TablesChoice::cancel); });
    QObject::connect(tables, &QPushButton::clicked, dialog, [choose] { choose(TablesChoice::tables); });
    QObject::connect(keep, &QPushButton::clicked, dialog, [choose] { choose(TablesChoice::keep); });
    auto asking = showModal(context, dialog, Modal::Kind::Dialog);
    const std::optional<bool> answered = co_await std::move(asking);
    // Without an answer the shared value is still its initial `cancel`, which nobody pressed, so
    // nothing is returned instead.
    if (!answered) {
        co_return std::nullopt;
    }
    co_return *choice;
}

}  // namespace

QCoro::Task<CloseShiftPromptAnswer> promptCloseShift(Screen* context, Container& container)
{
    if (context == nullptr) {
        co_return CloseShiftPromptAnswer::stop;
    }
    const Guard alive = context->guard();
    try {
        CloseShiftChecks& checks = container.read(closeShiftChecksProvider);
        auto counting = checks.countOpenOrders();
        const std::int64_t openOrders = co_await std::move(counting);
        if (!alive) {
            co_return CloseShiftPromptAnswer::stop;
        }
        if (openOrders > 0) {
            const std::optional<bool> goOn = co_await askAboutUnpaidOrders(context, openOrders);
            // Comparing with true stops on both false and an empty answer. `alive` is tested
            // first, since the screen may have closed while the dialog was up.
            if (!alive || goOn != true) {
                co_return CloseShiftPromptAnswer::stop;
            }
        }
        auto tablesCounting = checks.countBusyTables(context->lifetime());
        const std::int64_t busyTables = co_await std::move(tablesCounting);
        if (!alive) {
            co_return CloseShiftPromptAnswer::stop;
        }
        // With 0 orders and 2 busy tables this is the only dialog shown; keeping the tables falls
        // through to `closeShift`.
        if (busyTables > 0) {
            const std::optional<TablesChoice> choice = co_await askAboutBusyTables(context, busyTables);
            if (!alive || !choice || *choice == TablesChoice::cancel) {
                co_return CloseShiftPromptAnswer::stop;
            }
            if (*choice == TablesChoice::tables) {
                co_return CloseShiftPromptAnswer::goToTables;
            }
        }
        co_return CloseShiftPromptAnswer::closeShift;
    } catch (const std::exception&) {
        // The open orders could not be counted: closing blind to them would hide unpaid sales.
        if (alive) {
            showSnackBar(context, context->l10n()(texts::somethingWentWrong));
        }
    }
    co_return CloseShiftPromptAnswer::stop;
}

}  // namespace velbay
