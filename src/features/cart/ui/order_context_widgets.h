#pragma once

// The top of the cart panel: what kind of order the cart is and for whom. The views show the cart they
// are given and say what the cashier chose; the delivery fields write their four values to the cart
// themselves, on every change of any of them.
#include "core/db/tables/restaurant_tables_table.h"
#include "core/models/cart.h"
#include "core/repositories/channels_repository.h"
#include "core/state/async_value.h"
#include "shared/l10n/app_localizations.h"

#include <QFrame>
#include <QList>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velbay {

class CartNotifier;

// Dine-in, takeaway, delivery: exactly one selected, the cart's.
class OrderTypeSelector : public QWidget {
    Q_OBJECT
public:
    explicit OrderTypeSelector(QWidget* parent = nullptr);

    void display(OrderType type, const AppLocalizations& l10n);

signals:
    void typeChosen(OrderType type);

private:
    QPushButton* m_dineIn;
    QPushButton* m_takeaway;
    QPushButton* m_delivery;
};

// The sales channel of a delivery: "Default" (none) and the tenant's channels but "dine_in". Hidden for
// other order types and when no channel is left.
class ChannelSelector : public QWidget {
    Q_OBJECT
public:
    explicit ChannelSelector(QWidget* parent = nullptr);

    // The channels the selector offers for `channels` (every one but "dine_in"); none while they load or
    // when they failed.
    static QList<SalesChannel> offered(const AsyncValue<QList<SalesChannel>>& channels);

    void display(const CartState& cart, const AsyncValue<QList<SalesChannel>>& channels, const AppLocalizations& l10n);

signals:
    // An empty id stands for "Default", no channel.
    void channelChosen(const QString& channelId);

private:
    QLabel* m_label;
    QComboBox* m_choice;
};

// The delivery details: the customer's name, phone, fee and address for a delivery of the restaurant's
// own, the channel's order number for a channel's. Filled from the cart once, when made; the panel makes
// them when the order becomes a delivery and drops them when it stops being one.
class DeliveryFields : public QWidget {
    Q_OBJECT
public:
    DeliveryFields(CartNotifier& cart, const CartState& current, QWidget* parent = nullptr);

    // Shows the customer's fields or the channel's number for `cart`, leaving what is typed as it is.
    void display(const CartState& cart, const AppLocalizations& l10n);

    // Sends the fee and the three customer details to the cart.
    void push();

private:
    CartNotifier& m_cart;
    QWidget* m_customer;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QLineEdit* m_fee;
    QLineEdit* m_address;
    QLineEdit* m_channelRef;
};

// A strip saying what the order is: delivery, takeaway, or dine-in with its table (or a request to pick
// one). Tapping it picks a table for a dine-in order.
class OrderContextBanner : public QFrame {
    Q_OBJECT
public:
    explicit OrderContextBanner(QWidget* parent = nullptr);

    // The banner's text; a table id that is not among `tables` asks for a table too.
    static QString textFor(const CartState& cart, const AsyncValue<std::vector<TableRow>>& tables,
                           const AppLocalizations& l10n);

    void display(const CartState& cart, const AsyncValue<std::vector<TableRow>>& tables, const AppLocalizations& l10n);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_icon;
    QLabel* m_text;
    QLabel* m_location;
    bool m_tappable = false;
};

}  // namespace velbay
