#include "local-backend/apply_stocktake.h"

#include "local-backend/applied_once.h"
#include "local-backend/call_arguments.h"
#include "local-backend/callable_functions.h"
#include "local-backend/caller_permissions.h"
#include "local-backend/sign_in_throttle.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/tenant_paths.h"
#include "core/utils/password_hash.h"

#include <QCoro/QCoroFuture>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace velbay::backend {
namespace {

// No count is more than the largest purchase the back end records, and a level beyond the stock bound of
// the rules (or no number at all) is no figure a count can be measured against: it counts as none.
constexpr double kLargestCount = 1.0e9;
constexpr double kLargestLevel = 1.0e12;
// Lines decided and committed together: a line writes its level and at most one movement, and a commit
// holds 500 writes. Reading and writing a chunk at a time keeps 5,000 lines within the till's 30 s wait; a
// chunk that keeps meeting changes is then counted a line at a time.
constexpr qsizetype kLinesPerChunk = 250;
constexpr int kChunkAttempts = 3;
// The most lines one count takes: every line writes a level and a movement, so one call could otherwise
// store as many movements as it cares to send.
constexpr qsizetype kMostLines = 5'000;

struct CountedLine {
    QString itemId;
    double counted = 0;
    cloud::DocumentPath level;
};

CallableError invalidStocktakeLines()
{
    return CallableError(QStringLiteral("invalid-argument"), QStringLiteral("Invalid stocktake lines."));
}

QList<CountedLine> countedLines(const nlohmann::json& data, const cloud::DocumentPath& tenant, const QString& branchId)
{
    const auto lines = data.is_object() ? data.find("lines") : data.end();
    if (lines == data.end() || !lines->is_array() || lines->size() > static_cast<std::size_t>(kMostLines)) {
        throw invalidStocktakeLines();
    }
    QList<CountedLine> counted;
    for (const nlohmann::json& line : *lines) {
        const auto itemId = line.is_object() ? line.find("itemId") : line.end();
        const auto count = line.is_object() ? line.find("counted") : line.end();
        if (itemId == line.end() || !itemId->is_string() || itemId->get<std::string>().empty() || count == line.end() ||
            !count->is_number() || !std::isfinite(count->get<double>()) || count->get<double>() < 0 ||
            count->get<double>() > kLargestCount) {
            throw invalidStocktakeLines();
        }
        CountedLine entry{QString::fromStdString(itemId->get<std::string>()), count->get<double>(), {}};
        try {
            entry.level =
                tenant.collection(QStringLiteral("inventory")).document(branchId + QLatin1Char('_') + entry.itemId);
        } catch (const cloud::CloudError&) {
            throw invalidStocktakeLines();
        }
        counted.append(entry);
    }
    return counted;
}

double levelOnHand(const cloud::DocumentSnapshot& level)
{
    const cloud::Value* onHand = level.exists ? level.field(QStringLiteral("onHand")) : nullptr;
    const double value = onHand ? onHand->numberValue().value_or(0) : 0;
    return std::isfinite(value) && std::fabs(value) <= kLargestLevel ? value : 0;
}

// Refuses the count unless every item is one of the tenant's catalogue.
QCoro::Task<void> requireCatalogueItems(cloud::DocumentStore& store, const cloud::DocumentPath& tenant,
                                        const QList<CountedLine>& lines)
{
    QList<cloud::DocumentPath> items;
    QSet<QString> seen;
    for (const CountedLine& line : lines) {
        if (!seen.contains(line.itemId)) {
            seen.insert(line.itemId);
            items.append(tenant.collection(QStringLiteral("inventory_items")).document(line.itemId));
        }
    }
    const QList<cloud::DocumentSnapshot> found = co_await store.getAll(std::move(items));
    for (const cloud::DocumentSnapshot& item : found) {
        if (!item.exists) {
            throw CallableError(QStringLiteral("not-found"),
                                QStringLiteral("Inventory item not found: %1.").arg(item.id()));
        }
    }
}

struct ChunkOutcome {
    bool committed = false;
    QList<double> system;  // per line of the chunk
};

// What one counted line writes besides its level: the difference from the figure it replaced.
struct CountWrites {
    const QString& tenantId;
    const QString& branchId;
    const QString& stocktakeId;
    const QString& uid;
    std::int64_t now;
    const cloud::CollectionPath& movements;

    cloud::Map level(const CountedLine& line) const
    {
        return {{QStringLiteral("tenantId"), tenantId},
                {QStringLiteral("branchId"), branchId},
                {QStringLiteral("itemId"), line.itemId},
                {QStringLiteral("onHand"), line.counted},
                {QStringLiteral("updatedAt"), now}};
    }

    cloud::Write movement(const CountedLine& line, double system) const
    {
        return cloud::Write::create(movements.document(cloud::newAutoId()),
                                    {{QStringLiteral("tenantId"), tenantId},
                                     {QStringLiteral("branchId"), branchId},
                                     {QStringLiteral("itemId"), line.itemId},
                                     {QStringLiteral("delta"), line.counted - system},
                                     {QStringLiteral("reason"), QStringLiteral("count")},
                                     {QStringLiteral("refType"), QStringLiteral("stocktake")},
                                     {QStringLiteral("refId"), stocktakeId},
                                     {QStringLiteral("userId"), uid},
                                     {QStringLiteral("notes"), QStringLiteral("Stocktake")},
                                     {QStringLiteral("createdAt"), now}});
    }
};

// Reads the chunk's levels, decides and commits at once. Each level write holds the read's update time
// (or that the level was missing): a purchase that lands in between fails the commit, and the chunk is
// decided again on the new figures, so a movement always says what the count replaced.
QCoro::Task<ChunkOutcome> applyChunk(cloud::DocumentStore& store, const QList<CountedLine>& chunk,
                                     const CountWrites& writes)
{
    QList<cloud::DocumentPath> paths;
    std::map<cloud::DocumentPath, qsizetype> readAt;
    for (const CountedLine& line : chunk) {
        if (readAt.try_emplace(line.level, paths.size()).second) {
            paths.append(line.level);
        }
    }
    const QList<cloud::DocumentSnapshot> levels = co_await store.getAll(paths);
    std::map<cloud::DocumentPath, double> current;
    for (const cloud::DocumentSnapshot& level : levels) {
        current[level.path] = levelOnHand(level);
    }

    ChunkOutcome outcome;
    QList<cloud::Write> levelWrites;
    std::map<cloud::DocumentPath, qsizetype> writeAt;
    QList<cloud::Write> movementWrites;
    for (const CountedLine& line : chunk) {
        // A line that counts an item again is measured against the count before it.
        double& onHand = current[line.level];
        const double system = onHand;
        outcome.system.append(system);
        onHand = line.counted;
        const cloud::Map level = writes.level(line);
        const auto [at, inserted] = writeAt.try_emplace(line.level, levelWrites.size());
        if (inserted) {
            cloud::Write write = cloud::Write::merge(line.level, level);
            const cloud::DocumentSnapshot& read = levels[readAt.at(line.level)];
            if (read.exists) {
                write.mustHaveUpdateTime = read.updateTime;
            } else {
                write.mustExist = false;
            }
            levelWrites.append(write);
        } else {
            levelWrites[at->second].data = level;
        }
        if (line.counted != system) {
            movementWrites.append(writes.movement(line, system));
        }
    }
    levelWrites.append(movementWrites);
    try {
        co_await store.commit(levelWrites);
    } catch (const cloud::CloudError& error) {
        if (error.code() != cloud::codes::FailedPrecondition && error.code() != cloud::codes::Aborted &&
            error.code() != cloud::codes::AlreadyExists) {
            throw;
        }
        co_return ChunkOutcome{};
    }
    outcome.committed = true;
    co_return outcome;
}

// One line in a transaction of its level, for a chunk whose levels kept changing under it (a delivery or
// another count on the same item): a transaction waits its turn where the chunk's preconditions only fail.
// Nothing when the level still kept changing.
QCoro::Task<std::optional<double>> applyLineAlone(cloud::DocumentStore& store, const CountedLine& line,
                                                  const CountWrites& writes)
{
    auto system = std::make_shared<double>(0);
    const cloud::Map level = writes.level(line);
    const cloud::DocumentStore::TransactionBody decide = [system, line, level,
                                                          writes](const cloud::DocumentSnapshot& stored) {
        *system = levelOnHand(stored);
        QList<cloud::Write> decided{cloud::Write::merge(line.level, level)};
        if (line.counted != *system) {
            decided.append(writes.movement(line, *system));
        }
        return decided;
    };
    const bool committed = co_await store.runTransaction(line.level, decide);
    co_return committed ? std::optional<double>(*system) : std::nullopt;
}

CallableError notApproved()
{
    return CallableError(QStringLiteral("permission-denied"),
                         QStringLiteral("A stocktake needs the approval of a manager who may adjust stock."));
}

// The approval the till's screen asks for: the PIN of a user of the branch who holds "inventory.adjust",
// checked here again, since a till's word that someone approved is no approval. Answers the approver. Wrong PINs count
// against the caller as wrong sign-in PINs do, so the approval is no way to guess a manager's PIN.
QCoro::Task<QString> requireApproval(CallContext& call, SignInThrottle& throttle, const cloud::DocumentPath& tenant,
                                     const QString& branchId)
{
    const auto approval = call.data.find("approval");
    if (approval == call.data.end() || !approval->is_object()) {
        throw notApproved();
    }
    const QString approverId = args::documentId(*approval, "userId");
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    const QString pin = args::optionalText(*approval, "pin");
    const QString throttleKey = call.projectId + QLatin1Char('\n') + tenant.id() + QLatin1Char('\n') +
                                QStringLiteral("approval:") + call.caller->uid;
    if (!sixDigits.match(pin).hasMatch()) {
        throttle.recordFailure(throttleKey, call.nowMs);
        throw notApproved();
    }
    if (!throttle.tryReserve(throttleKey, call.nowMs)) {
        throw CallableError(QStringLiteral("resource-exhausted"),
                            QStringLiteral("Too many attempts. Try again in 5 minutes."));
    }
    ThrottleReservation attempt(throttle, throttleKey, call.nowMs);
    const cloud::DocumentSnapshot approver =
        co_await call.store->get(tenant.collection(QStringLiteral("users")).document(approverId));
    const cloud::Value* active = approver.field(QStringLiteral("active"));
    const cloud::Value* hash = approver.field(QStringLiteral("pinHash"));
    const QString stored = hash != nullptr ? hash->stringValue().value_or(QString()) : QString();
    if (!approver.exists || active == nullptr || active->boolValue() != std::optional<bool>(true) || stored.isEmpty()) {
        attempt.keepAsFailure();
        throw notApproved();
    }
    // bcrypt is slow by design: off the event loop. Named, not a temporary of the co_await.
    QFuture<bool> checking = QtConcurrent::run([pin, stored] { return pinMatches(pin, stored); });
    const bool matches = co_await checking;
    if (!matches) {
        attempt.keepAsFailure();
        throw notApproved();
    }
    const Identity manager = co_await identityOfUser(*call.store, tenant.id(), approver);
    if (!holdsPermission(manager.permissions, QStringLiteral("inventory.adjust")) ||
        (!manager.branchIds.isEmpty() && !manager.branchIds.contains(branchId))) {
        throw notApproved();
    }
    co_return approverId;
}

QCoro::Task<nlohmann::ordered_json> applyStocktake(CallContext& call, SignInThrottle& throttle)
{
    // The till lists ingredients, and so counts them, only for a user with "inventory.read".
    requirePermission(call, QStringLiteral("inventory.read"), QStringLiteral("No permission to count stock."));
    const QString branchId = args::documentId(call.data, "branchId");
    const QString byName = args::optionalText(call.data, "byName");
    const Identity& caller = *call.caller;
    if (!caller.branchIds.isEmpty() && !caller.branchIds.contains(branchId)) {
        throw CallableError(QStringLiteral("permission-denied"), QStringLiteral("No access to this branch."));
    }
    const QString tenantId = caller.tenantId;
    const cloud::DocumentPath tenant = cloud::tenantDocument(tenantId);
    const QList<CountedLine> lines = countedLines(call.data, tenant, branchId);
    cloud::DocumentStore& store = *call.store;
    const QString approvedBy = co_await requireApproval(call, throttle, tenant, branchId);
    co_await requireCatalogueItems(store, tenant, lines);
    const QString stocktakeId = cloud::newAutoId();
    const std::int64_t now = call.nowMs;
    const cloud::CollectionPath movements = tenant.collection(QStringLiteral("stock_movements"));
    const CountWrites writes{tenantId, branchId, stocktakeId, caller.uid, now, movements};

    cloud::Array recorded;
    nlohmann::ordered_json answered = nlohmann::ordered_json::array();
    for (qsizetype from = 0; from < lines.size(); from += kLinesPerChunk) {
        const QList<CountedLine> chunk = lines.mid(from, kLinesPerChunk);
        ChunkOutcome outcome;
        for (int attempt = 0; attempt < kChunkAttempts && !outcome.committed; ++attempt) {
            outcome = co_await applyChunk(store, chunk, writes);
        }
        for (qsizetype i = 0; !outcome.committed && i < chunk.size(); ++i) {
            const std::optional<double> system = co_await applyLineAlone(store, chunk[i], writes);
            if (!system) {
                throw CallableError(QStringLiteral("aborted"),
                                    QStringLiteral("The stock level kept changing; count again."));
            }
            outcome.system.append(*system);
        }
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const CountedLine& line = chunk[i];
            const double system = outcome.system[i];
            recorded.push_back(cloud::Map{{QStringLiteral("itemId"), line.itemId},
                                          {QStringLiteral("system"), system},
                                          {QStringLiteral("counted"), line.counted}});
            answered.push_back({{"itemId", line.itemId.toStdString()}, {"system", system}, {"counted", line.counted}});
        }
    }
    const cloud::Map stocktake{{QStringLiteral("branchId"), branchId}, {QStringLiteral("byName"), byName},
                               {QStringLiteral("byUid"), caller.uid},  {QStringLiteral("approvedBy"), approvedBy},
                               {QStringLiteral("createdAt"), now},     {QStringLiteral("lines"), recorded}};
    co_await store.set(tenant.collection(QStringLiteral("stocktakes")).document(stocktakeId), stocktake);
    co_return nlohmann::ordered_json{{"lines", std::move(answered)}};
}

}  // namespace

void addApplyStocktake(CallableRegistry& registry, SignInThrottle& throttle)
{
    registry.add(QStringLiteral("applyStocktake"), CallableRegistry::Caller::SignedInUser,
                 appliedOnce(QStringLiteral("applyStocktake"),
                             [&throttle](CallContext& call) { return applyStocktake(call, throttle); }));
}

}  // namespace velbay::backend
