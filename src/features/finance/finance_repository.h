#pragma once

// The till's client of the finance side of the cloud, which the restaurant's dashboard manages: money
// taken from a treasury into the drawer, stock bought with drawer cash, new expense items, the hand-over
// of drawer cash when a shift closes, tips, and the live lists of treasuries and custodies. Nothing of it
// is stored on the till or queued: each call needs the network when it is made.
//
//     co_await finance.recordDrawerTopUp({.amountPiastres = 5'000, .branchId = session.branchId,
//                                         .byName = session.cashierName, .note = std::nullopt,
//                                         .shiftId = shift.id, .treasuryId = target.id});
//
// Callers test the actor's permission for the action at the moment of the call; the cloud tests it again.
// Each call that moves money or stock or creates an item is one action of the user and carries a request
// id of its own ("requestId"): the cloud applies an action once, however often its request arrives (Qt
// sends it again when the connection was reset before the answer), and answers every copy alike.

#include "core/cloud/cloud_providers.h"
#include "core/cloud/status_exception.h"
#include "core/platform/platform_providers.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace velbay {

// Why a finance function failed. The status is "unauthenticated" (nobody signed in to the cloud),
// "offline" (no answer: a time-out or a transport failure), "unknown" (an answer that is not a JSON
// object), or the server's own status as it sent it ("permission-denied", "already-exists", ...; "error"
// when it sent none). The message may be shown: it never carries a token, a header or an address's query.
class FinanceException : public StatusException {
public:
    FinanceException(QString status, const QString& message);
};

// A treasury or a custody that drawer cash comes from or goes to.
struct MoneyTarget {
    static inline const QString kTreasury = QStringLiteral("treasury");
    static inline const QString kCustody = QStringLiteral("custody");

    QString id;
    QString name;  // "" when the document has none
    QString kind;  // kTreasury or kCustody

    friend bool operator==(const MoneyTarget&, const MoneyTarget&) = default;
};

// Drawer cash handed over to a treasury or custody when a shift closes.
struct ShiftDelivery {
    QString kind;  // MoneyTarget::kTreasury or kCustody
    QString targetId;
    std::int64_t amountPiastres = 0;
};

class FinanceRepository {
public:
    // The limit of each cloud function call, over the whole request.
    static constexpr std::chrono::milliseconds kCallLimit{20'000};

    // Every reference must outlive the repository. `listInterval` is how often the live lists poll.
    FinanceRepository(cloud::AuthClient& auth, cloud::FunctionsClient& functions, cloud::DocumentStore& store,
                      Clock& clock, std::chrono::milliseconds listInterval,
                      std::chrono::milliseconds callLimit = kCallLimit);

    struct DrawerTopUp {
        std::int64_t amountPiastres = 0;
        QString branchId;
        QString byName;
        std::optional<QString> note;  // sent only when not empty
        QString shiftId;
        QString treasuryId;
    };
    QCoro::Task<void> recordDrawerTopUp(DrawerTopUp topUp);

    struct Purchase {
        QString branchId;
        QString byName;
        std::int64_t costPiastres = 0;  // the total paid
        QString inventoryItemId;
        QString note;  // sent only when not empty
        double qty = 0;
        QString shiftId;
    };
    QCoro::Task<void> recordPurchase(Purchase purchase);

    struct NewExpenseItem {
        QString byName;
        QString categoryId;
        std::optional<QString> code;  // sent only when there is one
        QString name;
    };
    // The new item's id ("" when the answer names none). A name the category has already fails with
    // the status "already-exists".
    QCoro::Task<QString> createExpenseItem(NewExpenseItem item);

    struct ShiftDeliveries {
        QString branchId;
        QString byName;
        QList<ShiftDelivery> deliveries;  // in the order the cashier added them
        QString shiftId;
    };
    QCoro::Task<void> recordShiftDeliveries(ShiftDeliveries handOver);

    struct Tip {
        std::int64_t amountPiastres = 0;
        QString byName;
        QString id;  // the tip document's id, chosen once per tip (cloud::newAutoId) and kept for its retries
        QString shiftId;
        QString tenantId;
    };
    // Raises the shift's tip total and creates the tip's document `id`, both or neither, so that neither
    // a retry of the same tip nor the network's resend of the request ever counts it twice. A tip whose
    // document is already there has landed before and succeeds without counting again. Other
    // document-store errors reach the caller as they are.
    QCoro::Task<void> addTip(Tip tip);

    // Live lists of the tenant's treasuries and custodies that the dashboard has not deleted, in the
    // order of each snapshot. The listener runs as long as the handle; an error ends it.
    using TargetsCallback = std::function<void(const QList<MoneyTarget>&)>;
    cloud::ListenerHandle watchTreasuries(const QString& tenantId, TargetsCallback onList,
                                          cloud::DocumentStore::ErrorCallback onError = {});
    cloud::ListenerHandle watchCustodies(const QString& tenantId, TargetsCallback onList,
                                         cloud::DocumentStore::ErrorCallback onError = {});

private:
    // Calls the finance function `name` with `data`; answers its "result" ({} when there is none).
    QCoro::Task<nlohmann::ordered_json> call(QString name, nlohmann::ordered_json data);
    cloud::ListenerHandle watchTargets(const QString& tenantId, const QString& kind, TargetsCallback onList,
                                       cloud::DocumentStore::ErrorCallback onError);

    cloud::AuthClient& m_auth;
    cloud::FunctionsClient& m_functions;
    cloud::DocumentStore& m_store;
    Clock& m_clock;
    std::chrono::milliseconds m_listInterval;
    std::chrono::milliseconds m_callLimit;
};

inline const Provider<FinanceRepository> financeRepositoryProvider{
    "financeRepositoryProvider", [](Container& c) {
        return std::make_unique<FinanceRepository>(c.read(authClientProvider), c.read(functionsClientProvider),
                                                   c.read(firestoreProvider), c.read(clockProvider),
                                                   c.read(cloudSettingsProvider).pollIntervals.standard);
    }};

}  // namespace velbay
