#include "features/finance/ui/add_expense_item_dialog.h"

#include "core/session/current_actor.h"
#include "core/session/pos_session_notifier.h"
#include "features/finance/cash_movement_form.h"
#include "features/finance/finance_repository.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/spinner_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

constexpr int kDialogWidth = 360;

}  // namespace

ExpenseItemStatus expenseItemStatus(bool checking, bool exists, std::optional<bool> canCreate,
                                    const std::optional<QString>& error)
{
    if (checking) {
        return ExpenseItemStatus::checking;
    }
    if (exists) {
        return ExpenseItemStatus::exists;
    }
    if (error) {
        return ExpenseItemStatus::failed;
    }
    if (canCreate == false) {
        return ExpenseItemStatus::noPermission;
    }
    if (canCreate == true) {
        return ExpenseItemStatus::permitted;
    }
    return ExpenseItemStatus::none;
}

AddExpenseItemDialog::AddExpenseItemDialog(Container& container, QString categoryId,
                                           std::shared_ptr<std::optional<ExpenseItem>> result)
    : DialogFrame({.width = kDialogWidth, .fixedWidth = true}),
      m_container(container),
      m_categoryId(std::move(categoryId)),
      m_result(std::move(result)),
      m_open(new Lifetime(this)),
      m_name(new QLineEdit(this)),
      m_code(new QLineEdit(this)),
      m_statusSpinner(new SpinnerWidget(16, AppTheme::mutedText, this)),
      m_statusIcon(new QLabel(this)),
      m_statusText(new QLabel(this)),
      m_cancel(new QPushButton(this)),
      m_save(new QPushButton(this)),
      m_saveSpinner(new SpinnerWidget(18, Qt::white, m_save))
{
    const AppLocalizations& text = container.read(localeProvider).localizations();
    setLayoutDirection(text.direction());
    setTitle(text(texts::addExpenseItemTitle));
    QVBoxLayout* column = this->column();
    m_name->setObjectName(QStringLiteral("itemNameField"));
    m_name->setPlaceholderText(text(texts::expenseItemName));
    m_code->setObjectName(QStringLiteral("itemCodeField"));
    m_code->setPlaceholderText(text(texts::expenseItemCode));
    column->addWidget(m_name);
    column->addWidget(m_code);

    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setWordWrap(true);
    status->addWidget(m_statusSpinner);
    status->addWidget(m_statusIcon);
    status->addWidget(m_statusText, 1);
    column->addLayout(status);

    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setText(text(texts::cancel));
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setProperty("role", QStringLiteral("primary"));
    m_save->setText(text(texts::saveAction));
    m_save->setMinimumWidth(96);
    auto* saveLayout = new QHBoxLayout(m_save);
    saveLayout->setAlignment(Qt::AlignCenter);
    saveLayout->addWidget(m_saveSpinner);
    buttonRow()->addWidget(m_cancel);
    buttonRow()->addWidget(m_save);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& typed) { nameChanged(typed); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (Modal* modal = Modal::of(this)) {
            modal->answer(false);
        }
    });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    m_name->setFocus();
    refresh();
}

void AddExpenseItemDialog::close()
{
    m_open->end();
}

bool AddExpenseItemDialog::canSave() const
{
    return !m_name->text().trimmed().isEmpty() && !m_exists && m_canCreate == true && !m_checking && !m_saving;
}

ExpenseItemStatus AddExpenseItemDialog::status() const
{
    return expenseItemStatus(m_checking, m_exists, m_canCreate, m_error);
}

void AddExpenseItemDialog::refresh()
{
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    m_save->setEnabled(canSave());
    m_cancel->setEnabled(!m_saving);
    m_saveSpinner->setVisible(m_saving);
    m_save->setText(m_saving ? QString() : text(texts::saveAction));

    const ExpenseItemStatus shown = status();
    m_statusSpinner->setVisible(shown == ExpenseItemStatus::checking);
    m_statusIcon->setVisible(shown != ExpenseItemStatus::none && shown != ExpenseItemStatus::checking);
    QColor colour = AppTheme::mutedText;
    QString words;
    switch (shown) {
    case ExpenseItemStatus::none:
        break;
    case ExpenseItemStatus::checking:
        words = text(texts::checkingName);
        break;
    case ExpenseItemStatus::exists:
        colour = AppTheme::danger;
        words = m_error.value_or(text(texts::expenseItemExists));
        m_statusIcon->setText(QStringLiteral("⚠"));
        break;
    case ExpenseItemStatus::failed:
        colour = AppTheme::danger;
        words = *m_error;
        m_statusIcon->setText(QStringLiteral("⚠"));
        break;
    case ExpenseItemStatus::noPermission:
        colour = AppTheme::amber;
        words = text(texts::noPermissionContactManager);
        m_statusIcon->setPixmap(icons::lock(16, colour));
        break;
    case ExpenseItemStatus::permitted:
        colour = AppTheme::success;
        words = text(texts::permissionVerified);
        m_statusIcon->setPixmap(icons::check(16, colour));
        break;
    }
    // The line's colour is chosen by the state, so it is applied with the theme's helper.
    AppTheme::tintText(m_statusIcon, colour);
    AppTheme::tintText(m_statusText, colour);
    m_statusText->setText(words);
}

QCoro::Task<void> AddExpenseItemDialog::nameChanged(QString typed)
{
    const Guard alive(m_open);
    const QString name = typed.trimmed();
    const int seq = ++m_checkSeq;
    m_exists = false;
    m_canCreate.reset();
    m_error.reset();
    m_checking = !name.isEmpty();
    refresh();
    if (name.isEmpty()) {
        co_return;
    }
    Container& c = m_container;
    bool exists = false;
    try {
        const QString tenantId = c.read(posSessionProvider).value().tenantId;
        exists = co_await c.read(expenseItemsRepositoryProvider).nameExists(m_categoryId, name, tenantId);
    } catch (...) {
        exists = false;  // a failed check leaves it to the cloud function, which refuses a taken name on save
    }
    if (!alive || seq != m_checkSeq) {
        co_return;
    }
    if (exists) {
        m_exists = true;
        m_checking = false;
        refresh();
        co_return;
    }
    const bool permitted = c.read(currentActorProvider).value().hasPermission(finance_permission::expenseItemCreate);
    if (alive && seq == m_checkSeq) {
        m_canCreate = permitted;
        m_checking = false;
        refresh();
    }
}

QCoro::Task<void> AddExpenseItemDialog::save()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || m_exists || m_canCreate != true || m_saving) {
        co_return;
    }
    Container& c = m_container;
    // The permission may have gone since the name was checked.
    if (!c.read(currentActorProvider).value().hasPermission(finance_permission::expenseItemCreate)) {
        m_canCreate = false;
        refresh();
        co_return;
    }
    const Guard alive(m_open);
    m_saving = true;
    m_error.reset();
    refresh();
    const QString code = m_code->text().trimmed();
    const std::optional<QString> sentCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    std::optional<QString> failure;
    bool taken = false;
    QString itemId;
    try {
        const PosSession session = c.read(posSessionProvider).value();
        // Named first: GCC 12 destroys a temporary inside a co_await expression twice.
        FinanceRepository::NewExpenseItem request{
            .byName = session.cashierName, .categoryId = m_categoryId, .code = sentCode, .name = name};
        itemId = co_await c.read(financeRepositoryProvider).createExpenseItem(std::move(request));
    } catch (const FinanceException& error) {
        taken = error.status() == QLatin1String("already-exists");
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = c.read(localeProvider).localizations()(texts::somethingWentWrong);
    }
    if (!alive) {
        co_return;
    }
    if (!failure) {
        *m_result = ExpenseItem{.id = itemId, .categoryId = m_categoryId, .name = name, .code = sentCode};
        if (Modal* modal = Modal::of(this)) {
            modal->answer(true);
        }
        co_return;
    }
    m_saving = false;
    if (taken) {
        m_exists = true;
        m_error = c.read(localeProvider).localizations()(texts::expenseItemExists);
    } else {
        m_error = failure;
    }
    refresh();
}

QCoro::Task<std::optional<ExpenseItem>> showAddExpenseItemDialog(QWidget* anchor, Container& container,
                                                                 QString categoryId)
{
    auto result = std::make_shared<std::optional<ExpenseItem>>();
    auto* dialog = new AddExpenseItemDialog(container, std::move(categoryId), result);
    const ModalOptions closing{.onAnswer = [dialog](std::optional<bool>) { dialog->close(); }};
    auto asking = showModal(anchor, dialog, Modal::Kind::Dialog, closing);
    const std::optional<bool> answer = co_await std::move(asking);
    co_return answer == true ? *result : std::nullopt;
}

}  // namespace velbay
