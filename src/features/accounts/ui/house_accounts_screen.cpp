/*
 * Shows the on-account orders as one tile per customer and runs the settlement a tile asks for.
 * Each change of the watched list, of the language or of the set of accounts being settled goes
 * through refresh, which throws the tiles away and builds new ones. State that must outlast a tile
 * is therefore kept in the screen, and the coroutines started from a tile check after each wait
 * that what they are about to touch still exists.
 */
#include "features/accounts/ui/house_accounts_screen.h"

#include "core/repositories/customers_repository.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {

HouseAccountsScreen::HouseAccountsScreen(Container& container, std::unique_ptr<OnAccountOrders> orders)
    : Screen(container), m_topBar(new TopBar(this)), m_tiles(new QVBoxLayout), m_orders(std::move(orders))
{
    setObjectName(QStringLiteral("HouseAccountsScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));
    // Made before the list is connected below, because refresh works through the page.
    m_page = StatePage::cardList(m_tiles, QStringLiteral("accounts"));
    setBody(m_topBar, m_page);
    connect(m_orders.get(), &StateHolderBase::changed, this, &HouseAccountsScreen::refresh);
}

HouseAccountsScreen::~HouseAccountsScreen() = default;

void HouseAccountsScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::posHouseAccounts));
    m_page->errorMessage()->setText(text(texts::somethingWentWrong));
    m_page->emptyMessage()->setText(text(texts::houseAccountsEmpty));
    // A tile's texts are fixed when it is built, so a language change has to build the tiles
    // again.
    refresh();
}

void HouseAccountsScreen::refresh()
{
    const AsyncValue<std::vector<OrderRow>>& orders = m_orders->value();
    // Until the list is ready the groups stay empty, and the page gets the unready value itself to
    // tell loading or an error from an empty list.
    const QList<AccountGroup> groups =
        orders.isReady() ? groupOnAccountOrders(orders.data.value_or(std::vector<OrderRow>{})) : QList<AccountGroup>{};
    m_page->showValue(orders, groups.isEmpty());
    // The old tiles go first, otherwise each refresh would add a second set below them.
    StatePage::clearCards(m_tiles);
    for (const AccountGroup& group : groups) {
        m_tiles->addWidget(tileFor(group));
    }
}

// The tile is created without a parent and belongs to the caller, which puts it into the list's
// layout. Its labels and button are children of the tile and go with it.
QWidget* HouseAccountsScreen::tileFor(const AccountGroup& group)
{
    const AppLocalizations& text = l10n();
    auto* tile = new QFrame;
    tile->setObjectName(QStringLiteral("accountTile"));
    tile->setProperty("role", QStringLiteral("card"));
    tile->setProperty("groupKey", group.key);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 16, 12);
    auto* words = new QVBoxLayout;
    // The key stands in for the name until showNameOf has found the customer.
    auto* name = new QLabel(group.key, tile);
    name->setObjectName(QStringLiteral("accountName"));
    name->setProperty("strong", true);
    auto* count = new QLabel(QString::number(group.orders.size()) + text(texts::houseAccountsOpenOrders), tile);
    count->setObjectName(QStringLiteral("accountOrders"));
    count->setProperty("role", QStringLiteral("muted"));
    auto* balance = new QLabel(formatMoney(group.balance(), languageTag(text.language())), tile);
    balance->setObjectName(QStringLiteral("accountBalance"));
    balance->setProperty("role", QStringLiteral("heading"));
    for (QLabel* label : {name, count, balance}) {
        alignToStart(label, text.direction());
        words->addWidget(label);
    }
    row->addLayout(words, 1);
    auto* settleButton = new QPushButton(text(texts::houseAccountsSettle), tile);
    settleButton->setObjectName(QStringLiteral("settleButton"));
    settleButton->setProperty("role", QStringLiteral("primary"));
    // A tile rebuilt during a settlement comes up with its button disabled, since the key is still
    // in the set.
    settleButton->setEnabled(!m_settling.contains(group.key));
    row->addWidget(settleButton, 0, Qt::AlignVCenter);
    // The group is captured by value because the caller's reference ends with the refresh. A click
    // thus settles the orders this tile was drawn with, the same ones its balance adds up.
    connect(settleButton, &QPushButton::clicked, this, [this, group] { settle(group); });
    // Not awaited: the tile is returned at once and the name follows when the lookup ends.
    showNameOf(name, group.key);
    return tile;
}

QCoro::Task<void> HouseAccountsScreen::showNameOf(QLabel* name, QString key)
{
    // A refresh during the lookup deletes the label, and this pointer then turns null. After the
    // await nothing of the screen is used, so the lookup may also end after the screen has gone.
    const QPointer<QLabel> shown(name);
    std::optional<CustomerRow> customer;
    try {
        auto finding = container().read(customersRepositoryProvider).findById(key);
        customer = co_await std::move(finding);
    } catch (const std::exception&) {
        // A failed lookup counts as no customer found: the label keeps showing the key.
        customer.reset();
    }
    if (shown && customer) {
        shown->setText(customer->name);
    }
}

QCoro::Task<void> HouseAccountsScreen::settle(AccountGroup group)
{
    if (m_settling.contains(group.key)) {
        co_return;
    }
    // The screen may be closed during either wait below; this tells whether its members may still
    // be used.
    const Guard alive = guard();
    const AppLocalizations& text = l10n();
    const QString balance = formatMoney(group.balance(), languageTag(text.language()));
    auto asking =
        showConfirmDialog(this, text(texts::houseAccountsSettle), text(texts::houseAccountsCollect).arg(balance),
                          text(texts::houseAccountsSettle), text(texts::cancel));
    const std::optional<bool> answer = co_await std::move(asking);
    // The guard is tested first because m_settling belongs to the screen. A dismissed dialog (no
    // value) and a declined one (false) both differ from true. The set is looked at again because
    // another dialog for the same account may have been confirmed in the meantime.
    if (!alive || answer != true || m_settling.contains(group.key)) {
        co_return;
    }
    // Copied out because the group is moved into the settlement, and the key is needed afterwards
    // to clear the mark.
    const QString key = group.key;
    m_settling.insert(key);
    // Must follow the insert: the rebuilt tile reads the set to disable its button.
    refresh();
    // The settlement lives with the container: leaving the screen does not stop an account half settled.
    auto settling = container().read(accountSettlementProvider).settle(std::move(group));
    const SettlementOutcome outcome = co_await std::move(settling);
    if (!alive) {
        co_return;
    }
    // Cleared whatever the outcome, so that an account left unpaid by a failure or a missing shift
    // can be settled again.
    m_settling.remove(key);
    refresh();
    switch (outcome.kind) {
    case SettlementOutcome::Kind::settled:
        showSnackBar(this, l10n()(texts::houseAccountsSettled));
        co_return;
    case SettlementOutcome::Kind::alreadySettled:
        showSnackBar(this, l10n()(texts::houseAccountsAlreadySettled));
        co_return;
    case SettlementOutcome::Kind::noOpenShift:
        showSnackBar(this, l10n()(texts::houseAccountsNoShift));
        co_return;
    case SettlementOutcome::Kind::failed:
        showError();
        co_return;
    }
}

}  // namespace velbay
