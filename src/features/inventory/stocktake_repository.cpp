/*
 * Applies a blind count of products or ingredients and records when the branch last completed one.
 * Both ways check the counts first, work from a copy of the session, and mark the stocktake done
 * as their last step. Products are set one after another through the inventory repository, while
 * ingredients travel in a single request through callApplyStocktake, which turns sign-in and cloud
 * failures into StocktakeError texts. After a co_await the code must pass checkStillThere before
 * it uses a member again, because the repository may have been destroyed during the wait.
 */
#include "features/inventory/stocktake_repository.h"

#include "core/cloud/auth_client.h"
#include "core/cloud/functions_client.h"
#include "core/utils/ids.h"

#include <QPointer>

#include <cmath>

namespace velbay {
namespace {

const QString kStocktakeFailed = QStringLiteral("Stocktake failed.");

// Throwing ends the coroutine without touching a member. The guard passed in must have been made
// from m_lifetime before the wait, while the repository still existed.
void checkStillThere(const Guard& alive)
{
    if (!alive) {
        throw StocktakeError("The stocktake service ended during the count.");
    }
}

// Runs before anything is written or sent, so one bad entry refuses the whole count. NaN is not
// below 0 and needs the finiteness test.
void checkCounts(const StocktakeCounts& counts)
{
    for (const auto& [id, counted] : counts) {
        if (!std::isfinite(counted) || counted < 0) {
            throw StocktakeError("Invalid count for " + id.toStdString() + ".");
        }
    }
}

// A missing key or a value that is not a number reads as 0 rather than failing the whole answer.
double answerNumber(const nlohmann::ordered_json& line, const char* key)
{
    const auto found = line.find(key);
    return found != line.end() && found->is_number() ? found->get<double>() : 0.0;
}

}  // namespace

// The two cloud pointers are kept as given, null included; callApplyStocktake tests them at each
// call.
StocktakeRepository::StocktakeRepository(PosSessionNotifier& session, InventoryRepository& inventory,
                                         Preferences& preferences, Clock& clock, StocktakeLastDoneNotifier& lastDone,
                                         cloud::AuthClient* auth, cloud::FunctionsClient* functions,
                                         std::chrono::milliseconds callLimit)
    : m_session(session),
      m_inventory(inventory),
      m_preferences(preferences),
      m_clock(clock),
      m_lastDone(lastDone),
      m_auth(auth),
      m_functions(functions),
      m_callLimit(callLimit)
{
}

QCoro::Task<QList<StocktakeLine>> StocktakeRepository::apply(QString approvingUserId, StocktakeCounts counts,
                                                             std::vector<ProductRow> listed)
{
    checkCounts(counts);
    const Guard alive(&m_lifetime);
    const PosSession session = m_session.value();
    // Points into `listed`, which the coroutine holds as its own parameter, so the pointers last
    // across the waits as long as `listed` is not changed. If an id is listed twice, the later row
    // wins.
    QHash<QString, const ProductRow*> byId;
    for (const ProductRow& product : listed) {
        byId.insert(product.id, &product);
    }
    QList<StocktakeLine> lines;
    for (const auto& [productId, counted] : counts) {
        const ProductRow* product = byId.value(productId);
        if (product == nullptr) {
            continue;
        }
        // Set to the count against what is stored now, not what was listed: a sale since then stays.
        // The task is named first: GCC 12 destroys a temporary argument inside a co_await expression twice.
        auto counting = m_inventory.countStock({.branchId = session.branchId,
                                                .productId = productId,
                                                .reason = StockReason::count,
                                                .tenantId = session.tenantId,
                                                .userId = approvingUserId,
                                                .delta = 0,
                                                .notes = QStringLiteral("Stocktake")},
                                               counted);
        const StockCount stock = co_await std::move(counting);
        // Needed on every turn: the next one uses m_inventory again, and after the last one
        // markDone uses further members.
        checkStillThere(alive);
        // A stored 10 counted as 8 gives system 10, counted 8 and a variance of -2.
        lines.append(
            {product->nameEn.isEmpty() ? product->nameAr : product->nameEn, stock.before, counted, product->nameAr});
    }
    // Reached only when no count threw. Tenant and branch come from the copy, so the mark goes to
    // the branch that was counted even if the session has changed since.
    markDone(session.tenantId, session.branchId);
    co_return lines;
}

QCoro::Task<QList<StocktakeLine>> StocktakeRepository::applyIngredients(QString counterName, StocktakeCounts counts,
                                                                        QHash<QString, StocktakeItemName> names,
                                                                        StocktakeApproval approval)
{
    checkCounts(counts);
    const PosSession session = m_session.value();
    nlohmann::ordered_json sent = nlohmann::ordered_json::array();
    for (const auto& [itemId, counted] : counts) {
        // The nested braces build a JSON object with two keys, because each inner pair starts with
        // a string.
        sent.push_back({{"itemId", itemId.toStdString()}, {"counted", counted}});
    }
    nlohmann::ordered_json data;
    data["branchId"] = session.branchId.toStdString();
    data["lines"] = std::move(sent);
    data["byName"] = counterName.toStdString();
    data["approval"] = {{"userId", approval.userId.toStdString()}, {"pin", approval.pin.toStdString()}};
    // Made once per call and stored in the request body, so each copy of this request carries the
    // same id.
    data["requestId"] = newId().toStdString();
    const Guard alive(&m_lifetime);
    const nlohmann::ordered_json result = co_await callApplyStocktake(std::move(data));
    checkStillThere(alive);

    QList<StocktakeLine> lines;
    const auto answered = result.find("lines");
    // A missing or null "lines" is accepted as an answer without lines; any other value that is
    // not an array fails.
    if (answered != result.end() && !answered->is_null()) {
        if (!answered->is_array()) {
            throw StocktakeError(kStocktakeFailed.toStdString());
        }
        for (const nlohmann::ordered_json& line : *answered) {
            const auto itemId = line.is_object() ? line.find("itemId") : line.end();
            // The object test comes first, so a line that is not an object is refused before its
            // iterator could be dereferenced. A missing itemId passes and becomes an empty id
            // below; one of another type fails.
            if (!line.is_object() || (itemId != line.end() && !itemId->is_string())) {
                throw StocktakeError(kStocktakeFailed.toStdString());
            }
            const QString id = itemId != line.end() ? QString::fromStdString(itemId->get<std::string>()) : QString();
            const auto named = names.constFind(id);
            const StocktakeItemName name = named != names.cend() ? *named : StocktakeItemName{.en = id, .ar = {}};
            // Both quantities come from the answer, not from the counts that were sent.
            lines.append({name.en.isEmpty() ? name.ar : name.en, answerNumber(line, "system"),
                          answerNumber(line, "counted"), name.ar});
        }
    }
    // Comes after the whole answer is read: a malformed line has thrown by then and leaves the
    // last stocktake time as it was.
    markDone(session.tenantId, session.branchId);
    co_return lines;
}

QCoro::Task<nlohmann::ordered_json> StocktakeRepository::callApplyStocktake(nlohmann::ordered_json data)
{
    const QString notSignedIn = QStringLiteral("Not signed in.");
    // The null tests must stay ahead of currentUid(), which goes through m_auth.
    if (m_auth == nullptr || m_functions == nullptr || !m_auth->currentUid()) {
        throw StocktakeError(notSignedIn.toStdString());
    }
    const Guard alive(&m_lifetime);
    QString token;
    try {
        token = co_await m_auth->idToken(false);
    } catch (const std::exception&) {
        // A failed token request ends like an empty token, as "Not signed in." below.
        token.clear();
    }
    // Stands outside the try above, whose handler takes any std::exception and would swallow the
    // StocktakeError thrown here. It has to precede the use of m_functions.
    checkStillThere(alive);
    if (token.isEmpty()) {
        throw StocktakeError(notSignedIn.toStdString());
    }
    nlohmann::ordered_json answer;
    try {
        answer = co_await m_functions->call(QStringLiteral("applyStocktake"), std::move(data), m_callLimit);
        // Can stand inside this try, since the handler takes only FunctionsError and lets a
        // StocktakeError through.
        checkStillThere(alive);
    } catch (const cloud::FunctionsError& error) {
        switch (error.kind()) {
        case cloud::FunctionsError::Kind::Timeout:
            throw StocktakeError("Stocktake timed out.");
        case cloud::FunctionsError::Kind::Transport:
            throw StocktakeError(error.message().toStdString());
        case cloud::FunctionsError::Kind::NotJsonObject:
            throw StocktakeError(kStocktakeFailed.toStdString());
        case cloud::FunctionsError::Kind::ErrorAnswer:
            // Leaves the switch for the throw below, which shows the server's message, or the
            // general text when that message is empty.
            break;
        }
        throw StocktakeError((error.message().isEmpty() ? kStocktakeFailed : error.message()).toStdString());
    }
    const auto result = answer.find("result");
    if (result == answer.end()) {
        // An answer without "result" counts as success: applyIngredients finds no "lines" in the
        // empty object and returns an empty list. A "result" that is present but null is refused
        // below.
        co_return nlohmann::ordered_json::object();
    }
    if (!result->is_object()) {
        throw StocktakeError(kStocktakeFailed.toStdString());
    }
    co_return *result;
}

void StocktakeRepository::markDone(const QString& tenantId, const QString& branchId)
{
    // Stored as decimal text under a key for this tenant and branch, so branches do not overwrite
    // each other. Written before refresh(), so the new time is already in place when the notifier
    // is refreshed.
    m_preferences.setString(stocktakeLastDoneKey(tenantId, branchId), QString::number(m_clock.nowMs()));
    m_lastDone.refresh();
}

}  // namespace velbay
