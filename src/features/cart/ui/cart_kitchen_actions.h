#pragma once

// The kitchen side of the cart panel: "Send to kitchen" (its result told in a snack bar) and the void of
// a line already sent, which a manager approves, the kitchen hears of on a VOID ticket, the stock may
// book as waste and the audit log records; voiding the last line of a fired order voids the order and
// frees its table. "Send to kitchen" is disabled while it sends, and a line's void runs once however
// often it is asked for while it runs.
#include "core/models/cart.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QPushButton;

namespace velbay {

class CartPanel;
struct KitchenFireResult;
struct TextPair;

// What the cashier is told of a send: the text, whether on red, for how long.
struct SendOutcome {
    const TextPair* text;
    bool error;
    std::chrono::milliseconds shownFor;
};
SendOutcome sendOutcomeOf(const KitchenFireResult& result);

class CartKitchenActions : public QObject {
    Q_OBJECT
public:
    explicit CartKitchenActions(CartPanel& panel);

    QPushButton* sendButton() const { return m_send; }

    // Follows the cart and the language.
    void refresh();

    QCoro::Task<void> send(bool resendAll);
    QCoro::Task<void> voidSentLine(QString lineId, std::int64_t units);

private:
    CartPanel& m_panel;
    QPushButton* m_send;
    bool m_sending = false;
    QSet<QString> m_voiding;
};

}  // namespace velbay
