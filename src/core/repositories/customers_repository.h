#pragma once

// The tenant's customers: the local customers table is the only copy the till searches; every change is
// mirrored to tenants/{tenantId}/customers/{id} through a "customer.upsert" queue row written in the same
// transaction as the customer. Customers are never read back from the cloud.

#include "core/db/app_database_provider.h"
#include "core/db/tables/customers_table.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/platform/platform_providers.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velbay {

class CustomersRepository {
public:
    // One loyalty point per whole amount of this many piastres in one order; the rest does not carry over.
    static constexpr std::int64_t kPiastresPerPoint = 1'000;

    CustomersRepository(AppDatabase& db, Clock& clock);

    // The tenant's active customers, most recently updated first, at most 25.
    QCoro::Task<std::vector<CustomerRow>> listRecent(QString tenantId);

    // The tenant's active customers whose phone starts with the digits of `phone`, by name, at most 10.
    // Input without a digit answers nothing and reads nothing.
    QCoro::Task<std::vector<CustomerRow>> searchByPhonePrefix(QString phone, QString tenantId);

    // The digits of a typed phone as ASCII 0-9, in their order; Arabic-Indic and Eastern Arabic-Indic
    // digits (as typed on an Arabic or Persian keyboard) count as the same digits, every other character
    // is dropped: "+20 10-1234 ٥٦" gives "2010123456".
    static QString normalisePhone(const QString& text);

    QCoro::Task<std::optional<CustomerRow>> findById(QString id);

    // Always a new customer with a new id, also when one with the same phone exists: the name without its
    // surrounding white space, the phone's digits, no e-mail, zero counters, active.
    QCoro::Task<CustomerRow> upsert(QString name, QString phone, QString tenantId);

    // Credits one order of `totalPiastres` to the customer: one more order, the total spent, and its
    // loyalty points. Nothing (and nothing written) for an id that is not stored. The read and the write
    // are one transaction, so two attributions at once both count.
    QCoro::Task<std::optional<CustomerRow>> recordOrderAttribution(QString customerId, std::int64_t totalPiastres);

    // The "customer.upsert" queue row of a customer, created and due at `nowMs`.
    static SyncQueueRow queueRowFor(const CustomerRow& row, std::int64_t nowMs);

private:
    AppDatabase& m_db;
    Clock& m_clock;
};

inline const Provider<CustomersRepository> customersRepositoryProvider{
    "customersRepositoryProvider", [](Container& c) {
        return std::make_unique<CustomersRepository>(c.read(appDatabaseProvider), c.read(clockProvider));
    }};

}  // namespace velbay
