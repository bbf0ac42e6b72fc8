/*
 * Turns the outcome of a database rescue into one message for the cashier. The healed signal
 * reaches HealingNotices, which has healingNoticeText() word it in the current language and passes
 * it to the callback. The text says that nothing could be read, that nothing was lost, or lists
 * the losses by kind.
 */
#include "app/healing_notice.h"

#include "core/db/app_database.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <string>

namespace velbay {
namespace {

// Null for a table without an entry; the notice then shows the table's raw name, so a new table
// needs a line here to be named in the cashier's language.
const TextPair* healedKindOf(const std::string& table)
{
    static const std::map<std::string, const TextPair*> kinds{
        {"categories", &texts::healedCategories},
        {"products", &texts::healedProducts},
        {"orders", &texts::healedOrders},
        {"order_items", &texts::healedOrderLines},
        {"shifts", &texts::healedShifts},
        {"held_carts", &texts::healedHeldCarts},
        {"customers", &texts::healedCustomers},
        {"stock_movements", &texts::healedStockMovements},
        {"restaurant_tables", &texts::healedTables},
        {"cash_movements", &texts::healedCashMovements},
        {"refunds", &texts::healedRefunds},
        {"sync_queue", &texts::healedUnsentRecords},
        {"inventory_items", &texts::healedStockItems},
        {"inventory_levels", &texts::healedStockLevels},
        {"recipe_lines", &texts::healedRecipeLines},
        {"config_copies", &texts::healedSettings},
        {"kitchen_print_marks", &texts::healedPrintMarks},
    };
    const auto found = kinds.find(table);
    return found == kinds.end() ? nullptr : found->second;
}

}  // namespace

QString healingNoticeText(const AppLocalizations& l10n, const RescuedRecords& rescued)
{
    // A table counts as unread when nothing was copied and its loss is unknown. An empty table
    // with a known loss of 0 was read. With no tables at all, all_of is true and the notice says
    // nothing was read.
    const bool nothingRead = std::all_of(rescued.tables.begin(), rescued.tables.end(),
                                         [](const RescuedTable& t) { return t.copied == 0 && !t.lost; });
    if (nothingRead) {
        return l10n(texts::healedNothingRead);  // not a count of any kind can be read
    }
    const std::vector<RescuedTable> losses = rescued.losses();
    if (losses.empty()) {
        return l10n(texts::healedNothingLost);
    }
    QStringList parts;
    for (const RescuedTable& loss : losses) {
        const TextPair* kind = healedKindOf(loss.table);
        const QString name = kind != nullptr ? l10n(*kind) : QString::fromStdString(loss.table);
        // A known loss of 3 prints as "3"; an unknown one prints the words for an unknown count,
        // never 0.
        const QString count = loss.lost ? QString::number(*loss.lost) : l10n(texts::healedUnknownCount);
        parts << name + QStringLiteral(": ") + count;
    }
    return l10n(texts::healedSomeLost) + parts.join(l10n(texts::healedListSeparator)) + QLatin1Char('.');
}

// The locale is kept by reference and must outlive this object.
HealingNotices::HealingNotices(AppDatabase& db, const LocaleNotifier& locale, std::function<void(const QString&)> show,
                               QObject* parent)
    : QObject(parent), m_locale(locale), m_show(std::move(show))
{
    connect(&db, &AppDatabase::healed, this, &HealingNotices::onHealed);
}

void HealingNotices::onHealed(const DatabaseHealing& healing)
{
    m_show(healingNoticeText(m_locale.localizations(), healing.rescued));
}

}  // namespace velbay
