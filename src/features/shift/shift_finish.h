#pragma once

// The end of a counted close, after the report was shown: the shift report is printed, then the cash
// movements (as best they can be), and the till is signed out. A report that did not print signs nobody
// out: the cashier chooses to reprint or to leave without it.
//     const ShiftFinishOutcome outcome = co_await finisher.printAndSignOut(facts, methods, language, shift.id);
//     if (outcome.kind == ShiftFinishOutcome::Kind::reportNotPrinted) askReprintOrLeave();
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "features/printer/printer_service.h"
#include "features/shift/shift_close.h"
#include "features/shift/shift_report.h"

#include <QCoro/QCoroTask>

namespace velbay {

// What finishing came to:
//     signedOut         the shift report printed, the cash movements were tried, and the till signed out
//     reportNotPrinted  the shift report did not print; the till is still signed in
struct ShiftFinishOutcome {
    enum class Kind { signedOut, reportNotPrinted };

    Kind kind = Kind::reportNotPrinted;
};

class ShiftFinisher {
public:
    ShiftFinisher(AppDatabase& db, ShiftCloser& closer, PrinterService& printer, TenantConfigNotifier& config,
                  PosSessionNotifier& session, cloud::AuthClient& identity, Clock& clock)
        : m_db(db),
          m_closer(closer),
          m_printer(printer),
          m_config(config),
          m_session(session),
          m_identity(identity),
          m_clock(clock)
    {
    }

    // Who prints, where and now, in `language`.
    ReportContext reportContext(AppLanguage language) const;

    QCoro::Task<ShiftFinishOutcome> printAndSignOut(ShiftReportFacts facts, QList<PaymentMethod> methods,
                                                    AppLanguage language, QString shiftId);

    // Leaves without (another) report: the cloud identity is forgotten and the session signed out.
    void signOut() noexcept;

private:
    QCoro::Task<bool> printShiftReport(ShiftReportFacts facts, QList<PaymentMethod> methods, AppLanguage language);
    QCoro::Task<void> printCashMovements(QString shiftId, AppLanguage language);

    AppDatabase& m_db;
    ShiftCloser& m_closer;
    PrinterService& m_printer;
    TenantConfigNotifier& m_config;
    PosSessionNotifier& m_session;
    cloud::AuthClient& m_identity;
    Clock& m_clock;
};

inline const Provider<ShiftFinisher> shiftFinisherProvider{
    "shiftFinisherProvider", [](Container& c) {
        return std::make_unique<ShiftFinisher>(c.read(appDatabaseProvider), c.read(shiftCloserProvider),
                                               c.read(printerServiceProvider), c.read(tenantConfigProvider),
                                               c.read(posSessionProvider), c.read(authClientProvider),
                                               c.read(clockProvider));
    }};

}  // namespace velbay
