#pragma once

// What the refund sheet shows and sends, without a window: the order's lines with the pieces chosen to
// refund, the amount they come to, what is still refundable, the refund method and the return-to-stock
// choice. The sheet loads it once when it opens and redraws from it after every change:
//     RefundSheetModel model = co_await RefundSheetModel::load(sources, order, session, isAr);
//     model.setRefundQty(0, 2);
//     if (model.canRefund()) ... model.refundLines() ...
#include "core/db/tables/orders_table.h"
#include "core/repositories/payment_methods_repository.h"
#include "core/repositories/refunds_repository.h"
#include "core/session/pos_session.h"
#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velbay {

class OrdersRepository;
class ProductsRepository;

// A share of `lineTotal` for `refundQty` of its `qty` pieces, to the nearest piastre with halves away
// from zero; 0 for a line of no pieces. Exact: no tie is lost to floating point.
Piastres refundShareOf(Piastres lineTotal, std::int64_t refundQty, std::int64_t qty);

// `paid` shared over lines in proportion to their own totals: each line's part of what the customer paid
// for them, order discounts and taxes included, so that refunding every line gives back all of it. The
// shares add up to `paid` exactly (each is the rounded running sum less the one before, so the last takes
// what rounding left) and never go below zero while the totals don't. Lines that come to nothing between
// them keep their own totals: there is nothing to share by.
QList<Piastres> paidSharesOf(const QList<Piastres>& ownTotals, Piastres paid);

struct RefundSheetLine {
    QString productId;
    QString name;  // in the screen's language; the product id when the product is not on the till
    std::int64_t qty = 0;
    Piastres lineTotal = 0;  // what the line brought in: its share of the order's discounts and taxes included
    std::int64_t refundQty = 0;

    Piastres amount() const { return refundShareOf(lineTotal, refundQty, qty); }

    friend bool operator==(const RefundSheetLine&, const RefundSheetLine&) = default;
};

class RefundSheetModel {
public:
    // No refund is shown above this, whatever the order's total says.
    static constexpr Piastres kRemainingCeiling = Piastres{1} << 31;

    struct Sources {
        RefundsRepository& refunds;
        OrdersRepository& orders;
        ProductsRepository& products;
    };

    // The order's lines and what is left to refund of it on this till, the method preselected. Fails as
    // its reads fail.
    static QCoro::Task<RefundSheetModel> load(Sources sources, OrderRow order, PosSession session, bool isAr);
    // The same from what the reads gave: the lines with their own totals (after their own discounts),
    // which become their shares of what the order took for its lines (its total less the delivery fee).
    static RefundSheetModel loaded(const OrderRow& order, Piastres refundedSoFar, QList<RefundSheetLine> lines);

    // The methods of the order's tenders in their order, repeats kept: the order's own method (else
    // "cash") when it stored no tender list, ["cash"] for a list without any method, [] when the stored
    // text is not a list.
    static QStringList originalMethods(const OrderRow& order);

    // The refund method choices: the tenant's methods without repeats, then "cash", then `preselected`
    // when neither had it, so that the sale's own method can always be shown.
    static QStringList methodChoices(const QList<PaymentMethod>& methods, const std::optional<QString>& preselected);
    // A method's name as the field shows it.
    static QString labelFor(const QString& id, const QList<PaymentMethod>& methods, bool isAr);
    // Whether a refund by `method` is paid out of the drawer.
    static bool isCashLike(const QString& method, const QList<PaymentMethod>& methods);

    const QList<RefundSheetLine>& lines() const { return m_lines; }
    Piastres remaining() const { return m_remaining; }
    const std::optional<QString>& method() const { return m_method; }
    const QStringList& originalMethodsOfOrder() const { return m_originalMethods; }
    bool restock() const { return m_restock; }
    bool isBusy() const { return m_busy; }
    bool isLoaded() const { return m_loaded; }

    Piastres amount() const;
    // The refund button: something to refund, no more than is left, and no refund under way.
    bool canRefund() const;
    // The method the refund is recorded with.
    QString refundMethod() const { return m_method.value_or(QStringLiteral("cash")); }
    // One line per refunded product, in the order of its first line.
    QList<RefundLine> refundLines() const;

    // Kept between 0 and the line's pieces.
    void setRefundQty(qsizetype line, std::int64_t refundQty);
    void setMethod(QString method) { m_method = std::move(method); }
    void setRestock(bool restock) { m_restock = restock; }
    void setBusy(bool busy) { m_busy = busy; }

private:
    QList<RefundSheetLine> m_lines;
    std::optional<QString> m_method;
    QStringList m_originalMethods;
    bool m_restock = true;
    bool m_busy = false;
    Piastres m_remaining = 0;
    bool m_loaded = false;
};

}  // namespace velbay
