/*
 * Turns the figures of a shift into rows ready for the printer. One builder makes the shift report
 * and another the cash movements report; both only return content and leave the printing to the
 * caller. Time, zone, language and names arrive through ReportContext, so nothing here reads the
 * clock or the session. Amounts stay in piastres, and are added up as such, until formatMoney
 * writes them. The cloud's expenses pass through treasuryExpensesFrom first, and the movements
 * report then lists them in the order it was given.
 */
#include "features/shift/shift_report.h"

#include "core/repositories/document_fields.h"
#include "core/utils/money_entry.h"
#include "features/finance/finance_repository.h"
#include "shared/l10n/texts.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace velbay {
namespace {

ShiftReportRow row(const QString& label, const QString& value, bool bold = false)
{
    return ShiftReportRow{.label = label, .value = value, .bold = bold};
}

ShiftReportRow rule()
{
    return ShiftReportRow{.isRule = true};
}

ReceiptHeader headerOf(const ReportContext& context)
{
    return ReceiptHeader{.businessName = context.businessName, .branchName = context.branchName};
}

QString localeOf(const ReportContext& context)
{
    return languageTag(context.language);
}

// At 14:05 the label "Rent" becomes "14:05  Rent", with two spaces between.
QString timeStamped(const QString& label, std::int64_t ms, const QTimeZone& zone)
{
    return reportClockTime(ms, zone) + QStringLiteral("  ") + label;
}

// Gives the trimmed text, or nothing when it is absent or only white space, so that a caller can
// go straight on to its fallback label.
std::optional<QString> blankless(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The pointer leads into `methods` and holds only while that list lives unchanged. Null means that
// no method has the id; of two with the same id the first is taken.
const PaymentMethod* configured(const QString& methodId, const QList<PaymentMethod>& methods)
{
    const auto found = std::find_if(methods.begin(), methods.end(),
                                    [&methodId](const PaymentMethod& method) { return method.id == methodId; });
    return found == methods.end() ? nullptr : &*found;
}

}  // namespace

// Reads an amount written in pounds and gives it in piastres: "12.5" becomes 1250. The C locale
// keeps the point as the decimal mark whatever the till's language is.
std::optional<Piastres> deliveryAmountFromText(const QString& text)
{
    bool ok = false;
    const double pounds = QLocale::c().toDouble(text.trimmed(), &ok);
    // A NaN has to be stopped here: both comparisons of the range check are false for it, so it
    // would get as far as the cast.
    if (!ok || !std::isfinite(pounds)) {
        return std::nullopt;
    }
    // Cutting off the fraction would lose a piastre where the double lies just under the wanted
    // number: 0.29 * 100 comes out slightly below 29.
    const double piastres = std::round(pounds * 100);  // halves away from zero
    // The range is checked while the value is still a double, since casting one that does not fit
    // the integer type is undefined. "0.004" rounds to 0 and is refused; kMostPiastres itself is
    // accepted.
    if (piastres < 1 || piastres > static_cast<double>(MoneyEntry::kMostPiastres)) {
        return std::nullopt;
    }
    return static_cast<Piastres>(piastres);
}

// There is no default label, so a compiler that checks enum switches can point out a verdict added
// later.
const TextPair& verdictText(DrawerVerdict verdict)
{
    switch (verdict) {
    case DrawerVerdict::shortage:
        return texts::verdictShortage;
    case DrawerVerdict::surplus:
        return texts::verdictSurplus;
    case DrawerVerdict::balanced:
        break;
    }
    return texts::verdictBalanced;
}

// The configured name is tried first, so a method configured with the id "cash" keeps its own
// name. Only then comes the translated word for cash, and last the bare id.
QString printedMethodName(const QString& methodId, const QList<PaymentMethod>& methods, AppLanguage language)
{
    if (const PaymentMethod* method = configured(methodId, methods)) {
        return method->displayName(language == AppLanguage::Arabic);
    }
    if (methodId == QStringLiteral("cash")) {
        return AppLocalizations::of(language)(texts::methodCash);
    }
    return methodId;
}

// Differs from printedMethodName only for an id that is neither configured nor "cash": that one is
// made readable, so "bank_transfer" becomes "Bank Transfer".
QString shownMethodName(const QString& methodId, const QList<PaymentMethod>& methods, AppLanguage language)
{
    if (configured(methodId, methods) != nullptr || methodId == QStringLiteral("cash")) {
        return printedMethodName(methodId, methods, language);
    }
    // Only the first letter of each piece is raised and the rest stays as it was. Empty pieces are
    // skipped, so doubled or leading underscores add no extra spaces.
    QStringList words;
    for (const QString& piece : methodId.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        words.append(piece.left(1).toUpper() + piece.mid(1));
    }
    return words.join(QLatin1Char(' '));
}

QString reportDateTime(std::int64_t ms, const QTimeZone& zone)
{
    // Case matters in the format: MM is the month, mm the minute, and HH the hour on the 24-hour
    // clock.
    return QDateTime::fromMSecsSinceEpoch(ms, zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString reportClockTime(std::int64_t ms, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(ms, zone).toString(QStringLiteral("HH:mm"));
}

// Appends the rows in the order they are printed, so moving a block moves it on paper. The
// expected cash and the closing verdict come from one checkDrawer result and therefore cannot
// disagree.
ShiftReportContent buildShiftReport(const ShiftReportFacts& facts, const QList<PaymentMethod>& methods,
                                    const ReportContext& context)
{
    const AppLocalizations& text = AppLocalizations::of(context.language);
    const QString locale = localeOf(context);
    const auto money = [&locale](Piastres amount) { return formatMoney(amount, locale); };
    const ShiftSummary& summary = facts.summary;
    const DrawerCheck check = checkDrawer(facts.openingCashPiastres, summary, facts.countedPiastres);
    // Formatted once for both the closing row and the subtitle, so the two show the same time.
    const QString closed = reportDateTime(context.nowMs, context.timeZone);

    QList<ShiftReportRow> rows{
        row(text(texts::reportBranch), context.branchName),
        row(text(texts::printedCashier), context.cashierName),
        row(text(texts::reportShiftOpened), reportDateTime(facts.openedAtUtcMs, context.timeZone)),
        row(text(texts::reportShiftClosed), closed),
        rule(),
        row(text(texts::closeOrders), QString::number(summary.orderCount)),
        row(text(texts::closeRevenue), money(summary.revenueBeforeRefundsPiastres())),
    };
    // The revenue row above is the figure before refunds, so refunds get a row of their own, left
    // out when there are none.
    if (summary.refundsPiastres > 0) {
        rows.append(row(text(texts::closeRefunds), QStringLiteral("- ") + money(summary.refundsPiastres)));
    }
    // Order 42 adds " #42" to the label; a refund due without an order number keeps the bare
    // label.
    for (const RefundDue& due : summary.refundsDue) {
        const QString number = due.orderNumber ? QStringLiteral(" #") + QString::number(*due.orderNumber) : QString();
        rows.append(row(text(texts::closeRefundDue) + number, money(due.amountPiastres), true));
    }
    rows.append(rule());
    // QMap keeps its keys in text order, the order the methods are listed in.
    for (auto it = summary.cashByMethod.cbegin(); it != summary.cashByMethod.cend(); ++it) {
        rows.append(row(printedMethodName(it.key(), methods, context.language), money(it.value())));
    }
    // The plus and minus signs are fixed text that shows how a row counts towards the drawer; they
    // are not taken from the amount's own sign.
    rows.append({
        row(text(texts::closeCashTotal), money(summary.cashTotalPiastres()), true),
        row(text(texts::openingCash), money(facts.openingCashPiastres)),
        row(text(texts::closeCashIn), QStringLiteral("+ ") + money(summary.paidInPiastres)),
        row(text(texts::closeExpenses), QStringLiteral("- ") + money(summary.expensesPiastres)),
        row(text(texts::closeExpectedCash), money(check.expectedPiastres), true),
        row(text(texts::closeCountedCash), money(facts.countedPiastres), true),
    });
    for (auto it = summary.nonCashByMethod.cbegin(); it != summary.nonCashByMethod.cend(); ++it) {
        rows.append(row(printedMethodName(it.key(), methods, context.language), money(it.value())));
    }
    // Tips that are not known count as 0, and 0 prints neither the rule nor the row.
    if (const Piastres tips = facts.tipsPiastres.value_or(0); tips > 0) {
        rows.append({rule(), row(text(texts::closeTips), money(tips), true)});
    }
    if (const QString visaRef = facts.visaRef.trimmed(); !visaRef.isEmpty()) {
        rows.append(row(text(texts::closeVisaRef), visaRef));
    }
    // What remains is worked out from the counted cash, not the expected cash: with 50000 counted
    // and deliveries of 20000 and 5000, the total is 25000 and 25000 remains.
    if (!facts.deliveries.isEmpty()) {
        rows.append({rule(), row(text(texts::reportDeliveries), QString(), true)});
        Piastres delivered = 0;
        for (const CloseDelivery& delivery : facts.deliveries) {
            rows.append(row(delivery.name, money(delivery.amountPiastres)));
            delivered += delivery.amountPiastres;
        }
        rows.append({row(text(texts::reportDeliveredTotal), money(delivered), true),
                     row(text(texts::reportRemainingInDrawer), money(facts.countedPiastres - delivered))});
    }

    // The sign is written separately, so money() gets the amount without one: -1500 prints as "- "
    // and the text for 1500. A difference of 0 takes the plus.
    const Piastres difference = check.differencePiastres;
    return ShiftReportContent{
        .header = headerOf(context),
        .title = text(texts::shiftReportTitle),
        .subtitle = context.cashierName + QStringLiteral(" · ") + closed,
        .locale = locale,
        .rows = rows,
        .totalLabel = text(verdictText(check.verdict)),
        .totalValue = (difference < 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) +
                      money(difference < 0 ? -difference : difference),
    };
}

// Keeps the expenses paid from the treasury or from custody and gives each a label and a source
// name. Other kinds are skipped before their numbers are read, so a bad number in one of those
// does not end the reading.
QList<TreasuryExpense> treasuryExpensesFrom(const QList<cloud::DocumentSnapshot>& expenses,
                                            const QMap<QString, QString>& sourceNames,
                                            const QMap<QString, QString>& categoryNames, AppLanguage language)
{
    namespace fields = document_fields;
    const AppLocalizations& text = AppLocalizations::of(language);
    QList<TreasuryExpense> found;
    for (const cloud::DocumentSnapshot& expense : expenses) {
        const std::optional<QString> kind = fields::text(expense, QStringLiteral("sourceKind"));
        // An expense without a source kind differs from both constants and is skipped too.
        if (kind != MoneyTarget::kTreasury && kind != MoneyTarget::kCustody) {
            continue;
        }
        // A time or an amount that is not a number ends the reading; what was read before it is printed
        // in the order read.
        const auto number = [&expense](const QString& key) -> std::optional<std::int64_t> {
            // A member that is not present counts as 0; only one that is present but not a number
            // gives nothing and so stops the loop.
            const cloud::Value* value = fields::present(expense, key);
            return value == nullptr ? std::optional<std::int64_t>(0) : fields::truncated(*value);
        };
        const std::optional<std::int64_t> at = number(QStringLiteral("at"));
        const std::optional<std::int64_t> amount = number(QStringLiteral("amountPiastres"));
        if (!at || !amount) {
            return found;
        }
        // The label goes from the general word to something better where it can: a known category
        // wins, then a custom name that is not blank. With an empty name map, each expense falls
        // through to its custom name or the general word.
        QString label = text(texts::movementsExpenseLine);
        const std::optional<QString> categoryId = fields::text(expense, QStringLiteral("categoryId"));
        if (categoryId && categoryNames.contains(*categoryId)) {
            label = categoryNames.value(*categoryId);
        } else if (const auto customName = blankless(fields::text(expense, QStringLiteral("customName")))) {
            label = *customName;
        }
        const std::optional<QString> sourceId = fields::text(expense, QStringLiteral("sourceId"));
        // A source that `sourceNames` does not know is named by its kind, which can only be
        // treasury or custody at this point.
        const QString source =
            sourceId && sourceNames.contains(*sourceId)
                ? sourceNames.value(*sourceId)
                : text(kind == MoneyTarget::kTreasury ? texts::movementsTreasury : texts::movementsCustody);
        found.append(TreasuryExpense{.amount = *amount, .at = *at, .label = label, .source = source});
    }
    // The stable sort keeps expenses with the same time in the order they were read.
    std::stable_sort(found.begin(), found.end(),
                     [](const TreasuryExpense& a, const TreasuryExpense& b) { return a.at < b.at; });
    return found;
}

// Prints up to three sections, each with its own total: cash paid in, expenses from the drawer,
// and expenses from treasury or custody. The last line adds up the two expense totals and leaves
// the cash paid in out of it.
std::optional<ShiftReportContent> buildCashMovementsReport(const std::vector<CashMovementRow>& movements,
                                                           const QMap<QString, QString>& categoryNames,
                                                           const QList<TreasuryExpense>& treasuryExpenses,
                                                           const ReportContext& context)
{
    std::vector<CashMovementRow> cashIn;
    std::vector<CashMovementRow> drawerExpenses;
    // Movements of any other type are dropped here, so a shift that has only those, and no
    // treasury expenses, gives no report.
    for (const CashMovementRow& movement : movements) {
        if (movement.type == CashMovementType::paidIn) {
            cashIn.push_back(movement);
        } else if (movement.type == CashMovementType::expense) {
            drawerExpenses.push_back(movement);
        }
    }
    if (cashIn.empty() && drawerExpenses.empty() && treasuryExpenses.isEmpty()) {
        return std::nullopt;
    }
    const auto oldestFirst = [](const CashMovementRow& a, const CashMovementRow& b) {
        return a.createdAtUtcMs < b.createdAtUtcMs;
    };
    // Both lists are sorted from the oldest on, and movements with equal times keep the order they
    // came in.
    std::stable_sort(cashIn.begin(), cashIn.end(), oldestFirst);
    std::stable_sort(drawerExpenses.begin(), drawerExpenses.end(), oldestFirst);

    const AppLocalizations& text = AppLocalizations::of(context.language);
    const QString locale = localeOf(context);
    const auto money = [&locale](Piastres amount) { return formatMoney(amount, locale); };
    const QTimeZone& zone = context.timeZone;
    QList<ShiftReportRow> rows;
    // Every section but the first printed opens with a rule.
    const auto section = [&rows](const QString& heading) {
        if (!rows.isEmpty()) {
            rows.append(rule());
        }
        rows.append(row(heading, QString(), true));
    };

    if (!cashIn.empty()) {
        section(text(texts::movementsCashInHeading));
        Piastres total = 0;
        for (const CashMovementRow& movement : cashIn) {
            const QString label = blankless(movement.note).value_or(text(texts::movementsCashInLine));
            rows.append(row(timeStamped(label, movement.createdAtUtcMs, zone),
                            QStringLiteral("+ ") + money(movement.amountPiastres)));
            total += movement.amountPiastres;
        }
        rows.append(row(text(texts::movementsTotalCashIn), QStringLiteral("+ ") + money(total), true));
    }
    // Declared outside its section, like the treasury total below, because the last line needs
    // both. A section that is left out adds 0: a drawer total of 3000 with no treasury expenses
    // ends in 3000.
    Piastres drawerTotal = 0;
    if (!drawerExpenses.empty()) {
        section(text(texts::movementsDrawerHeading));
        for (const CashMovementRow& movement : drawerExpenses) {
            // An id without a known name counts as no category, so the note can take its place as
            // the label.
            const std::optional<QString> category =
                movement.categoryId && categoryNames.contains(*movement.categoryId)
                    ? std::optional<QString>(categoryNames.value(*movement.categoryId))
                    : std::nullopt;
            const std::optional<QString> note = blankless(movement.note);
            const QString label = category ? *category : note.value_or(text(texts::movementsExpenseLine));
            rows.append(row(timeStamped(label, movement.createdAtUtcMs, zone), money(movement.amountPiastres)));
            // The note gets an indented row only when the category took the label; otherwise it is
            // already the label and would be printed twice.
            if (category && note) {
                rows.append(row(QStringLiteral("    ") + *note, QString()));
            }
            drawerTotal += movement.amountPiastres;
        }
        rows.append(row(text(texts::movementsTotalDrawer), money(drawerTotal), true));
    }
    Piastres treasuryTotal = 0;
    if (!treasuryExpenses.isEmpty()) {
        section(text(texts::movementsTreasuryHeading));
        // Not sorted here, unlike the drawer's lists: the order is the one the caller passed in.
        for (const TreasuryExpense& expense : treasuryExpenses) {
            rows.append(row(timeStamped(expense.label + QStringLiteral(" · ") + expense.source, expense.at, zone),
                            money(expense.amount)));
            treasuryTotal += expense.amount;
        }
        rows.append(row(text(texts::movementsTotalTreasury), money(treasuryTotal), true));
    }

    return ShiftReportContent{
        .header = headerOf(context),
        .title = text(texts::movementsReportTitle),
        .subtitle = context.cashierName + QStringLiteral(" · ") + reportDateTime(context.nowMs, zone),
        .locale = locale,
        .rows = rows,
        .totalLabel = text(texts::movementsTotalExpenses),
        .totalValue = money(drawerTotal + treasuryTotal),
    };
}

}  // namespace velbay
