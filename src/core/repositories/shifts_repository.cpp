/*
 * Opens and closes a cashier's shifts and finds the ones still open, keeping the till's own table
 * and the cloud in step. Opening asks the cloud first and falls back to a local row with a queued
 * registration; closing stores and queues first and then tries the cloud directly. Finding open
 * shifts prefers the cloud's answer and turns to the local table when none comes in time. Where a
 * local change needs a queue entry, both are written in one transaction, so neither can exist
 * without the other.
 */
#include "core/repositories/shifts_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/db/daos/shifts_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/session/session_guard.h"
#include "core/state/first_within.h"
#include "core/sync/sync_operation.h"
#include "core/utils/ids.h"

#include <cmath>
#include <stdexcept>

namespace velbay {
namespace {

// The widest real that still converts to a 64-bit integer without overflow.
constexpr double kMostWholeNumber = 9.0e18;

// A member that must be a text when present.
std::optional<QString> textMember(const cloud::DocumentSnapshot& shift, const QString& key)
{
    const cloud::Value* value = shift.field(key);
    if (value == nullptr || value->isNull()) {
        return std::nullopt;
    }
    auto text = value->stringValue();
    // A member of the wrong type throws instead of reading as absent, so a malformed document is
    // not taken for one that lacks the member.
    if (!text) {
        throw std::invalid_argument("shift member is not a text");
    }
    return text;
}

// A member that must be a number when present, truncated to an integer.
std::optional<std::int64_t> integerMember(const cloud::DocumentSnapshot& shift, const QString& key)
{
    const cloud::Value* value = shift.field(key);
    if (value == nullptr || value->isNull()) {
        return std::nullopt;
    }
    // Whole numbers are taken as they are; going through a double would lose precision above 2^53.
    if (const auto whole = value->intValue()) {
        return whole;
    }
    const auto real = value->doubleValue();
    // The range is checked before the cast, since converting a double that does not fit 64 bits is
    // undefined behaviour. NaN and infinities are refused here as well.
    if (!real || !std::isfinite(*real) || std::fabs(*real) > kMostWholeNumber) {
        throw std::invalid_argument("shift member is not a number");
    }
    // Cuts towards zero: 1250.9 becomes 1250 and -1250.9 becomes -1250.
    return static_cast<std::int64_t>(std::trunc(*real));
}

// The direct close: true once the cloud has taken it.
QCoro::Task<bool> mergeClose(cloud::DocumentStore& store, cloud::DocumentPath shift, cloud::Map close,
                             std::chrono::milliseconds limit)
{
    // Path and map are owned by this coroutine, so they outlive the caller's copies; the store is
    // only referenced and must outlive the merge.
    co_await store.merge(std::move(shift), std::move(close), limit);
    co_return true;
}

}  // namespace

// Fills gaps with what the caller knows: an absent cashier becomes the one asked for, absent
// opening figures become 0, and an absent update time becomes the opening time. The closing
// figures stay empty when absent. The status is set to open without reading the document's, so
// callers must pick out open shifts first, as cloudOpenShifts does. Throws std::invalid_argument
// on a member of the wrong type.
ShiftRow openShiftRowFromDocument(const cloud::DocumentSnapshot& shift, const QString& cashierId,
                                  const QString& tenantId)
{
    ShiftRow row;
    row.id = shift.id();
    row.tenantId = tenantId;
    row.branchId = textMember(shift, QStringLiteral("branchId")).value_or(QString());
    row.cashierId = textMember(shift, QStringLiteral("cashierId")).value_or(cashierId);
    row.openedAtUtcMs = integerMember(shift, QStringLiteral("openedAt")).value_or(0);
    row.closedAtUtcMs = integerMember(shift, QStringLiteral("closedAt"));
    row.openingCashPiastres = integerMember(shift, QStringLiteral("openingFloat_piastres")).value_or(0);
    row.closingCashPiastres = integerMember(shift, QStringLiteral("closingFloat_piastres"));
    row.status = ShiftStatus::open;
    row.updatedAtUtcMs = integerMember(shift, QStringLiteral("updatedAt")).value_or(row.openedAtUtcMs);
    return row;
}

QCoro::Task<ShiftRow> ShiftsRepository::openShift(QString deviceId, std::int64_t openingFloatPiastres,
                                                  PosSession session)
{
    ShiftRow row;
    // The id is chosen before the cloud is asked, so the request, the local row and a queued
    // registration all name the same shift.
    row.id = newId();
    bool offline = false;
    const ShiftRemote::OpenShiftRequest request{.branchId = session.branchId,
                                                .cashierName = session.cashierName,
                                                .deviceId = deviceId,
                                                .openingFloatPiastres = openingFloatPiastres,
                                                .shiftId = row.id};
    try {
        row.openedAtUtcMs = co_await m_remote.openShift(request);
    } catch (const ShiftOpenException& error) {
        // Only these two codes let the shift open on the till alone. Other refusals go to the
        // caller, with nothing stored or queued.
        if (error.code() != QLatin1String("offline") && error.code() != QLatin1String("unauthenticated")) {
            throw;
        }
        row.openedAtUtcMs = m_clock.nowMs();
        // Only noted here, because a coroutine cannot co_await inside a catch block; the storing
        // follows below.
        offline = true;
    }
    row.tenantId = session.tenantId;
    row.branchId = session.branchId;
    row.cashierId = session.cashierId;
    row.openingCashPiastres = openingFloatPiastres;
    row.status = ShiftStatus::open;
    // Follows the opening time, which is the cloud's when it answered and the till's clock
    // otherwise.
    row.updatedAtUtcMs = row.openedAtUtcMs;

    if (!offline) {
        // The cloud function has made the cloud document: nothing to queue.
        co_await m_db.run(&ShiftsDao::upsert, row);
        co_return row;
    }
    const auto storeWithRegistration =
        [row, queued = registerOperation(row, deviceId, session.cashierName, m_clock.nowMs())](Sql& sql) {
            ShiftsDao(sql).upsert(row);
            SyncQueueDao(sql).enqueue(queued);
        };
    co_await m_db.transaction(storeWithRegistration);
    co_return row;
}

// Returns the closed copy once the local row and the queue entry are committed. If that
// transaction throws, the cloud is not asked and the caller gets the error. After it, a
// std::exception from the direct close no longer changes the result.
QCoro::Task<ShiftRow> ShiftsRepository::closeShift(ShiftRow shift, std::int64_t closingCashPiastres, QString tenantId)
{
    // One reading serves the row, the queued close and the direct merge, so whichever reaches the
    // cloud writes the same times.
    const std::int64_t now = m_clock.nowMs();
    ShiftRow closed = shift;
    closed.closedAtUtcMs = now;
    closed.closingCashPiastres = closingCashPiastres;
    closed.status = ShiftStatus::closed;
    closed.updatedAtUtcMs = now;
    const auto storeWithUpsert = [closed, queued = upsertOperation(closed, tenantId, now)](Sql& sql) {
        ShiftsDao(sql).upsert(closed);
        SyncQueueDao(sql).enqueue(queued);
    };
    co_await m_db.transaction(storeWithUpsert);

    // Best effort: the queued close reaches the cloud later whatever happens here. Every member is set,
    // none counted, so a second copy of this merge (Qt resends a request once on a reset connection) or
    // the queued close after it writes the same close again.
    try {
        const cloud::DocumentPath document =
            cloud::tenantDocument(tenantId).collection(QStringLiteral("shifts")).document(closed.id);
        // Names just the members that closing changes; the merge leaves the rest of the cloud
        // shift alone, while the queued operation carries the whole shift.
        const cloud::Map close = {
            {QStringLiteral("status"), ShiftStatus::closed},
            {QStringLiteral("closedAt"), now},
            {QStringLiteral("closingFloat_piastres"), closingCashPiastres},
            {QStringLiteral("updatedAt"), now},
        };
        QCoro::Task<bool> merging = mergeClose(m_store, document, close, std::chrono::milliseconds(kCloudCloseLimitMs));
        // The outcome is dropped on purpose: success, refusal and running out of time all lead to
        // the same return, as the queue entry is already stored.
        co_await firstWithin(m_clock, kCloudCloseLimitMs, std::move(merging));
    } catch (const std::exception&) {
        // An id that cannot name a document: the queued close is refused in its turn.
    }
    co_return closed;
}

// Describes a shift opened without the cloud, so that it can be registered there later. "openedAt"
// is the row's opening time, not the time of delivery; nowMs goes to the queue row alone.
SyncQueueRow ShiftsRepository::registerOperation(const ShiftRow& row, const QString& deviceId,
                                                 const QString& cashierName, std::int64_t nowMs)
{
    nlohmann::ordered_json payload;
    payload["tenantId"] = row.tenantId.toStdString();
    payload["shiftId"] = row.id.toStdString();
    payload["branchId"] = row.branchId.toStdString();
    payload["cashierId"] = row.cashierId.toStdString();
    payload["cashierName"] = cashierName.toStdString();
    payload["openingFloatPiastres"] = row.openingCashPiastres;
    payload["openedAt"] = row.openedAtUtcMs;
    payload["deviceId"] = deviceId.toStdString();
    return syncop::queueRow(syncop::shiftRegister, payload, nowMs);
}

// Packs the full shift for the queue. The status is written as closed whatever the row says, so
// this fits closing only and must not be used to queue an open shift.
SyncQueueRow ShiftsRepository::upsertOperation(const ShiftRow& row, const QString& tenantId, std::int64_t nowMs)
{
    // Keeps the key with an explicit null when there is no value, instead of leaving the key out.
    const auto orNull = [](const std::optional<std::int64_t>& value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json body;
    body["id"] = row.id.toStdString();
    body["tenantId"] = row.tenantId.toStdString();
    body["branchId"] = row.branchId.toStdString();
    body["cashierId"] = row.cashierId.toStdString();
    body["openedAt"] = row.openedAtUtcMs;
    body["closedAt"] = orNull(row.closedAtUtcMs);
    body["openingFloat_piastres"] = row.openingCashPiastres;
    body["closingFloat_piastres"] = orNull(row.closingCashPiastres);
    body["status"] = ShiftStatus::closed.toStdString();
    body["updatedAt"] = row.updatedAtUtcMs;
    nlohmann::ordered_json envelope;
    envelope["tenantId"] = tenantId.toStdString();
    envelope["shift"] = std::move(body);
    return syncop::queueRow(syncop::shiftUpsert, envelope, nowMs);
}

// False covers two cases: the shift is stored here and not closed, or it is not stored here at
// all. Callers cannot read it as proof that the shift is open.
QCoro::Task<bool> ShiftsRepository::closedOnTill(AppDatabase& db, QString shiftId)
{
    const auto readStatus = [shiftId = std::move(shiftId)](Sql& sql) {
        const std::optional<ShiftRow> row = sql.selectOne<ShiftRow>("WHERE \"id\" = ?", shiftId);
        return row && row->status == ShiftStatus::closed;
    };
    co_return co_await db.run(readStatus);
}

QCoro::Task<std::vector<ShiftRow>> ShiftsRepository::openShiftsForCashier(QString cashierId, QString tenantId)
{
    // The cashier waits on this answer to enter a branch: a network that takes the request and never
    // answers is given a moment on the till's clock, not the request's own limit.
    auto cloudRead = firstWithin(m_clock, kOpenShiftsWaitMs, cloudOpenShifts(cashierId, tenantId));
    std::optional<std::vector<ShiftRow>> fromCloud = co_await std::move(cloudRead);
    // An empty list from the cloud is an answer too: it is returned as it is, and the local table
    // is not consulted.
    if (fromCloud) {
        co_return std::move(*fromCloud);
    }
    // Offline, too slow, refused or unreadable: the till's own record still knows its shifts.
    const auto listLocal = [=](Sql& sql) { return ShiftsDao(sql).listOpenForCashier(tenantId, cashierId); };
    // The DAO takes the tenant before the cashier, the reverse of this method's parameters. Both
    // are QString, so a swap would compile unnoticed.
    co_return co_await m_db.run(listLocal);
}

// Asks by cashier alone and sorts out the open shifts here. One open shift with a malformed
// member, or any shift whose status is not a text, throws and fails the whole answer, so
// openShiftsForCashier uses the local list rather than a partial one.
QCoro::Task<std::vector<ShiftRow>> ShiftsRepository::cloudOpenShifts(QString cashierId, QString tenantId)
{
    const cloud::Query byCashier =
        cloud::Query{tenantShifts(tenantId), {}, std::nullopt}.where(QStringLiteral("cashierId"), cashierId);
    const QList<cloud::DocumentSnapshot> shifts = co_await m_store.query(byCashier, kCloudReadLimit);
    std::vector<ShiftRow> open;
    for (const cloud::DocumentSnapshot& shift : shifts) {
        // A shift without a status does not equal open and is skipped. Closed shifts are skipped
        // before their other members are read, so a bad number in an old one does no harm.
        if (textMember(shift, QStringLiteral("status")) == ShiftStatus::open) {
            open.push_back(openShiftRowFromDocument(shift, cashierId, tenantId));
        }
    }
    co_return open;
}

std::unique_ptr<Watched<std::optional<ShiftRow>>> ShiftsRepository::watchActive(const QString& branchId,
                                                                                const QString& cashierId,
                                                                                const QString& tenantId)
{
    // The ids change order on the way to the DAO: branch, cashier, tenant here, but tenant,
    // cashier, branch there.
    return ShiftsDao::watchActive(m_db, tenantId, cashierId, branchId);
}

}  // namespace velbay
