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

QCoro::Task<std::optional<bool>> askAboutUnpaidOrders(Screen* context, std::int64_t count)
{
    const AppLocalizations& text = context->l10n();
    const MessageDialogOptions options{
        .icon = icons::receipt, .colour = AppTheme::amber, .iconName = "unpaidOrdersIcon"};
    QHBoxLayout* buttons = nullptr;
    QFrame* dialog = plainDialog(text(texts::unpaidOrdersTitle),
                                 QString::number(count) + text(texts::unpaidOrdersMessage), buttons, options);
    auto* cancel = new QPushButton(text(texts::cancel), dialog);
    cancel->setObjectName(QStringLiteral("refuseButton"));
    auto* closeAnyway = new QPushButton(text(texts::closeAnyway), dialog);
    closeAnyway->setObjectName(QStringLiteral("confirmButton"));
    closeAnyway->setProperty("role", QStringLiteral("primary"));
    buttons->addWidget(cancel);
    buttons->addWidget(closeAnyway);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(false); });
    QObject::connect(closeAnyway, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(true); });
    co_return co_await showModal(context, dialog, Modal::Kind::Dialog);
}

// The open-tables dialog's three buttons; a tap outside answers none of them.
enum class TablesChoice { cancel, tables, keep };

QCoro::Task<std::optional<TablesChoice>> askAboutBusyTables(Screen* context, std::int64_t count)
{
    const AppLocalizations& text = context->l10n();
    const MessageDialogOptions options{
        .icon = icons::restaurantTable, .colour = AppTheme::indigo, .iconName = "activeTablesIcon"};
    QHBoxLayout* buttons = nullptr;
    QFrame* dialog = plainDialog(text(texts::activeTablesTitle),
                                 QString::number(count) + text(texts::activeTablesMessage), buttons, options);
    auto* cancel = new QPushButton(text(texts::cancel), dialog);
    cancel->setObjectName(QStringLiteral("refuseButton"));
    auto* tables = new QPushButton(text(texts::goToTables), dialog);
    tables->setObjectName(QStringLiteral("goToTablesButton"));
    auto* keep = new QPushButton(text(texts::keepForNextShift), dialog);
    keep->setObjectName(QStringLiteral("confirmButton"));
    keep->setProperty("role", QStringLiteral("primary"));
    for (QPushButton* button : {cancel, tables, keep}) {
        buttons->addWidget(button);
    }
    auto choice = std::make_shared<TablesChoice>(TablesChoice::cancel);
    const auto choose = [dialog, choice](TablesChoice chosen) {
        *choice = chosen;
        Modal::of(dialog)->answer(true);
    };
    QObject::connect(cancel, &QPushButton::clicked, dialog, [choose] { choose(TablesChoice::cancel); });
    QObject::connect(tables, &QPushButton::clicked, dialog, [choose] { choose(TablesChoice::tables); });
    QObject::connect(keep, &QPushButton::clicked, dialog, [choose] { choose(TablesChoice::keep); });
    const std::optional<bool> answered = co_await showModal(context, dialog, Modal::Kind::Dialog);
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
            if (!alive || goOn != true) {
                co_return CloseShiftPromptAnswer::stop;
            }
        }
        auto tablesCounting = checks.countBusyTables(context->lifetime());
        const std::int64_t busyTables = co_await std::move(tablesCounting);
        if (!alive) {
            co_return CloseShiftPromptAnswer::stop;
        }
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
