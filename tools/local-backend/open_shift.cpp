#include "local-backend/open_shift.h"

#include "local-backend/callable_functions.h"
#include "local-backend/caller_permissions.h"
#include "local-backend/identity.h"

#include "core/cloud/cloud_error.h"
#include "core/device/device_liveness.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QSet>

#include <cmath>

namespace velbay::backend {
namespace {

constexpr int kDefaultOpenPosLimit = 3;
// A platform name is a short word; a longer text is cut rather than stored whole in every shift.
constexpr int kPlatformLength = 40;

const QString kOpen = QStringLiteral("open");
const QString kCaptain = QStringLiteral("captain");

CallableError invalidArgument(const QString& message)
{
    return CallableError(QStringLiteral("invalid-argument"), message, QStringLiteral("invalid_argument"));
}

CallableError notOwnShift()
{
    return CallableError(QStringLiteral("permission-denied"), QStringLiteral("A shift is opened by its own cashier."),
                         QStringLiteral("not_own_shift"));
}

QString textMember(const nlohmann::json& data, const char* key)
{
    if (!data.is_object() || !data.contains(key) || !data[key].is_string()) {
        return {};
    }
    return QString::fromStdString(data[key].get<std::string>());
}

QString textField(const cloud::DocumentSnapshot& document, const QString& key)
{
    const cloud::Value* value = document.field(key);
    return value ? value->stringValue().value_or(QString()) : QString();
}

// The openings of one tenant run one after another, so that the checks and the write of two concurrent
// openings for the same cashier or branch cannot both pass.
class TenantTurns : public QObject {
    Q_OBJECT
public:
    QSet<QString> busy;

signals:
    void released();
};

TenantTurns& turns()
{
    static TenantTurns instance;
    return instance;
}

class Turn {
public:
    explicit Turn(QString key) : m_key(std::move(key)) {}
    ~Turn()
    {
        turns().busy.remove(m_key);
        emit turns().released();
    }

private:
    QString m_key;
};

// How far a till's clock may run ahead of ours when it dates a shift it opened offline, and the earliest
// time such a shift can have opened: no till of ours ran before 2020, so an earlier date (1970, a clock
// reset) is no opening that happened.
constexpr std::int64_t kOpeningClockAheadMs = 60'000;
constexpr std::int64_t kEarliestOpeningMs = 1'577'836'800'000;  // 2020-01-01T00:00:00Z

const QString kOpenPermission = QStringLiteral("pos.shift.open");

bool openedWithinOurClock(std::optional<std::int64_t> openedAt, std::int64_t nowMs)
{
    return openedAt && *openedAt >= kEarliestOpeningMs && *openedAt <= nowMs + kOpeningClockAheadMs;
}

// A till is live by its device document's heartbeat; a device id that cannot name a document names none.
QCoro::Task<bool> deviceIsLive(cloud::DocumentStore& store, const cloud::DocumentPath& tenant, QString deviceId,
                               std::int64_t nowMs)
{
    cloud::DocumentPath devicePath;
    try {
        devicePath = tenant.collection(QStringLiteral("devices")).document(deviceId);
    } catch (const cloud::CloudError&) {
        co_return false;
    }
    const auto device = co_await store.get(devicePath);
    const std::optional<std::int64_t> lastSeen = lastSeenAtMs(device);
    co_return lastSeen&&* lastSeen > 0 && isLiveAt(*lastSeen, nowMs);
}

// A shift opened offline by `cashierId` whose registration arrives under another user: the till that
// opened it replays it under whoever signs in there next. It is taken only where such a replay can come
// from: the caller signed in on the till it names (the identity of a sign-in names its till), that till
// is live and serves the branch, the cashier it names is an active user who works at that branch and may
// open a shift (the caller, checked before, works there too), and it opened within our clock. Anything
// else is a shift in a colleague's name.
QCoro::Task<void> refuseUnlessOpenedOnTheCallersTill(cloud::DocumentStore& store, const cloud::DocumentPath& tenant,
                                                     const Identity& caller, const QString& branchId,
                                                     const QString& deviceId, const QString& cashierId,
                                                     std::optional<std::int64_t> openedAt, std::int64_t nowMs)
{
    if (!openedWithinOurClock(openedAt, nowMs) || deviceId.isEmpty() || deviceId != caller.deviceId) {
        throw notOwnShift();
    }
    cloud::DocumentPath devicePath;
    cloud::DocumentPath userPath;
    try {
        devicePath = tenant.collection(QStringLiteral("devices")).document(deviceId);
        userPath = tenant.collection(QStringLiteral("users")).document(cashierId);
    } catch (const cloud::CloudError&) {
        throw notOwnShift();
    }
    const cloud::DocumentSnapshot device = co_await store.get(devicePath);
    const std::optional<std::int64_t> lastSeen = lastSeenAtMs(device);
    if (textField(device, QStringLiteral("branchId")) != branchId || !lastSeen || !isLiveAt(*lastSeen, nowMs)) {
        throw notOwnShift();
    }
    const cloud::DocumentSnapshot user = co_await store.get(userPath);
    const cloud::Value* active = user.field(QStringLiteral("active"));
    if (!user.exists || active == nullptr || active->boolValue() != std::optional<bool>(true)) {
        throw notOwnShift();
    }
    const Identity cashier = co_await identityOfUser(store, tenant.id(), user);
    if ((!cashier.branchIds.isEmpty() && !cashier.branchIds.contains(branchId)) ||
        !holdsPermission(cashier.permissions, kOpenPermission)) {
        throw notOwnShift();
    }
}

// Throws the conflict that keeps the cashier from opening `shiftId` (its own document never counts).
QCoro::Task<void> refuseWhenTheCashierOrBranchIsTaken(cloud::DocumentStore& store, const cloud::DocumentPath& tenant,
                                                      const QString& shiftId, const QString& cashierId,
                                                      const QString& branchId, const QString& deviceId,
                                                      std::int64_t nowMs)
{
    const cloud::CollectionPath shifts = tenant.collection(QStringLiteral("shifts"));
    cloud::Query query;
    query.collection = shifts;
    const cloud::Query cashierOpen =
        query.where(QStringLiteral("cashierId"), cashierId).where(QStringLiteral("status"), kOpen);
    const auto cashierShifts = co_await store.query(cashierOpen);
    for (const auto& shift : cashierShifts) {
        if (shift.id() == shiftId || textField(shift, QStringLiteral("kind")) == kCaptain) {
            continue;
        }
        // Her shift on a till that has gone quiet holds her no longer: she goes on at another till, as the
        // tills' own sign-in check lets her. One that names no till, or this very till, still holds.
        const QString otherDevice = textField(shift, QStringLiteral("deviceId"));
        bool holds = otherDevice.isEmpty() || otherDevice == deviceId;
        if (!holds) {
            holds = co_await deviceIsLive(store, tenant, otherDevice, nowMs);
        }
        if (holds) {
            throw CallableError(QStringLiteral("failed-precondition"),
                                QStringLiteral("Cashier already has an open shift."), QStringLiteral("already_open"));
        }
    }

    int limit = kDefaultOpenPosLimit;
    const cloud::DocumentPath branchPath = tenant.collection(QStringLiteral("config"))
                                               .document(QStringLiteral("branches"))
                                               .collection(QStringLiteral("items"))
                                               .document(branchId);
    const auto branch = co_await store.get(branchPath);
    if (const cloud::Value* configured = branch.field(QStringLiteral("maxOpenPos"))) {
        const double value = configured->numberValue().value_or(0);
        if (value > 0 && value <= 50) {
            limit = std::max(1, static_cast<int>(std::floor(value)));
        }
    }

    const cloud::Query branchOpen =
        query.where(QStringLiteral("branchId"), branchId).where(QStringLiteral("status"), kOpen);
    const auto branchShifts = co_await store.query(branchOpen);
    int live = 0;
    for (const auto& shift : branchShifts) {
        const QString otherDevice = textField(shift, QStringLiteral("deviceId"));
        if (shift.id() == shiftId || textField(shift, QStringLiteral("kind")) == kCaptain ||
            (!otherDevice.isEmpty() && otherDevice == deviceId)) {
            continue;
        }
        // A till is live by its device's heartbeat alone: a shift that names no device, or a device that
        // cannot be named, would otherwise keep the branch full for good, and nothing in a till closes it.
        if (!otherDevice.isEmpty()) {
            const bool deviceLive = co_await deviceIsLive(store, tenant, otherDevice, nowMs);
            live += deviceLive ? 1 : 0;
        }
    }
    if (live >= limit) {
        throw CallableError(QStringLiteral("failed-precondition"), QStringLiteral("Branch is at its open-POS limit."),
                            QStringLiteral("branch_full"));
    }
}

QCoro::Task<nlohmann::ordered_json> openShift(CallContext& call)
{
    const nlohmann::json& data = call.data;
    const QString shiftId = textMember(data, "shiftId");
    const QString branchId = textMember(data, "branchId");
    if (shiftId.isEmpty() || branchId.isEmpty()) {
        throw invalidArgument(QStringLiteral("shiftId and branchId are required."));
    }
    if (!data.contains("openingFloatPiastres") || !data["openingFloatPiastres"].is_number_integer() ||
        data["openingFloatPiastres"].get<std::int64_t>() < 0) {
        throw invalidArgument(QStringLiteral("openingFloatPiastres must be a whole number of at least 0."));
    }
    const std::int64_t openingFloat = data["openingFloatPiastres"].get<std::int64_t>();
    const QString deviceId = textMember(data, "deviceId");
    const QString cashierName = textMember(data, "cashierName");
    // The platform the till says it runs on; another till refused as "already open" names it. A call
    // that names none stores none.
    const QString platform = textMember(data, "platform").left(kPlatformLength);
    const bool openedOffline = data.contains("openedOffline") && data["openedOffline"] == true;
    const Identity& caller = *call.caller;
    if (!caller.branchIds.isEmpty() && !caller.branchIds.contains(branchId)) {
        throw CallableError(QStringLiteral("permission-denied"), QStringLiteral("No access to this branch."),
                            QStringLiteral("no_branch_access"));
    }
    // A shift opened online opens now by our clock; one opened offline keeps the till's time of it, which
    // must lie within our clock.
    const std::optional<std::int64_t> requestedOpenedAt =
        openedOffline && data.contains("openedAt") && data["openedAt"].is_number_integer()
            ? std::optional<std::int64_t>(data["openedAt"].get<std::int64_t>())
            : std::nullopt;
    // The cashier is the caller, except for a shift some cashier opened on a till while the cloud was out
    // of reach and signed out of before it came back: its record is replayed under whoever signs in next
    // on that till (checked below). Naming another cashier otherwise would open a shift in a colleague's
    // name, and that colleague would then be refused as "already open". No permission lets anyone do that.
    const QString named = textMember(data, "cashierId");
    const bool forAnotherCashier = !named.isEmpty() && named != caller.uid;
    if (forAnotherCashier && !openedOffline) {
        throw notOwnShift();
    }
    const QString cashierId = forAnotherCashier ? named : caller.uid;
    // Opened, or registered for another, by a user who may open a shift; a shift in another's name asks
    // it of her as well (below).
    requirePermission(call, kOpenPermission, QStringLiteral("No permission to open a shift."));
    if (!forAnotherCashier && requestedOpenedAt && !openedWithinOurClock(requestedOpenedAt, call.nowMs)) {
        throw invalidArgument(QStringLiteral("openedAt must lie within the server's clock."));
    }

    cloud::DocumentPath tenant;
    cloud::DocumentPath shiftPath;
    try {
        tenant = cloud::CollectionPath::root(QStringLiteral("tenants")).document(caller.tenantId);
        shiftPath = tenant.collection(QStringLiteral("shifts")).document(shiftId);
        cloud::checkPathSegment(branchId);
    } catch (const cloud::CloudError&) {
        throw invalidArgument(QStringLiteral("shiftId and branchId must be document ids."));
    }

    const QString turnKey = call.projectId + QLatin1Char('\n') + caller.tenantId;
    while (turns().busy.contains(turnKey)) {
        co_await qCoro(&turns(), &TenantTurns::released);
    }
    turns().busy.insert(turnKey);
    const Turn turn(turnKey);

    cloud::DocumentStore& store = *call.store;
    const cloud::DocumentSnapshot existing = co_await store.get(shiftPath);
    // A document that names no cashier yet (a close or a tip that landed before the opening was
    // registered) is completed by whoever registers it; one that names a colleague is theirs.
    const QString owner = textField(existing, QStringLiteral("cashierId"));
    if (!owner.isEmpty() && owner != cashierId) {
        throw notOwnShift();
    }
    const QString status = textField(existing, QStringLiteral("status"));
    const bool closed = status == QLatin1String("closed");
    const bool alreadyOpen = status == kOpen;
    // Only her shift already open (a replay whose answer was lost) is taken again without the checks.
    if (forAnotherCashier && !(alreadyOpen && owner == cashierId)) {
        co_await refuseUnlessOpenedOnTheCallersTill(store, tenant, caller, branchId, deviceId, cashierId,
                                                    requestedOpenedAt, call.nowMs);
    }
    // An opening that conflicts is refused and stores nothing, offline or not: stored "open", a refused
    // opening would hold a till of the branch, and its cashier's name, that no till can give back. A
    // shift opened offline that conflicts still reaches the cloud when it closes (its close creates the
    // closed record). Only a shift already open (an opening whose answer was lost) or closed skips the
    // checks: a document without a status would become an open shift here.
    if (!closed && !alreadyOpen) {
        co_await refuseWhenTheCashierOrBranchIsTaken(store, tenant, shiftId, cashierId, branchId, deviceId, call.nowMs);
    }

    // A document that is already there (an earlier opening whose answer was lost, or a close, a tip or a
    // "shift.upsert" that landed first) only gets the registration fields it lacks: its status, times and
    // amounts are never overwritten.
    const std::int64_t openedAt = requestedOpenedAt.value_or(call.nowMs);
    const cloud::Map registration = {
        {QStringLiteral("id"), shiftId},
        {QStringLiteral("tenantId"), caller.tenantId},
        {QStringLiteral("branchId"), branchId},
        {QStringLiteral("cashierId"), cashierId},
        {QStringLiteral("cashierName"), cashierName},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("kind"), QStringLiteral("pos")},
        {QStringLiteral("status"), kOpen},
        {QStringLiteral("openedAt"), openedAt},
        {QStringLiteral("openingFloat_piastres"), openingFloat},
        {QStringLiteral("closedAt"), cloud::Null{}},
        {QStringLiteral("closingFloat_piastres"), cloud::Null{}},
        {QStringLiteral("openedOffline"), openedOffline},
        {QStringLiteral("openedByUid"), caller.uid},
        {QStringLiteral("updatedAt"), call.nowMs},
    };
    cloud::Map write;
    if (!platform.isEmpty() && (!existing.exists || existing.field(QStringLiteral("platform")) == nullptr)) {
        write.emplace(QStringLiteral("platform"), platform);
    }
    for (const auto& [key, value] : registration) {
        if (!existing.exists || existing.field(key) == nullptr) {
            write.emplace(key, value);
        }
    }
    if (!write.empty()) {
        co_await store.merge(shiftPath, write);
    }

    std::int64_t answer = openedAt;
    if (const cloud::Value* stored = existing.field(QStringLiteral("openedAt"))) {
        if (const auto number = stored->numberValue()) {
            answer = static_cast<std::int64_t>(*number);
        }
    }
    co_return nlohmann::ordered_json{{"openedAt", answer}};
}

}  // namespace

void addOpenShift(CallableRegistry& registry)
{
    registry.add(QStringLiteral("openShift"), CallableRegistry::Caller::SignedInUser, &openShift);
}

}  // namespace velbay::backend

#include "open_shift.moc"
