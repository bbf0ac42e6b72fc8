/*
 * Takes a payment from its first checks to the stored order and the steps that follow. Each commit
 * gets a shift through shiftToCommitTo, has claimFiredOrder ask about an order already fired, and
 * then writes through the orders repository; a refusal returns before the write. Full and
 * on-account payments go on to finishSale, which works on its own copy of the cart, while a
 * partial payment only prints its receipt and reloads the prepaid sum. The service can end during
 * a wait, so Guards on m_lifetime decide whether its members may still be used.
 */
#include "features/payment/payment_commit.h"

#include "core/state/owned_wait.h"
#include "features/kitchen/kitchen_router.h"
#include "features/kitchen/kitchen_ticket_helpers.h"

#include <stdexcept>

namespace velbay {
namespace {

// How long a commit waits for the open shift to be read before it gives up.
constexpr std::int64_t kShiftWaitMs = 30'000;

// Thrown after a wait during which the service ended. It unwinds to the std::exception handler of
// the running commit, which answers a failed outcome without touching the members.
class CommitsEnded : public std::runtime_error {
public:
    CommitsEnded() : std::runtime_error("the till is closing") {}
};

void tellAfterwards(const PaymentMessenger& afterwards, const QString& text)
{
    // The messenger may be empty, in which case the message is dropped.
    if (afterwards) {
        afterwards(AfterSaleNotice{.kind = AfterSaleNotice::Kind::stepFailed, .detail = text});
    }
}

bool mustSendFirst(const CartState& cart)
{
    // A call-centre order's ticket reached the kitchen when it arrived.
    return cart.orderType != OrderType::takeaway && !cart.fromCallCentre && !cart.unsentRoutedLines().isEmpty();
}

// Meant for a check that was refused: whatever is neither moved nor voided is told as paid
// elsewhere.
CommitOutcome::Kind refusalOf(SettlementCheck::Kind kind)
{
    switch (kind) {
    case SettlementCheck::Kind::movedElsewhere:
        return CommitOutcome::Kind::movedElsewhere;
    case SettlementCheck::Kind::voidedElsewhere:
        return CommitOutcome::Kind::voidedElsewhere;
    default:
        return CommitOutcome::Kind::paidElsewhere;
    }
}

}  // namespace

QCoro::Task<SettlementCheck> PaymentCommitService::claimFiredOrder(const CartState& cart, const QString& shiftId,
                                                                   bool mark)
{
    // A cart never fired is answered mayPay without a claim and without a creation time, so
    // commitOnAccount can call this for either sort of cart.
    if (!cart.fireOrderId) {
        co_return SettlementCheck{.kind = SettlementCheck::Kind::mayPay, .createdAtMs = std::nullopt};
    }
    const Guard alive(&m_lifetime);
    auto claiming =
        m_parts.claims.claim(m_parts.session.value().tenantId, *cart.fireOrderId, shiftId, cart.tableId, false, mark);
    const SettlementCheck check = co_await std::move(claiming);
    if (!alive) {
        // Throwing, rather than answering a check, keeps the caller from going on to write with a
        // service that has ended.
        throw CommitsEnded();
    }
    co_return check;
}

bool PaymentCommitService::tenantIsArabic() const
{
    return m_parts.config.value().defaultLanguage == QLatin1String("ar");
}

QCoro::Task<std::optional<QString>> PaymentCommitService::openShiftId()
{
    const Guard alive(&m_lifetime);
    // The wait is bounded by kShiftWaitMs, 30,000 ms or half a minute. An empty result means that
    // no shift is open, which shiftToCommitTo turns into noOpenShift.
    auto waiting = whenReady(m_parts.activeShift, m_parts.clock, kShiftWaitMs, m_lifetime);
    const std::optional<ShiftRow> shift = co_await std::move(waiting);
    if (!alive) {
        throw CommitsEnded();
    }
    co_return shift ? std::optional<QString>(shift->id) : std::nullopt;
}

QCoro::Task<PaymentCommitService::CommitShift> PaymentCommitService::shiftToCommitTo(bool mayPay)
{
    // The two checks that need no wait come first, so a refused actor or unread settings are
    // answered without waiting for the shift.
    if (!mayPay) {
        co_return CommitShift{.id = QString(), .refusal = CommitOutcome::Kind::notAllowed};
    }
    if (!m_parts.config.value().branchSettingsRead) {
        co_return CommitShift{.id = QString(), .refusal = CommitOutcome::Kind::settingsNotRead};
    }
    auto shiftRead = openShiftId();
    const std::optional<QString> shiftId = co_await std::move(shiftRead);
    if (!shiftId) {
        co_return CommitShift{.id = QString(), .refusal = CommitOutcome::Kind::noOpenShift};
    }
    // Here stored only means "not refused": refused() compares against it, and nothing has been
    // written yet.
    co_return CommitShift{.id = *shiftId, .refusal = CommitOutcome::Kind::stored};
}

QCoro::Task<CommitOutcome> PaymentCommitService::commitOrder(CartState cart, PaymentMessenger afterwards,
                                                             std::optional<Piastres> overrideTotalPiastres,
                                                             QList<PaymentInput> payments, payment::PaymentKind kind)
{
    // The Guard lives in the coroutine's frame, so it can still be asked after the service itself
    // is gone.
    const Guard alive(&m_lifetime);
    std::optional<QString> orderId;
    try {
        OrdersRepository& orders = m_parts.orders;
        const PosSession session = m_parts.session.value();
        auto shiftRead = shiftToCommitTo(payment::mayPay(m_parts.actor.value(), kind));
        const CommitShift shift = co_await std::move(shiftRead);
        if (!alive || shift.refused()) {
            co_return CommitOutcome::of(alive ? shift.refusal : CommitOutcome::Kind::ignored);
        }
        const QString& shiftId = shift.id;
        // This stands before the claim, so a cart turned back for unsent lines leaves no mark on
        // its order.
        if (mustSendFirst(cart)) {
            co_return CommitOutcome::of(CommitOutcome::Kind::unsentLines);
        }
        // The cash-like flag is fixed on the tenders that are written, using the methods known
        // after the shift wait. finishSale is still given the tenders as they came in.
        const QList<PaymentInput> marked = payment::snapshotCashLike(payments, currentMethods());
        // A cart without a fired order has no stored order to settle, so one is created already
        // carrying its tenders. Otherwise the existing order is claimed first and then marked paid
        // under its own id.
        if (!cart.fireOrderId) {
            auto writing = orders.createFromCart(cart, marked, session, shiftId);
            orderId = co_await std::move(writing);
        } else {
            auto claiming = claimFiredOrder(cart, shiftId, true);
            const SettlementCheck check = co_await std::move(claiming);
            if (check.refused()) {
                co_return CommitOutcome::of(refusalOf(check.kind));
            }
            try {
                auto writing = orders.markExistingOrderPaid(cart, *cart.fireOrderId, overrideTotalPiastres, marked,
                                                            session, shiftId, check.createdAtMs);
                co_await std::move(writing);
            } catch (const std::exception&) {
                // The claim was marked before the write, so a failed write gives it back. That is
                // done only for the answer mayPay; a claim that passed with another answer is left
                // as it is.
                if (check.kind == SettlementCheck::Kind::mayPay) {
                    m_parts.claims.release(session.tenantId, *cart.fireOrderId, shiftId);
                }
                // Rethrown so that the outer handler answers failed with the message of the write.
                throw;
            }
            orderId = *cart.fireOrderId;
        }
    } catch (const std::exception& error) {
        co_return CommitOutcome::failure(QString::fromUtf8(error.what()));
    }
    // The write is done, so the outcome is settled before the follow-up steps and nothing after
    // this line changes it.
    const CommitOutcome stored = CommitOutcome::storedAs(orderId);
    // With the service gone the follow-up steps are skipped, but the caller must still learn that
    // the order was stored.
    if (!alive) {
        co_return stored;
    }
    auto finishing = finishSale(cart, *orderId, payments, true, afterwards);
    co_await std::move(finishing);
    co_return stored;
}

QCoro::Task<CommitOutcome> PaymentCommitService::commitOnAccount(CartState cart, PaymentMessenger afterwards,
                                                                 std::optional<Piastres> overrideTotalPiastres)
{
    const Guard alive(&m_lifetime);
    std::optional<QString> orderId;
    try {
        OrdersRepository& orders = m_parts.orders;
        const PosSession session = m_parts.session.value();
        auto shiftRead = shiftToCommitTo(payment::mayPay(m_parts.actor.value(), payment::PaymentKind::onAccount));
        const CommitShift shift = co_await std::move(shiftRead);
        if (!alive || shift.refused()) {
            co_return CommitOutcome::of(alive ? shift.refusal : CommitOutcome::Kind::ignored);
        }
        const QString& shiftId = shift.id;
        // Checked before the claim, so that a charge without a customer does not mark the order.
        // An empty id counts as no customer.
        if (!cart.customerId || cart.customerId->isEmpty()) {
            co_return CommitOutcome::of(CommitOutcome::Kind::needsCustomer);
        }
        if (mustSendFirst(cart)) {
            co_return CommitOutcome::of(CommitOutcome::Kind::unsentLines);
        }
        auto claiming = claimFiredOrder(cart, shiftId, true);
        const SettlementCheck check = co_await std::move(claiming);
        if (check.refused()) {
            co_return CommitOutcome::of(refusalOf(check.kind));
        }
        try {
            auto writing = orders.createOnAccountOrder(cart, session, shiftId, overrideTotalPiastres);
            orderId = co_await std::move(writing);
        } catch (const std::exception&) {
            // claimFiredOrder also answers mayPay for a cart never fired, so the order id must be
            // tested before it is dereferenced; without one there is no claim to release.
            if (cart.fireOrderId && check.kind == SettlementCheck::Kind::mayPay) {
                m_parts.claims.release(session.tenantId, *cart.fireOrderId, shiftId);
            }
            throw;
        }
    } catch (const std::exception& error) {
        co_return CommitOutcome::failure(QString::fromUtf8(error.what()));
    }
    const CommitOutcome stored = CommitOutcome::storedAs(orderId);
    if (!alive) {
        co_return stored;
    }
    // A charge to the account earns no loyalty and opens no drawer.
    auto finishing = finishSale(cart, *orderId, {}, false, afterwards);
    co_await std::move(finishing);
    co_return stored;
}

QCoro::Task<CommitOutcome> PaymentCommitService::commitPartial(CartState cart, Piastres amountPiastres,
                                                               Piastres duePiastres, QString methodId)
{
    const Guard alive(&m_lifetime);
    // Both cases end before a shift is waited for. Later steps dereference fireOrderId and rely on
    // this test.
    if (!cart.fireOrderId || amountPiastres <= 0) {
        co_return CommitOutcome::of(CommitOutcome::Kind::ignored);
    }
    // With 10000 due, an amount of 10000 is refused as partialIsFull, while 4000 goes through and
    // leaves 6000 as the balance on the receipt. The balance printed below is therefore always
    // above zero.
    if (amountPiastres >= duePiastres) {
        co_return CommitOutcome::of(CommitOutcome::Kind::partialIsFull);
    }
    try {
        const std::optional<QList<PaymentMethod>> methods = currentMethods();
        // While the methods are not loaded an empty list stands in, and the rule has only the
        // method's id to go by.
        const bool cashLike = payment::isCashLikeMethod(methodId, methods.value_or(QList<PaymentMethod>{}));
        const PosSession session = m_parts.session.value();
        auto shiftRead =
            shiftToCommitTo(payment::mayPay(m_parts.actor.value(), payment::PaymentKind::partial, cashLike));
        const CommitShift shift = co_await std::move(shiftRead);
        if (!alive || shift.refused()) {
            co_return CommitOutcome::of(alive ? shift.refusal : CommitOutcome::Kind::ignored);
        }
        const QString& shiftId = shift.id;
        // Part of the bill leaves the order open: it is checked, not marked.
        auto checking = claimFiredOrder(cart, shiftId, false);
        const SettlementCheck check = co_await std::move(checking);
        if (check.refused()) {
            co_return CommitOutcome::of(refusalOf(check.kind));
        }
        const QList<PaymentInput> marked = payment::snapshotCashLike(
            {PaymentInput{.method = methodId, .amountPiastres = amountPiastres, .providerRef = std::nullopt}},
            currentMethods());
        auto writing = m_parts.orders.createPartialPayment(amountPiastres, *cart.fireOrderId, marked, session, shiftId,
                                                           cart.tableId);
        co_await std::move(writing);
        // The payment is written by now, so the answer is stored even when the receipt and the
        // reload can no longer be started.
        if (!alive) {
            co_return CommitOutcome::of(CommitOutcome::Kind::stored);
        }
        // Printed whether or not the sheet is still open: the drawer must open for the cash just taken.
        m_parts.receipts.printPartial(amountPiastres, marked, duePiastres - amountPiastres);
        // The sum of partial payments was read before this one was written, so it is read again
        // for the next payment of the order.
        m_parts.prepaidOf(*cart.fireOrderId).reload();
        co_return CommitOutcome::of(CommitOutcome::Kind::stored);
    } catch (const std::exception& error) {
        co_return CommitOutcome::failure(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> PaymentCommitService::finishSale(CartState cart, QString orderId, QList<PaymentInput> payments,
                                                   bool creditCustomer, PaymentMessenger afterwards)
{
    const Guard alive(&m_lifetime);
    // The credit is started and not waited for, so a slow or failing customer update does not hold
    // up the table or the cart. It is given the cart's whole total, since the override amount does
    // not reach this method.
    if (creditCustomer && cart.customerId && !cart.customerId->isEmpty()) {
        credit(*cart.customerId, cart.totalPiastres());
    }
    CartNotifier& cartHolder = m_parts.cart;
    if (cart.tableId) {
        try {
            auto freeing = m_parts.tables.markFree(*cart.tableId);
            co_await std::move(freeing);
        } catch (const std::exception&) {
            // A table already free refuses the change; the order is paid either way.
        }
        // The Guard is asked after each wait, whether that wait succeeded or threw, because the
        // next step uses members again.
        if (!alive) {
            co_return;
        }
        try {
            auto closing = cartHolder.closeTable(*cart.tableId);
            co_await std::move(closing);
        } catch (const std::exception& error) {
            // A tab that fails to close is reported but does not stop the sale from being
            // finished: the cart is still cleared and the receipt still started.
            if (alive) {
                tellAfterwards(afterwards, QString::fromUtf8(error.what()));
            }
        }
        if (!alive) {
            co_return;
        }
    }
    // Clears the shared cart, not the copy held here, so the voided lines and the ticket lines can
    // still be read below.
    cartHolder.clearCart();
    m_parts.receipts.printAfterSale(afterwards, orderId, payments, cart.voidedLines);
    // Other carts had their routed lines sent before payment or came from the call centre, so only
    // a takeaway cart never fired gets its tickets here.
    if (!cart.fireOrderId && cart.orderType == OrderType::takeaway) {
        auto tickets = printTakeawayTickets(cart, orderId, afterwards);
        co_await std::move(tickets);
    }
}

QCoro::Task<void> PaymentCommitService::printTakeawayTickets(CartState cart, QString orderId,
                                                             PaymentMessenger afterwards)
{
    const Guard alive(&m_lifetime);
    try {
        // Read ahead of the wait for the order number and used for both the order label and the
        // ticket language, so the two agree.
        const bool arabic = tenantIsArabic();
        auto numberRead = m_parts.orders.orderNumberFor(orderId);
        const std::optional<std::int64_t> number = co_await std::move(numberRead);
        if (!alive) {
            co_return;
        }
        const QString orderLabel = payment::kitchenOrderLabel(number, arabic);
        // The clock time every kitchen ticket prints, not the receipt's date and time.
        const QString timeLabel = kitchenClockText(m_parts.clock.nowMs());
        const std::optional<PrinterSettings> settings = m_parts.printerSettings.current();
        // The settings are captured by value, so the lookup does not depend on the notifier.
        // Without settings, or for a printer id they do not hold, it answers no name.
        const KitchenRouter::PrinterNameOf printerName =
            [settings](const QString& printerId) -> std::optional<QString> {
            const std::optional<PrinterDevice> device = settings ? settings->deviceById(printerId) : std::nullopt;
            return device ? std::optional<QString>(device->name) : std::nullopt;
        };
        const QList<RoutedKitchenTicket> tickets =
            KitchenRouter::route(cart, m_parts.session.value().cashierName, timeLabel,
                                 arabic ? QStringLiteral("ar") : QStringLiteral("en"), orderLabel, printerName);
        if (!tickets.isEmpty()) {
            // Not waited for: what the kitchen printers answer is not the cashier's concern here.
            m_parts.printer.printKitchenTickets(tickets);
        }
    } catch (const std::exception& error) {
        // The failure may have come after the service ended, and then the messenger is left alone.
        if (alive) {
            tellAfterwards(afterwards, QString::fromUtf8(error.what()));
        }
    }
}

QCoro::Task<void> PaymentCommitService::credit(QString customerId, Piastres totalPiastres)
{
    // The caller drops this task, so an exception has nowhere to go and must end here. No member
    // is used after the wait, which is why there is no Guard.
    try {
        auto crediting = m_parts.customers.recordOrderAttribution(customerId, totalPiastres);
        co_await std::move(crediting);
    } catch (...) {
        // A credit that fails is not the sale's failure; the customer's counters are the back office's to mend.
    }
}

}  // namespace velbay
