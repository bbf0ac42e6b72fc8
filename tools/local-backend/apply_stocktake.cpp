#include "local-backend/apply_stocktake.h"

#include "local-backend/call_arguments.h"
#include "local-backend/callable_functions.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/tenant_paths.h"

#include <cmath>
#include <memory>

namespace velbay::backend {
namespace {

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
    if (lines == data.end() || !lines->is_array()) {
        throw invalidStocktakeLines();
    }
    QList<CountedLine> counted;
    for (const nlohmann::json& line : *lines) {
        const auto itemId = line.is_object() ? line.find("itemId") : line.end();
        const auto count = line.is_object() ? line.find("counted") : line.end();
        if (itemId == line.end() || !itemId->is_string() || itemId->get<std::string>().empty() || count == line.end() ||
            !count->is_number() || !std::isfinite(count->get<double>()) || count->get<double>() < 0) {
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

QCoro::Task<nlohmann::ordered_json> applyStocktake(CallContext& call)
{
    const QString branchId = args::documentId(call.data, "branchId");
    const QString byName = args::optionalText(call.data, "byName");
    const Identity& caller = *call.caller;
    if (!caller.branchIds.isEmpty() && !caller.branchIds.contains(branchId)) {
        throw CallableError(QStringLiteral("permission-denied"), QStringLiteral("No access to this branch."));
    }
    const QString tenantId = caller.tenantId;
    const cloud::DocumentPath tenant = cloud::tenantDocument(tenantId);
    const QList<CountedLine> lines = countedLines(call.data, tenant, branchId);
    const QString stocktakeId = cloud::newAutoId();
    const std::int64_t now = call.nowMs;
    const cloud::CollectionPath movements = tenant.collection(QStringLiteral("stock_movements"));

    cloud::Array recorded;
    nlohmann::ordered_json answered = nlohmann::ordered_json::array();
    for (const CountedLine& line : lines) {
        // The level is read and written in one transaction: an increment that lands in between makes the
        // decision run again on the new figure, so the movement always says what the count replaced.
        auto system = std::make_shared<double>(0);
        const cloud::DocumentStore::TransactionBody decide = [=](const cloud::DocumentSnapshot& level) {
            const cloud::Value* onHand = level.exists ? level.field(QStringLiteral("onHand")) : nullptr;
            *system = onHand ? onHand->numberValue().value_or(0) : 0;
            QList<cloud::Write> writes;
            writes.append(cloud::Write::merge(line.level, {{QStringLiteral("tenantId"), tenantId},
                                                           {QStringLiteral("branchId"), branchId},
                                                           {QStringLiteral("itemId"), line.itemId},
                                                           {QStringLiteral("onHand"), line.counted},
                                                           {QStringLiteral("updatedAt"), now}}));
            if (line.counted != *system) {
                writes.append(cloud::Write::create(movements.document(cloud::newAutoId()),
                                                   {{QStringLiteral("tenantId"), tenantId},
                                                    {QStringLiteral("branchId"), branchId},
                                                    {QStringLiteral("itemId"), line.itemId},
                                                    {QStringLiteral("delta"), line.counted - *system},
                                                    {QStringLiteral("reason"), QStringLiteral("count")},
                                                    {QStringLiteral("refType"), QStringLiteral("stocktake")},
                                                    {QStringLiteral("refId"), stocktakeId},
                                                    {QStringLiteral("userId"), caller.uid},
                                                    {QStringLiteral("notes"), QStringLiteral("Stocktake")},
                                                    {QStringLiteral("createdAt"), now}}));
            }
            return writes;
        };
        const bool committed = co_await call.store->runTransaction(line.level, decide);
        if (!committed) {
            throw CallableError(QStringLiteral("aborted"),
                                QStringLiteral("The stock level kept changing; count again."));
        }
        recorded.push_back(cloud::Map{{QStringLiteral("itemId"), line.itemId},
                                      {QStringLiteral("system"), *system},
                                      {QStringLiteral("counted"), line.counted}});
        answered.push_back({{"itemId", line.itemId.toStdString()}, {"system", *system}, {"counted", line.counted}});
    }
    const cloud::Map stocktake{{QStringLiteral("branchId"), branchId},
                               {QStringLiteral("byName"), byName},
                               {QStringLiteral("byUid"), caller.uid},
                               {QStringLiteral("createdAt"), now},
                               {QStringLiteral("lines"), recorded}};
    co_await call.store->set(tenant.collection(QStringLiteral("stocktakes")).document(stocktakeId), stocktake);
    co_return nlohmann::ordered_json{{"lines", std::move(answered)}};
}

}  // namespace

void addApplyStocktake(CallableRegistry& registry)
{
    registry.add(QStringLiteral("applyStocktake"), CallableRegistry::Caller::SignedInUser, &applyStocktake);
}

}  // namespace velbay::backend
