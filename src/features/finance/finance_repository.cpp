/*
 * Sends the money events of a shift to the cloud and watches the places money can go to. The
 * record and create methods build a JSON body and pass it to call, which checks the sign-in,
 * awaits the function and turns its failures into FinanceException. Tips take another way: addTip
 * commits two writes straight to the document store. The watch methods share one listener setup
 * that turns each snapshot into a list of targets.
 */
#include "features/finance/finance_repository.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/tenant_paths.h"
#include "core/utils/ids.h"

namespace velbay {
namespace {

// One status for a timeout and for a failed connection, so a caller can treat both as being
// offline.
const QString kOffline = QStringLiteral("offline");

// A missing key and a value that is not a string both give an empty text, so a caller cannot tell
// them apart.
QString textMember(const nlohmann::ordered_json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

QList<MoneyTarget> liveTargets(const QList<cloud::DocumentSnapshot>& documents, const QString& kind)
{
    QList<MoneyTarget> targets;
    for (const cloud::DocumentSnapshot& document : documents) {
        const cloud::Value* deletedAt = document.field(QStringLiteral("deletedAt"));
        // A target is live when the field is missing or null; any other value means it was
        // removed.
        if (deletedAt != nullptr && !deletedAt->isNull()) {
            continue;
        }
        const cloud::Value* name = document.field(QStringLiteral("name"));
        // A target without a readable name is still listed, with an empty one, because its id is
        // enough to send money to it.
        targets.append({document.id(), name != nullptr ? name->stringValue().value_or(QString()) : QString(), kind});
    }
    return targets;
}

}  // namespace

// The message goes through redactSecrets before the base class gets it, so the raw text is not
// kept. The status is passed on as it is.
FinanceException::FinanceException(QString status, const QString& message)
    : StatusException(QLatin1String("FinanceException"), std::move(status), cloud::redactSecrets(message))
{
}

// Keeps references, so the clients, the store and the clock must outlive the repository.
// listInterval is handed to each listener and callLimit to each function call.
FinanceRepository::FinanceRepository(cloud::AuthClient& auth, cloud::FunctionsClient& functions,
                                     cloud::DocumentStore& store, Clock& clock, std::chrono::milliseconds listInterval,
                                     std::chrono::milliseconds callLimit)
    : m_auth(auth),
      m_functions(functions),
      m_store(store),
      m_clock(clock),
      m_listInterval(listInterval),
      m_callLimit(callLimit)
{
}

// The common way for all function calls. It answers the "result" object of the reply. Apart from
// token errors, which pass through, a caller has one exception type to catch for the failures
// handled here.
QCoro::Task<nlohmann::ordered_json> FinanceRepository::call(QString name, nlohmann::ordered_json data)
{
    if (!m_auth.currentUid()) {
        throw FinanceException(QStringLiteral("unauthenticated"), QStringLiteral("Not signed in."));
    }
    // Fetched here so that a failure to get the token reaches the caller as the auth client's own error.
    co_await m_auth.idToken(false);

    nlohmann::ordered_json answer;
    try {
        answer = co_await m_functions.call(name, std::move(data), m_callLimit);
    } catch (const cloud::FunctionsError& error) {
        switch (error.kind()) {
        case cloud::FunctionsError::Kind::Timeout:
            throw FinanceException(kOffline, QStringLiteral("Request timed out."));
        case cloud::FunctionsError::Kind::Transport:
            throw FinanceException(kOffline, error.message());
        case cloud::FunctionsError::Kind::NotJsonObject:
            throw FinanceException(QStringLiteral("unknown"),
                                   QStringLiteral("Non-JSON (HTTP %1).").arg(error.httpStatus()));
        case cloud::FunctionsError::Kind::ErrorAnswer:
            break;
        }
        throw FinanceException(error.status().isEmpty() ? QStringLiteral("error") : error.status(),
                               error.message().isEmpty() ? QStringLiteral("Request failed.") : error.message());
    }
    const auto result = answer.find("result");
    // A reply without a "result" object becomes an empty object, so callers can look up keys
    // without testing its type first.
    co_return result != answer.end() && result->is_object() ? *result : nlohmann::ordered_json::object();
}

QCoro::Task<void> FinanceRepository::recordDrawerTopUp(DrawerTopUp topUp)
{
    nlohmann::ordered_json data;
    data["branchId"] = topUp.branchId.toStdString();
    data["shiftId"] = topUp.shiftId.toStdString();
    data["treasuryId"] = topUp.treasuryId.toStdString();
    data["amountPiastres"] = topUp.amountPiastres;
    // An empty note is left out of the body rather than sent as an empty text.
    if (topUp.note && !topUp.note->isEmpty()) {
        data["note"] = topUp.note->toStdString();
    }
    data["byName"] = topUp.byName.toStdString();
    // Made once for each run of this method, before sending. Calling the method again makes a new
    // id, so the function sees a separate request.
    data["requestId"] = newId().toStdString();
    const QString name = QStringLiteral("recordDrawerTopUp");
    co_await call(name, std::move(data));
}

QCoro::Task<void> FinanceRepository::recordPurchase(Purchase purchase)
{
    nlohmann::ordered_json data;
    data["branchId"] = purchase.branchId.toStdString();
    data["shiftId"] = purchase.shiftId.toStdString();
    data["inventoryItemId"] = purchase.inventoryItemId.toStdString();
    // The quantity may have decimals, such as 2.5, while the cost is a count of piastres.
    data["qty"] = purchase.qty;
    data["costPiastres"] = purchase.costPiastres;
    data["sourceKind"] = "drawer";
    if (!purchase.note.isEmpty()) {
        data["note"] = purchase.note.toStdString();
    }
    data["byName"] = purchase.byName.toStdString();
    data["requestId"] = newId().toStdString();
    const QString name = QStringLiteral("recordPurchase");
    co_await call(name, std::move(data));
}

QCoro::Task<QString> FinanceRepository::createExpenseItem(NewExpenseItem item)
{
    nlohmann::ordered_json data;
    data["categoryId"] = item.categoryId.toStdString();
    data["name"] = item.name.toStdString();
    // Sent whenever it is set, even if empty; only an absent code is left out.
    if (item.code) {
        data["code"] = item.code->toStdString();
    }
    data["byName"] = item.byName.toStdString();
    data["requestId"] = newId().toStdString();
    const QString name = QStringLiteral("createExpenseItem");
    const nlohmann::ordered_json result = co_await call(name, std::move(data));
    // The call can succeed and still name no item. The answer is then an empty id, which the
    // caller has to check for.
    co_return textMember(result, "itemId");
}

QCoro::Task<void> FinanceRepository::recordShiftDeliveries(ShiftDeliveries handOver)
{
    // Made as an array from the start: a default JSON value is null, so a hand-over without
    // deliveries would otherwise send null instead of [].
    auto deliveries = nlohmann::ordered_json::array();
    for (const ShiftDelivery& delivery : handOver.deliveries) {
        nlohmann::ordered_json entry;
        entry["kind"] = delivery.kind.toStdString();
        entry["targetId"] = delivery.targetId.toStdString();
        entry["amountPiastres"] = delivery.amountPiastres;
        deliveries.push_back(std::move(entry));
    }
    nlohmann::ordered_json data;
    data["shiftId"] = handOver.shiftId.toStdString();
    data["branchId"] = handOver.branchId.toStdString();
    data["deliveries"] = std::move(deliveries);
    data["byName"] = handOver.byName.toStdString();
    const QString name = QStringLiteral("recordShiftDeliveries");
    co_await call(name, std::move(data));
}

// Writes the tip's own document and adds its amount to the shift's total in one commit, so neither
// can exist without the other. A repeat must bring the same tip.id, since that id is what reveals
// a tip already counted.
QCoro::Task<void> FinanceRepository::addTip(Tip tip)
{
    // Read once, so the shift's updatedAt and the tip's time are equal.
    const std::int64_t now = m_clock.nowMs();
    const cloud::DocumentPath shift =
        cloud::tenantDocument(tip.tenantId).collection(QStringLiteral("shifts")).document(tip.shiftId);
    cloud::Write total = cloud::Write::merge(shift, {{QStringLiteral("updatedAt"), now}});
    // An increment rather than a new total, so nothing has to be read first and tips from several
    // tills add up: 500 and then 200 give 700.
    total.increment({QStringLiteral("totalTips_piastres")}, tip.amountPiastres);
    const QList<cloud::Write> writes = {
        total,
        cloud::Write::create(shift.collection(QStringLiteral("tips")).document(tip.id),
                             {{QStringLiteral("amountPiastres"), tip.amountPiastres},
                              {QStringLiteral("byName"), tip.byName},
                              {QStringLiteral("at"), now}}),
    };
    try {
        co_await m_store.commit(writes);
    } catch (const cloud::CloudError& error) {
        // The tip's document exists only together with its increment, so finding it there means an
        // earlier copy of this very commit (a resend of the request, or a retry after an unknown
        // outcome) has already counted the tip.
        if (error.code() != cloud::codes::AlreadyExists) {
            // Other errors reach the caller as the store's own CloudError, not as a
            // FinanceException.
            throw;
        }
    }
}

cloud::ListenerHandle FinanceRepository::watchTreasuries(const QString& tenantId, TargetsCallback onList,
                                                         cloud::DocumentStore::ErrorCallback onError)
{
    return watchTargets(tenantId, MoneyTarget::kTreasury, std::move(onList), std::move(onError));
}

cloud::ListenerHandle FinanceRepository::watchCustodies(const QString& tenantId, TargetsCallback onList,
                                                        cloud::DocumentStore::ErrorCallback onError)
{
    return watchTargets(tenantId, MoneyTarget::kCustody, std::move(onList), std::move(onError));
}

// The kind picks the collection and also marks each target in the list. Anything but kTreasury
// reads the custodies.
cloud::ListenerHandle FinanceRepository::watchTargets(const QString& tenantId, const QString& kind,
                                                      TargetsCallback onList,
                                                      cloud::DocumentStore::ErrorCallback onError)
{
    const QString collection =
        kind == MoneyTarget::kTreasury ? QStringLiteral("treasuries") : QStringLiteral("custodies");
    // The query names no condition on deletedAt; removed targets are left out afterwards, in
    // liveTargets.
    const cloud::Query whole{cloud::tenantDocument(tenantId).collection(collection), {}, std::nullopt};
    return m_store.listenQuery(
        whole, m_listInterval,
        [onList = std::move(onList), kind](const cloud::QuerySnapshot& snapshot) {
            onList(liveTargets(snapshot.documents, kind));
        },
        std::move(onError));
}

}  // namespace velbay
