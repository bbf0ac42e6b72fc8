#pragma once

// The branch's house accounts: one tile per customer with open on-account orders (the customer's name,
// the number of orders, the balance) and Settle, which collects the whole balance in cash into the open
// shift. The list follows the orders table, so a settled account leaves it by itself. The screen checks no
// permission: the selling screen offers it only to those who may charge on account.
#include "features/accounts/house_accounts.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace velbay {

class StatePage;
class TopBar;

class HouseAccountsScreen : public Screen {
    Q_OBJECT
public:
    // `orders` is the list it shows (watchOnAccountOrders).
    HouseAccountsScreen(Container& container, std::unique_ptr<OnAccountOrders> orders);
    ~HouseAccountsScreen() override;

    // Whether the account of `key` is being settled.
    bool isSettling(const QString& key) const { return m_settling.contains(key); }

    // The action of a tile's Settle.
    QCoro::Task<void> settle(AccountGroup group);

    void retranslate() override;

private:
    void refresh();
    QWidget* tileFor(const AccountGroup& group);
    QCoro::Task<void> showNameOf(QLabel* name, QString key);

    TopBar* m_topBar;
    StatePage* m_page;
    QVBoxLayout* m_tiles;
    std::unique_ptr<OnAccountOrders> m_orders;
    // By group key, in the screen rather than in the tiles: a new emission of the list draws the tiles
    // anew while a settlement goes on.
    QSet<QString> m_settling;
};

}  // namespace velbay
