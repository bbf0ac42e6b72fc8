/*
 * Keeps customers in the local table and queues a cloud copy of each change. upsert() and
 * recordOrderAttribution() both store the row and then enqueue queueRowFor() of that same row
 * inside one transaction, so table and queue cannot drift apart. Stored phones and searched phones
 * go through normalisePhone(), which is what makes them comparable.
 */
#include "core/repositories/customers_repository.h"

#include "core/db/daos/customers_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/sync_operation.h"
#include "core/utils/digits.h"
#include "core/utils/ids.h"

namespace velbay {

CustomersRepository::CustomersRepository(AppDatabase& db, Clock& clock) : m_db(db), m_clock(clock) {}

SyncQueueRow CustomersRepository::queueRowFor(const CustomerRow& row, std::int64_t nowMs)
{
    nlohmann::ordered_json customer;
    customer["id"] = row.id.toStdString();
    customer["tenantId"] = row.tenantId.toStdString();
    customer["name"] = row.name.toStdString();
    customer["phone"] = row.phone.toStdString();
    // Both branches are wrapped because the conditional needs one common type; a customer without
    // an e-mail is sent with an explicit null.
    customer["email"] = row.email ? nlohmann::ordered_json(row.email->toStdString()) : nlohmann::ordered_json(nullptr);
    customer["loyaltyPoints"] = row.loyaltyPoints;
    customer["totalSpent_piastres"] = row.totalSpentPiastres;
    customer["orderCount"] = row.orderCount;
    customer["active"] = row.isActive;
    customer["createdAt"] = row.createdAtUtcMs;
    customer["updatedAt"] = row.updatedAtUtcMs;

    nlohmann::ordered_json envelope;
    envelope["tenantId"] = row.tenantId.toStdString();
    envelope["customer"] = std::move(customer);
    return syncop::queueRow(syncop::customerUpsert, envelope, nowMs);
}

QString CustomersRepository::normalisePhone(const QString& text)
{
    QString digits;
    // Each character gives at most one digit, so the result never outgrows the input.
    digits.reserve(text.size());
    for (const QChar ch : text) {
        if (const std::optional<QChar> digit = latinDigit(ch)) {
            digits += *digit;
        }
    }
    return digits;
}

QCoro::Task<std::vector<CustomerRow>> CustomersRepository::listRecent(QString tenantId)
{
    co_return co_await m_db.run(&CustomersDao::listRecent, tenantId);
}

QCoro::Task<std::vector<CustomerRow>> CustomersRepository::searchByPhonePrefix(QString phone, QString tenantId)
{
    const QString digits = normalisePhone(phone);
    // An empty prefix would match any phone, so input such as "abc" ends here.
    if (digits.isEmpty()) {
        co_return std::vector<CustomerRow>{};
    }
    co_return co_await m_db.run(&CustomersDao::searchByPhonePrefix, tenantId, digits);
}

QCoro::Task<std::optional<CustomerRow>> CustomersRepository::findById(QString id)
{
    co_return co_await m_db.run(&CustomersDao::findById, id);
}

QCoro::Task<CustomerRow> CustomersRepository::upsert(QString name, QString phone, QString tenantId)
{
    // One reading of the clock serves the creation time, the update time and the queue row.
    const std::int64_t now = m_clock.nowMs();
    CustomerRow row;
    row.id = newId();
    row.tenantId = tenantId;
    row.name = name.trimmed();
    row.phone = normalisePhone(phone);
    row.createdAtUtcMs = now;
    row.updatedAtUtcMs = now;
    const auto write = [row](Sql& sql) {
        CustomersDao(sql).upsert(row);
        SyncQueueDao(sql).enqueue(queueRowFor(row, row.updatedAtUtcMs));
    };
    co_await m_db.transaction(write);
    co_return row;
}

QCoro::Task<std::optional<CustomerRow>> CustomersRepository::recordOrderAttribution(QString customerId,
                                                                                    std::int64_t totalPiastres)
{
    const std::int64_t now = m_clock.nowMs();
    // The return type is spelled out because std::nullopt and the row are different types and
    // could not be deduced together. The customer is read inside the transaction, so the counters
    // build on the latest stored values.
    const auto write = [customerId, totalPiastres, now](Sql& sql) -> std::optional<CustomerRow> {
        CustomersDao customers(sql);
        std::optional<CustomerRow> row = customers.findById(customerId);
        if (!row) {
            return std::nullopt;
        }
        // Integer division drops the rest: an order of 2,750 piastres earns 2 points, and two
        // orders of 900 earn none, though the total spent grows by 1,800.
        row->loyaltyPoints += totalPiastres / kPiastresPerPoint;
        row->orderCount += 1;
        row->totalSpentPiastres += totalPiastres;
        row->updatedAtUtcMs = now;
        customers.upsert(*row);
        // The queued document carries the new totals, not the amounts added.
        SyncQueueDao(sql).enqueue(queueRowFor(*row, now));
        return row;
    };
    co_return co_await m_db.transaction(write);
}

}  // namespace velbay
