#pragma once

// The two documents printed when a shift closes, built from inputs the close-shift screen gathers: the
// shift report (takings, the drawer against the count, tips, the card-settlement reference and the
// hand-over of drawer cash, ending with the verdict) and the cash-movements report (cash in, drawer
// expenses and the treasury and custody expenses of the shift). Pure: every input is an argument, the
// clock and the time zone among them, so the same inputs always print the same paper.
//     const ShiftReportContent report = buildShiftReport(facts, methods, context);
//     co_await printer.printShiftReport(report);
#include "core/cloud/document_store.h"
#include "core/db/tables/cash_movements_table.h"
#include "core/repositories/payment_methods_repository.h"
#include "core/utils/money.h"
#include "features/printer/print_content.h"
#include "features/shift/shift_summary.h"
#include "shared/l10n/app_localizations.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <vector>

namespace velbay {

// Drawer cash handed over to a treasury or custody when the shift closes, as the cashier added it.
struct CloseDelivery {
    Piastres amountPiastres = 0;
    QString id;    // the target's id
    QString kind;  // MoneyTarget::kTreasury or kCustody
    QString name;  // the target's name as shown

    friend bool operator==(const CloseDelivery&, const CloseDelivery&) = default;
};

// The piastres a typed delivery amount stands for ("12.5" gives 1250), read with a "." whatever the
// interface language and rounded half away from zero. Nothing unless that is at least 1 piastre (the cloud
// refuses a delivery of nothing, and 0.004 would become one) and at most MoneyEntry::kMostPiastres.
std::optional<Piastres> deliveryAmountFromText(const QString& text);

// Who prints, where and when: the same for both reports.
struct ReportContext {
    QString businessName;
    QString branchName;
    QString cashierName;
    AppLanguage language = AppLanguage::English;
    std::int64_t nowMs = 0;
    QTimeZone timeZone = QTimeZone::systemTimeZone();
};

// What the shift report says about the shift.
struct ShiftReportFacts {
    ShiftSummary summary;
    Piastres openingCashPiastres = 0;
    Piastres countedPiastres = 0;
    std::int64_t openedAtUtcMs = 0;
    std::optional<Piastres> tipsPiastres;  // nothing while the cloud has not told yet
    QString visaRef;                       // as typed; used trimmed
    QList<CloseDelivery> deliveries;       // in the order added
};

// A treasury or custody expense of the shift as the cash-movements report prints it.
struct TreasuryExpense {
    Piastres amount = 0;
    std::int64_t at = 0;
    QString label;
    QString source;

    friend bool operator==(const TreasuryExpense&, const TreasuryExpense&) = default;
};

// The verdict's words.
const TextPair& verdictText(DrawerVerdict verdict);

// A payment method's name on paper: the configured method's name in the language, "Cash" for the id
// "cash", else the id as it stands.
QString printedMethodName(const QString& methodId, const QList<PaymentMethod>& methods, AppLanguage language);
// The same on the screen, where an unknown id is turned into words: "bank_transfer" reads "Bank Transfer".
QString shownMethodName(const QString& methodId, const QList<PaymentMethod>& methods, AppLanguage language);

// "2026-12-15 09:05" and "09:05" in `zone`.
QString reportDateTime(std::int64_t ms, const QTimeZone& zone);
QString reportClockTime(std::int64_t ms, const QTimeZone& zone);

ShiftReportContent buildShiftReport(const ShiftReportFacts& facts, const QList<PaymentMethod>& methods,
                                    const ReportContext& context);

// The treasury and custody expenses among the shift's "expenses" documents, oldest first (documents of
// any other "sourceKind" are skipped). `sourceNames` maps treasury and custody ids to their names,
// `categoryNames` category ids to the names in the report's language.
QList<TreasuryExpense> treasuryExpensesFrom(const QList<cloud::DocumentSnapshot>& expenses,
                                            const QMap<QString, QString>& sourceNames,
                                            const QMap<QString, QString>& categoryNames, AppLanguage language);

// Nothing when the shift has no cash in, no drawer expense and no treasury or custody expense.
std::optional<ShiftReportContent> buildCashMovementsReport(const std::vector<CashMovementRow>& movements,
                                                           const QMap<QString, QString>& categoryNames,
                                                           const QList<TreasuryExpense>& treasuryExpenses,
                                                           const ReportContext& context);

}  // namespace velbay
