#pragma once

// The selling screen: the menu beside the cart on a wide body, the menu over a cart bar (the cart in a
// sheet) on a narrow one, under a header with the action bar and a strip with the shift's opening time.
// When it opens it makes sure the branch's menu is in the local database: the first time for a branch
// the cashier waits for the copy ("Syncing menu…", or the error view with Retry); later openings show the
// local menu at once and refresh it in the background.
// It knows no other feature's screen. The app's flow gives it what "Charge" does and follows its signals
// for the tables, the recent orders and the house accounts:
//     auto* selling = new PosMenuScreen(container);
//     selling->setChargeAction([...]() -> QCoro::Task<void> { co_await ...; });
//     connect(selling, &PosMenuScreen::tablesAsked, ...);
#include "core/db/tables/products_table.h"
#include "core/db/tables/shifts_table.h"
#include "features/cart/ui/cart_panel.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace velbay {

class ActionBarRow;
class CartBar;
class MenuPane;
class TopBar;

class PosMenuScreen : public Screen {
    Q_OBJECT
public:
    // A body this wide or wider shows the cart beside the menu.
    static constexpr int kWideFrom = 720;
    // The cart column grows with the body so that a wide screen shows its lines unwrapped, between these
    // bounds; the menu keeps the larger part.
    static constexpr int kCartMinWidth = 380;
    static constexpr int kCartMaxWidth = 560;
    static int cartWidthFor(int bodyWidth);

    enum class View { syncing, error, menu };

    explicit PosMenuScreen(Container& container);
    ~PosMenuScreen() override;

    void setChargeAction(CartPanel::ChargeAction action) { m_chargeAction = std::move(action); }

    View view() const;
    bool isWide() const { return m_wide; }
    MenuPane* menuPane() const { return m_menu; }
    CartPanel* cartPanel() const { return m_cart; }
    CartBar* cartBar() const { return m_cartBar; }
    ActionBarRow* actionBar() const { return m_actionBar; }
    QLabel* shiftStrip() const { return m_shiftStrip; }

    // The seeding run: a first copy awaited, or the local menu at once with a copy in the background.
    QCoro::Task<void> ensureSeeded();

    // "09:05": the local time of a UTC instant, hour and minute each of two digits.
    static QString formatTime(std::int64_t utcMs);

signals:
    // Syncing, the error view or the menu took the screen.
    void viewChanged(PosMenuScreen::View view);
    void tablesAsked();
    void recentOrdersAsked();
    void houseAccountsAsked();
    // The close-shift tile: the application's flow runs the checks and opens the close.
    void closeShiftAsked(const ShiftRow& shift);

protected:
    void start() override;
    void retranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshView();
    void refreshHeader();
    void applyWidth();
    QCoro::Task<void> charge(bool fromSheet);
    QCoro::Task<void> showCartSheet();
    QCoro::Task<void> tapProduct(ProductRow product);
    QCoro::Task<void> toggle86(ProductRow product, bool unavailableAtBranch);
    QCoro::Task<void> addTip(ShiftRow shift);
    QCoro::Task<void> recordCashMovement(bool expense, QString shiftId);

    bool m_syncing = false;
    bool m_ready = false;
    std::optional<QString> m_seedingError;
    bool m_wide = true;
    std::optional<View> m_shownView;
    CartPanel::ChargeAction m_chargeAction;

    TopBar* m_topBar;
    ActionBarRow* m_actionBar;
    QLabel* m_shiftStrip;
    QStackedWidget* m_views;
    QWidget* m_syncingView;
    QLabel* m_syncingText;
    QWidget* m_errorView;
    QLabel* m_errorText;
    QPushButton* m_retry;
    QWidget* m_body;
    MenuPane* m_menu;
    CartPanel* m_cart;
    CartBar* m_cartBar;
    QWidget* m_cartSheet = nullptr;
};

// The bar under the menu on a narrow body: the cart's unit count in a badge, "Cart", and its total.
class CartBar : public QWidget {
    Q_OBJECT
public:
    explicit CartBar(Container& container, QWidget* parent = nullptr);

    QString badgeText() const;
    QString totalText() const;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    Container& m_container;
    QLabel* m_badge;
    QLabel* m_label;
    QLabel* m_total;
    QLabel* m_arrow;
};

}  // namespace velbay
