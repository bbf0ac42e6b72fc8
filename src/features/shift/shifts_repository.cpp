/*
 * Answers which shifts a cashier has open and keeps the active one as live state.
 * openShiftsForCashier asks the cloud first and turns to the local table only when that attempt
 * throws, so the strict member readers, by throwing on a badly typed field, also steer it there.
 * ActiveShiftNotifier takes another path: it watches the local table alone and starts over when
 * the session it depends on changes.
 */
#include "features/shift/shifts_repository.h"

#include "core/db/daos/shifts_dao.h"
#include "features/pos/session_guard.h"

#include <cmath>
#include <stdexcept>

namespace velbay {
namespace {

// The widest real that still converts to a 64-bit integer without overflow.
constexpr double kMostWholeNumber = 9.0e18;

// A member that must be a text when present.
std::optional<QString> textMember(const cloud::DocumentSnapshot& shift, const QString& key)
{
    // An absent member and an explicit null both give nothing, leaving the default to the caller;
    // another type throws and so gives up the whole cloud list, not just this shift.
    const cloud::Value* value = shift.field(key);
    if (value == nullptr || value->isNull()) {
        return std::nullopt;
    }
    auto text = value->stringValue();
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
    // Whole numbers return here without passing through a double, which would lose exactness above
    // 2^53.
    if (const auto whole = value->intValue()) {
        return whole;
    }
    const auto real = value->doubleValue();
    if (!real || !std::isfinite(*real) || std::fabs(*real) > kMostWholeNumber) {
        throw std::invalid_argument("shift member is not a number");
    }
    return static_cast<std::int64_t>(std::trunc(*real));
}

ShiftRow rowFromDocument(const cloud::DocumentSnapshot& shift, const QString& cashierId, const QString& tenantId)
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
    // Falls back to the opening time, so openedAtUtcMs has to be filled first.
    row.updatedAtUtcMs = integerMember(shift, QStringLiteral("updatedAt")).value_or(row.openedAtUtcMs);
    return row;
}

}  // namespace

QCoro::Task<std::vector<ShiftRow>> ShiftsRepository::openShiftsForCashier(QString cashierId, QString tenantId)
{
    try {
        // The co_await belongs inside the try, or a failed cloud read would escape it. An empty
        // cloud list is a valid answer and does not lead to the local read.
        co_return co_await cloudOpenShifts(cashierId, tenantId);
    } catch (const std::exception&) {
        // Offline, too slow, refused or unreadable: the till's own record still knows its shifts.
    }
    // Placed after the handler because co_await is not allowed inside a catch block; an error here
    // reaches the caller.
    co_return co_await m_db.run(
        [=](Sql& sql) { return ShiftsDao(sql).listOpenForCashier(tenantId, cashierId); });
}

QCoro::Task<std::vector<ShiftRow>> ShiftsRepository::cloudOpenShifts(QString cashierId, QString tenantId)
{
    const cloud::Query byCashier =
        cloud::Query{tenantShifts(tenantId), {}, std::nullopt}.where(QStringLiteral("cashierId"), cashierId);
    const QList<cloud::DocumentSnapshot> shifts = co_await m_store.query(byCashier, kCloudReadLimit);
    std::vector<ShiftRow> open;
    for (const cloud::DocumentSnapshot& shift : shifts) {
        // The query filters by cashier only, so the status is checked here; a shift without one is
        // left out.
        if (textMember(shift, QStringLiteral("status")) == ShiftStatus::open) {
            open.push_back(rowFromDocument(shift, cashierId, tenantId));
        }
    }
    co_return open;
}

std::unique_ptr<Watched<std::optional<ShiftRow>>> ShiftsRepository::watchActive(const QString& branchId,
                                                                              const QString& cashierId,
                                                                              const QString& tenantId)
{
    // The ids go on in a different order than they arrive, and as all three are QString a swap
    // would still compile.
    return ShiftsDao::watchActive(m_db, tenantId, cashierId, branchId);
}

ActiveShiftNotifier::ActiveShiftNotifier(PosSessionNotifier& session, ShiftsRepository& shifts)
    : m_session(session), m_shifts(shifts), m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void ActiveShiftNotifier::build(BuildScope& scope)
{
    using Value = AsyncValue<std::optional<ShiftRow>>;
    const PosSession session = m_session.value();
    if (!session.isSignedIn() || session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        setValue(Value::ready(std::nullopt));
        return;
    }
    // Replaces the previous session's shift before the new watch answers, so it can't be taken for
    // the current one.
    setValue(Value::loading());
    auto* active = scope.keep(m_shifts.watchActive(session.branchId, session.cashierId, session.tenantId));
    // An ended build is only deleted later, so its watch is silenced by the guard, not by its deletion.
    connect(active, &WatchedQuery::changed, &scope, [this, active, alive = Guard(&scope)] {
        if (alive) {
            setValue(Value::ready(active->value()));
        }
    });
    connect(active, &WatchedQuery::failed, &scope, [this, alive = Guard(&scope)](const QString& message) {
        // Only a failure before the first answer is shown; later ones leave the last shift
        // standing. A change after a failure still sets a ready value.
        if (alive && value().isLoading()) {
            setValue(Value::failed(message));
        }
    });
}

}  // namespace velbay
