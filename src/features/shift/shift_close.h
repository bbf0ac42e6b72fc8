#pragma once

// What closing a shift reads and writes, for the close-shift screen. The summary is read afresh on every
// call, from the till's own rows; the cloud only names the payment methods, and when it cannot within
// kCloudLimitMs the close goes on with "cash" as the one cash method (each tender says for itself whether
// it went into the drawer) and the methods' fallback names, so a shift can be counted offline:
//     const ShiftSummaryReading reading = co_await closer.readSummary(shift.id);
//     const CloseOutcome outcome = co_await closer.closeCounted(shift, counted, visaRef, deliveries);
// The shift's tips are followed live with ShiftTips for as long as the screen holds it.
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/expense_categories_repository.h"
#include "core/repositories/payment_methods_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/pos_session_notifier.h"
#include "features/finance/finance_repository.h"
#include "features/shift/shift_report.h"
#include "features/shift/shift_summary.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace velbay {

struct ShiftSummaryReading {
    ShiftSummary summary;
    QList<PaymentMethod> methods;  // empty when the cloud could not name them
};

// The summary of the shift's orders, cash movements and refunds in the local database, the tenders of
// `cashMethodIds` counted as cash. Fails when a read fails or an order's tender list is not JSON.
QCoro::Task<ShiftSummary> summarizeShift(AppDatabase& db, QString tenantId, QString shiftId,
                                         QSet<QString> cashMethodIds);

// What a counted close came to. The close-shift screen picks the words:
//     closed       the shift is closed and every cloud step that had something to send went through
//     cloudBehind  the shift is closed, but `deliveriesNotRecorded` and `visaRefNotSaved` name the cloud
//                  steps that did not go through
//     failed       the till could not write the close; the shift stays open; `error` is why
struct CloseOutcome {
    enum class Kind { closed, cloudBehind, failed };

    Kind kind = Kind::failed;
    ShiftRow closed;                     // closed, cloudBehind
    bool deliveriesNotRecorded = false;  // cloudBehind
    bool visaRefNotSaved = false;        // cloudBehind
    QString error;                       // failed

    static CloseOutcome failure(QString error)
    {
        return CloseOutcome{.kind = Kind::failed,
                            .closed = {},
                            .deliveriesNotRecorded = false,
                            .visaRefNotSaved = false,
                            .error = std::move(error)};
    }
};

class ShiftCloser {
public:
    // The limit of each cloud read or write of a close that does not go through a cloud function.
    static constexpr std::int64_t kCloudLimitMs = 6'000;

    ShiftCloser(AppDatabase& db, cloud::DocumentStore& store, PaymentMethodsRepository& methods,
                ExpenseCategoriesRepository& categories, ShiftsRepository& shifts, FinanceRepository& finance,
                PosSessionNotifier& session, Clock& clock)
        : m_db(db),
          m_store(store),
          m_methods(methods),
          m_categories(categories),
          m_shifts(shifts),
          m_finance(finance),
          m_session(session),
          m_clock(clock)
    {
    }

    // The shift's summary from its orders, cash movements and refunds. Fails when a local read fails or
    // an order's tender list is not JSON.
    QCoro::Task<ShiftSummaryReading> readSummary(QString shiftId);

    // Closes the shift with the counted cash (ShiftsRepository::closeShift), then merges the trimmed
    // card-settlement reference into the shift's cloud document when there is one, then hands the
    // deliveries to "recordShiftDeliveries" when there are any. A local close that fails is `failed` and
    // nothing is sent to the cloud.
    QCoro::Task<CloseOutcome> closeCounted(ShiftRow shift, Piastres countedPiastres, QString visaRef,
                                           QList<CloseDelivery> deliveries);
    // A cashless close: closing cash 0, nothing else.
    QCoro::Task<void> closeCashless(ShiftRow shift);

    // The tenant's expense category names in `language`; empty when they cannot be read in time.
    QCoro::Task<QMap<QString, QString>> readCategoryNames(AppLanguage language);
    // The shift's treasury and custody expenses; each cloud read has kCloudLimitMs, and what was read before
    // a failure is kept.
    QCoro::Task<QList<TreasuryExpense>> readTreasuryExpenses(QString shiftId, QMap<QString, QString> categoryNames,
                                                             AppLanguage language);

private:
    QCoro::Task<bool> saveVisaRef(QString tenantId, QString shiftId, QString visaRef);
    QCoro::Task<bool> recordDeliveries(PosSession session, QString shiftId, QList<CloseDelivery> deliveries);

    AppDatabase& m_db;
    cloud::DocumentStore& m_store;
    PaymentMethodsRepository& m_methods;
    ExpenseCategoriesRepository& m_categories;
    ShiftsRepository& m_shifts;
    FinanceRepository& m_finance;
    PosSessionNotifier& m_session;
    Clock& m_clock;
};

inline const Provider<ShiftCloser> shiftCloserProvider{
    "shiftCloserProvider", [](Container& c) {
        return std::make_unique<ShiftCloser>(
            c.read(appDatabaseProvider), c.read(firestoreProvider), c.read(paymentMethodsRepositoryProvider),
            c.read(expenseCategoriesRepositoryProvider), c.read(shiftsRepositoryProvider),
            c.read(financeRepositoryProvider), c.read(posSessionProvider), c.read(clockProvider));
    }};

// The running tip total of one shift, from its cloud document ("totalTips_piastres", truncated; a missing
// document or member is 0), followed while this object lives. Nothing is known until the first read
// answers; a member that is not a number ends the following and counts as 0. Without a tenant it is 0 at
// once.
class ShiftTips : public QObject {
    Q_OBJECT
public:
    ShiftTips(Container& container, const QString& shiftId, QObject* parent = nullptr);

    const std::optional<Piastres>& value() const { return m_value; }

signals:
    void changed();

private:
    void set(Piastres tips);

    std::optional<Piastres> m_value;
    cloud::ListenerHandle m_listener;
};

}  // namespace velbay
