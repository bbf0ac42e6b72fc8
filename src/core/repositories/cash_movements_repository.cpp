/*
 * Turns one cash movement into a local row and a queued cloud operation. Both public calls end in
 * record(), which fills the row, has createOperation() build the queued JSON from that same row,
 * and writes the two in one transaction, so neither is stored without the other. The caller gets
 * the row back once that transaction has finished.
 */
#include "core/repositories/cash_movements_repository.h"

#include "core/db/daos/cash_movements_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/models/json_fields.h"
#include "core/sync/sync_operation.h"
#include "core/utils/ids.h"

namespace velbay {

CashMovementsRepository::CashMovementsRepository(AppDatabase& db, Clock& clock) : m_db(db), m_clock(clock) {}

QCoro::Task<CashMovementRow> CashMovementsRepository::recordPaidIn(std::int64_t amountPiastres,
                                                                   std::optional<QString> note, PosSession session,
                                                                   QString shiftId)
{
    // The two empty values are the category and the item, in that order; the type text is what
    // sets this movement apart from an expense.
    co_return co_await record(amountPiastres, std::nullopt, std::nullopt, std::move(note), std::move(session),
                              std::move(shiftId), CashMovementType::paidIn);
}

QCoro::Task<CashMovementRow> CashMovementsRepository::recordExpense(std::int64_t amountPiastres,
                                                                    std::optional<QString> categoryId,
                                                                    std::optional<QString> itemId,
                                                                    std::optional<QString> note, PosSession session,
                                                                    QString shiftId)
{
    // Category and item share one type, so the compiler would not notice if they were swapped
    // here.
    co_return co_await record(amountPiastres, std::move(categoryId), std::move(itemId), std::move(note),
                              std::move(session), std::move(shiftId), CashMovementType::expense);
}

QCoro::Task<CashMovementRow> CashMovementsRepository::record(std::int64_t amountPiastres,
                                                             std::optional<QString> categoryId,
                                                             std::optional<QString> itemId, std::optional<QString> note,
                                                             PosSession session, QString shiftId, QString type)
{
    CashMovementRow row;
    row.id = newId();
    row.tenantId = session.tenantId;
    row.branchId = session.branchId;
    row.shiftId = shiftId;
    row.cashierId = session.cashierId;
    row.type = type;
    row.amountPiastres = amountPiastres;
    row.categoryId = categoryId;
    row.note = note;
    row.createdAtUtcMs = m_clock.nowMs();
    // The queue row is built from the finished row before the transaction starts, and the lambda
    // holds its own copies of both. The clock is read a second time here, so the operation's time
    // can be slightly later than the row's createdAtUtcMs.
    const auto write = [row, queued = createOperation(row, itemId, m_clock.nowMs())](Sql& sql) {
        CashMovementsDao(sql).insertRow(row);
        SyncQueueDao(sql).enqueue(queued);
    };
    co_await m_db.transaction(write);
    co_return row;
}

SyncQueueRow CashMovementsRepository::createOperation(const CashMovementRow& row, const std::optional<QString>& itemId,
                                                      std::int64_t nowMs)
{
    // An ordered_json keeps its keys in the order they are assigned, so moving these lines changes
    // the queued text.
    nlohmann::ordered_json movement;
    movement["id"] = row.id.toStdString();
    movement["tenantId"] = row.tenantId.toStdString();
    movement["branchId"] = row.branchId.toStdString();
    movement["shiftId"] = row.shiftId.toStdString();
    movement["cashierId"] = row.cashierId.toStdString();
    movement["type"] = row.type.toStdString();
    movement["amount_piastres"] = row.amountPiastres;
    // The optional fields are assigned whether or not they hold a value, so their keys are present
    // in each queued movement.
    movement["categoryId"] = json_fields::textOrNull(row.categoryId);
    movement["itemId"] = json_fields::textOrNull(itemId);
    movement["note"] = json_fields::textOrNull(row.note);
    movement["createdAt"] = row.createdAtUtcMs;

    nlohmann::ordered_json envelope;
    envelope["tenantId"] = row.tenantId.toStdString();
    envelope["movement"] = std::move(movement);
    return syncop::queueRow(syncop::cashMovementCreate, envelope, nowMs);
}

}  // namespace velbay
