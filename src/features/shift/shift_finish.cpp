/*
 * Finishes a counted close as one chain of awaited steps, where the result of the shift report
 * decides whether the rest runs. Sign-out comes last because the reports still take the cashier's
 * name from the session and the movements report still reads from the cloud. A failure to build or
 * print the shift report becomes an outcome for the caller.
 */
#include "features/shift/shift_finish.h"

#include "core/db/daos/cash_movements_dao.h"
#include "core/session/sign_out.h"

namespace velbay {

ReportContext ShiftFinisher::reportContext(AppLanguage language) const
{
    // The clock is read on each call, so the shift report and the movements report each carry
    // their own time.
    const TenantConfig& config = m_config.value();
    return ReportContext{.businessName = config.businessName,
                         .branchName = config.branchName,
                         .cashierName = m_session.value().cashierName,
                         .language = language,
                         .nowMs = m_clock.nowMs(),
                         .timeZone = QTimeZone::systemTimeZone()};
}

QCoro::Task<ShiftFinishOutcome> ShiftFinisher::printAndSignOut(ShiftReportFacts facts, QList<PaymentMethod> methods,
                                                               AppLanguage language, QString shiftId)
{
    auto printing = printShiftReport(std::move(facts), std::move(methods), language);
    // Returning here leaves the session untouched, so the same call can be made again for a
    // reprint.
    if (!co_await std::move(printing)) {
        co_return ShiftFinishOutcome{.kind = ShiftFinishOutcome::Kind::reportNotPrinted};
    }
    auto movements = printCashMovements(std::move(shiftId), language);
    co_await std::move(movements);
    signOut();
    co_return ShiftFinishOutcome{.kind = ShiftFinishOutcome::Kind::signedOut};
}

void ShiftFinisher::signOut() noexcept
{
    signOutTill(m_identity, m_session);
}

QCoro::Task<bool> ShiftFinisher::printShiftReport(ShiftReportFacts facts, QList<PaymentMethod> methods,
                                                  AppLanguage language)
{
    // The try spans the building as well as the printing, so a throw from either counts as not
    // printed.
    try {
        const ShiftReportContent report = buildShiftReport(facts, methods, reportContext(language));
        auto printing = m_printer.printShiftReport(report);
        const PrintResult result = co_await std::move(printing);
        co_return result.ok;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> ShiftFinisher::printCashMovements(QString shiftId, AppLanguage language)
{
    // Read before the first wait: sign-out follows, and the names must be the ones of this moment.
    const ReportContext context = reportContext(language);
    try {
        const auto readMovements = [shiftId](Sql& sql) { return CashMovementsDao(sql).listForShift(shiftId); };
        auto reading = m_db.run(readMovements);
        const std::vector<CashMovementRow> movements = co_await std::move(reading);
        // The names are read first because the treasury expenses take their labels from them.
        auto namesReading = m_closer.readCategoryNames(context.language);
        const QMap<QString, QString> categoryNames = co_await std::move(namesReading);
        auto expensesReading = m_closer.readTreasuryExpenses(shiftId, categoryNames, context.language);
        const QList<TreasuryExpense> treasury = co_await std::move(expensesReading);
        // A shift with nothing to list gives no report, and then no paper is used.
        if (const auto report = buildCashMovementsReport(movements, categoryNames, treasury, context)) {
            auto printing = m_printer.printShiftReport(*report);
            co_await std::move(printing);
        }
    } catch (...) {
        // Best effort: the shift report has printed, and the cashier is not held back for this one.
    }
}

}  // namespace velbay
