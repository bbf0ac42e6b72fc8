/*
 * Sums up a shift, closes it and reads what goes with it from the cloud. The summary comes from
 * the local database, with the cloud asked only which payment methods count as cash. Closing goes
 * first through the shifts repository, and only a shift closed there gets its settlement reference
 * and deliveries recorded; a failure of those is reported without undoing the close. Most cloud
 * calls run under kCloudLimitMs, so a slow connection gives a smaller answer instead of a long
 * wait. ShiftTips keeps one figure up to date from the shift's document.
 */
#include "features/shift/shift_close.h"

#include "core/cloud/tenant_paths.h"
#include "core/db/daos/cash_movements_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/refunds_dao.h"
#include "core/repositories/document_fields.h"
#include "core/state/first_within.h"

#include <QPointer>

#include <functional>
#include <stdexcept>

namespace velbay {
namespace {

cloud::DocumentPath shiftDocument(const QString& tenantId, const QString& shiftId)
{
    return cloud::tenantDocument(tenantId).collection(QStringLiteral("shifts")).document(shiftId);
}

}  // namespace

// Reads orders, cash movements and refunds one after the other and computes the summary from the
// three lists.
QCoro::Task<ShiftSummary> summarizeShift(AppDatabase& db, QString tenantId, QString shiftId,
                                         QSet<QString> cashMethodIds)
{
    // A screen that asked may have gone, and the database with its container, while a read was on its way.
    const QPointer<AppDatabase> open(&db);
    // The pointer turns null when the database object is destroyed. It is checked before each
    // further use of `db`; after the last read `db` is not used again, so no check follows.
    const auto stillOpen = [&open] {
        if (!open) {
            throw std::runtime_error("the database closed while the shift was read");
        }
    };
    const auto readOrders = [tenantId, shiftId](Sql& sql) { return OrdersDao(sql).takingsByShift(tenantId, shiftId); };
    const std::vector<OrderRow> orders = co_await db.run(readOrders);
    stillOpen();
    const auto readMovements = [shiftId](Sql& sql) { return CashMovementsDao(sql).listForShift(shiftId); };
    const std::vector<CashMovementRow> movements = co_await db.run(readMovements);
    stillOpen();
    const auto readRefunds = [shiftId](Sql& sql) { return RefundsDao(sql).listForShift(shiftId); };
    const std::vector<RefundRow> refunds = co_await db.run(readRefunds);
    co_return computeShiftSummary(cashMethodIds, movements, orders, refunds);
}

QCoro::Task<ShiftSummaryReading> ShiftCloser::readSummary(QString shiftId)
{
    const QString tenantId = m_session.value().tenantId;
    ShiftSummaryReading reading;
    // The methods only name the drawer's takings; a close must not wait on the cloud for them.
    const std::optional<QList<PaymentMethod>> methods =
        co_await firstWithin(m_clock, kCloudLimitMs, paymentMethodsOrCash(m_methods, tenantId));
    // The id "cash" counts as cash in any case, so after a timeout the drawer still has its plain
    // cash takings. Methods marked cashLike join it when the list arrives.
    QSet<QString> cashIds{QStringLiteral("cash")};
    if (methods) {
        reading.methods = *methods;
        for (const PaymentMethod& method : *methods) {
            if (method.cashLike) {
                cashIds.insert(method.id);
            }
        }
    }
    reading.summary = co_await summarizeShift(m_db, tenantId, shiftId, cashIds);
    co_return reading;
}

// The outcome has three levels: failure when the close itself failed and nothing more was tried,
// cloudBehind when the shift is closed but a later record is missing, closed when all went
// through.
QCoro::Task<CloseOutcome> ShiftCloser::closeCounted(ShiftRow shift, Piastres countedPiastres, QString visaRef,
                                                    QList<CloseDelivery> deliveries)
{
    const PosSession session = m_session.value();
    CloseOutcome outcome;
    try {
        outcome.closed = co_await m_shifts.closeShift(shift, countedPiastres, session.tenantId);
    } catch (const std::exception& error) {
        co_return CloseOutcome::failure(QString::fromUtf8(error.what()));
    }
    // A reference of blanks only counts as none and is not sent.
    if (const QString trimmed = visaRef.trimmed(); !trimmed.isEmpty()) {
        outcome.visaRefNotSaved = !co_await saveVisaRef(session.tenantId, shift.id, trimmed);
    }
    // Tried even when the reference could not be saved, so each flag tells of its own step.
    if (!deliveries.isEmpty()) {
        outcome.deliveriesNotRecorded = !co_await recordDeliveries(session, shift.id, deliveries);
    }
    outcome.kind = outcome.visaRefNotSaved || outcome.deliveriesNotRecorded ? CloseOutcome::Kind::cloudBehind
                                                                            : CloseOutcome::Kind::closed;
    co_return outcome;
}

// Closes with a counted amount of 0. Unlike closeCounted it catches nothing, so a failure reaches
// the caller.
QCoro::Task<void> ShiftCloser::closeCashless(ShiftRow shift)
{
    co_await m_shifts.closeShift(shift, 0, m_session.value().tenantId);
}

// Returns false instead of throwing, because the shift is already closed when this runs.
QCoro::Task<bool> ShiftCloser::saveVisaRef(QString tenantId, QString shiftId, QString visaRef)
{
    try {
        // Merged into the shift's document, so its other fields stay as they are.
        const cloud::Map merge{{QStringLiteral("visaSettlementRef"), cloud::Value(visaRef)},
                               {QStringLiteral("updatedAt"), cloud::Value(m_clock.nowMs())}};
        // Makes the exception for a write that exceeds the limit; the catch below turns it into
        // false like any other failure.
        const std::function<std::exception_ptr()> late = [] {
            return std::make_exception_ptr(std::runtime_error("the shift document did not take the reference in time"));
        };
        co_await within(m_clock, kCloudLimitMs, m_store.merge(shiftDocument(tenantId, shiftId), merge), late);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

// Sends all deliveries in one call, so the single result stands for the whole list.
QCoro::Task<bool> ShiftCloser::recordDeliveries(PosSession session, QString shiftId, QList<CloseDelivery> deliveries)
{
    FinanceRepository::ShiftDeliveries handOver{
        .branchId = session.branchId, .byName = session.cashierName, .deliveries = {}, .shiftId = shiftId};
    for (const CloseDelivery& delivery : deliveries) {
        handOver.deliveries.append(
            ShiftDelivery{.kind = delivery.kind, .targetId = delivery.id, .amountPiastres = delivery.amountPiastres});
    }
    try {
        co_await m_finance.recordShiftDeliveries(handOver);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<QMap<QString, QString>> ShiftCloser::readCategoryNames(AppLanguage language)
{
    QMap<QString, QString> names;
    const std::optional<QList<ExpenseCategory>> categories =
        co_await firstWithin(m_clock, kCloudLimitMs, m_categories.list(m_session.value().tenantId));
    // A list that did not come in time gives an empty map, not an error.
    for (const ExpenseCategory& category : categories.value_or(QList<ExpenseCategory>{})) {
        names.insert(category.id, category.displayName(language == AppLanguage::Arabic));
    }
    co_return names;
}

// Collects the names of the treasuries and custodies first, then the expenses of the shift, and
// joins them in treasuryExpensesFrom.
QCoro::Task<QList<TreasuryExpense>> ShiftCloser::readTreasuryExpenses(QString shiftId,
                                                                      QMap<QString, QString> categoryNames,
                                                                      AppLanguage language)
{
    const QString tenantId = m_session.value().tenantId;
    QMap<QString, QString> sourceNames;
    try {
        const cloud::DocumentPath tenant = cloud::tenantDocument(tenantId);
        // Both collections fill one map by document id; if an id occurred in both, the custody's
        // name, read later, would stay.
        for (const QString& kind : {QStringLiteral("treasuries"), QStringLiteral("custodies")}) {
            const cloud::Query everyOne{tenant.collection(kind), {}, std::nullopt};
            const std::optional<QList<cloud::DocumentSnapshot>> sources =
                co_await firstWithin(m_clock, kCloudLimitMs, m_store.query(everyOne));
            // If either list of sources is late the result is empty, and the expenses are not
            // asked for.
            if (!sources) {
                co_return {};
            }
            for (const cloud::DocumentSnapshot& source : *sources) {
                // A source without a readable name is left out of the map.
                if (const auto name = document_fields::text(source, QStringLiteral("name"))) {
                    sourceNames.insert(source.id(), *name);
                }
            }
        }
        const cloud::Query ofTheShift =
            cloud::Query{tenant.collection(QStringLiteral("expenses")), {}, std::nullopt}.where(
                QStringLiteral("shiftId"), cloud::Value(shiftId));
        const std::optional<QList<cloud::DocumentSnapshot>> expenses =
            co_await firstWithin(m_clock, kCloudLimitMs, m_store.query(ofTheShift));
        co_return treasuryExpensesFrom(expenses.value_or(QList<cloud::DocumentSnapshot>{}), sourceNames, categoryNames,
                                       language);
    } catch (const std::exception&) {
        co_return {};  // a tenant id that names no document
    }
}

// Starts to listen at once and reports later values through changed.
ShiftTips::ShiftTips(Container& container, const QString& shiftId, QObject* parent) : QObject(parent)
{
    const QString tenantId = container.read(posSessionProvider).value().tenantId;
    // Without a tenant there is no document to listen to, so the tips are 0 from the start.
    if (tenantId.isEmpty()) {
        m_value = 0;
        return;
    }
    // The callbacks hold this guarded pointer instead of `this`, so one that arrives after the
    // object was deleted does nothing.
    QPointer<ShiftTips> self(this);
    const auto onSnapshot = [self](const cloud::DocumentSnapshot& snapshot) {
        if (!self) {
            return;
        }
        const cloud::Value* total = document_fields::present(snapshot, QStringLiteral("totalTips_piastres"));
        if (total == nullptr) {
            // A missing field means no tips so far, and listening goes on.
            self->set(0);
        } else if (const std::optional<std::int64_t> tips = document_fields::truncated(*total)) {
            self->set(*tips);
        } else {
            // A field that is there but cannot be read as a number gives 0 and ends the listening,
            // so later snapshots are no longer followed.
            self->set(0);
            self->m_listener.stop();
        }
    };
    const auto onError = [self](const cloud::CloudError&) {
        if (self) {
            self->set(0);
        }
    };
    try {
        m_listener =
            container.read(firestoreProvider)
                .listenDocument(shiftDocument(tenantId, shiftId),
                                container.read(cloudSettingsProvider).pollIntervals.standard, onSnapshot, onError);
    } catch (const std::exception&) {
        // Assigned directly, since nobody can be connected to changed while the constructor still
        // runs.
        m_value = 0;
    }
}

// Polling may bring the same figure again; only a different one is stored and signalled.
void ShiftTips::set(Piastres tips)
{
    if (m_value == tips) {
        return;
    }
    m_value = tips;
    emit changed();
}

}  // namespace velbay
