#pragma once

// The receipt of one stored order on screen, with Print receipt, Send via WhatsApp and New order. The
// screen's own words follow the interface language; the receipt itself (its lines, money and direction)
// follows the tenant's receipt language. The view follows the order row, so the server's number replaces
// the pending label when it arrives. New order emits newOrderAsked; the app's flow leads back to the
// bottom of the stack.
//     auto* receipt = new ReceiptScreen(container, orderId, {});   // from the history: no tenders
#include "core/repositories/order_document.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velbay {

class TopBar;

class ReceiptScreen : public Screen {
    Q_OBJECT
public:
    ReceiptScreen(Container& container, QString orderId, QList<PaymentInput> payments);

    const QString& orderId() const { return m_orderId; }

    QCoro::Task<void> print();
    QCoro::Task<void> share();

    void retranslate() override;

signals:
    void newOrderAsked();

private:
    void renderReceipt();
    QCoro::Task<void> loadLogo(QString url);

    QString m_orderId;
    QList<PaymentInput> m_payments;
    TopBar* m_topBar;
    QLabel* m_paidIcon;
    QLabel* m_heading;
    QWidget* m_receipt;
    QVBoxLayout* m_lines;
    QPushButton* m_print;
    QPushButton* m_share;
    QPushButton* m_newOrder;
    QString m_logoUrl;
    QImage m_logo;
    // The names last read: a change of configuration reads them again, and meanwhile the lines keep these
    // rather than showing product ids.
    QHash<QString, QString> m_names;
};

}  // namespace velbay
