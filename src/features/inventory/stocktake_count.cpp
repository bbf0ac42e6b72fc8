/*
 * Holds the counts typed on one stocktake tab and passes a finished count to the stocktake
 * repository. Typed text is stored as it stands and parsed again when counts are asked for, while
 * setText keeps the number of numeric texts up to date as it goes. The finish service turns a
 * std::exception from the repository into a failed outcome.
 */
#include "features/inventory/stocktake_count.h"

#include "features/inventory/stock_adjust.h"

namespace velbay {
namespace {

// Stricter than the test setText uses: "-3" raises entered() but yields no count, so counts() can
// hold fewer items than entered() says.
std::optional<double> countOf(const QString& text)
{
    const std::optional<double> value = readStockNumber(text);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

void StocktakeCountState::ensure(const QString& id)
{
    // m_order and m_texts grow together only here, which keeps each id in m_order once.
    if (!m_texts.contains(id)) {
        m_texts.insert(id, QString());
        m_order.push_back(id);
    }
}

QString StocktakeCountState::text(const QString& id) const
{
    return m_texts.value(id);
}

void StocktakeCountState::setText(const QString& id, const QString& text)
{
    // Must come before m_texts[id], which would insert a new key without a place in m_order, and
    // counts() would then miss it.
    ensure(id);
    QString& stored = m_texts[id];
    if (stored == text) {
        return;
    }
    // Needs the old text, so it runs before the overwrite: "" to "12" adds 1, "12" to "15" adds 0,
    // "12" to "1x" takes 1 away.
    m_entered += (readStockNumber(text) ? 1 : 0) - (readStockNumber(stored) ? 1 : 0);
    stored = text;
    emit countsChanged();
}

StocktakeCounts StocktakeCountState::counts() const
{
    return countsOf(m_order);
}

StocktakeCounts StocktakeCountState::countsOf(const std::vector<QString>& ids) const
{
    StocktakeCounts counts;
    for (const QString& id : ids) {
        // Tests that a count is present, not its value, so a counted 0 is kept while an empty text
        // is left out.
        if (const std::optional<double> count = countOf(m_texts.value(id))) {
            counts.emplace_back(id, *count);
        }
    }
    return counts;
}

void StocktakeCountState::setSearch(const QString& text)
{
    const QString search = text.trimmed();
    // Compared after trimming: a space typed at the end emits nothing.
    if (search == m_search) {
        return;
    }
    m_search = search;
    emit searchChanged();
}

void StocktakeCountState::setBusy(bool busy)
{
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    emit countsChanged();
}

StocktakeFinishService::StocktakeFinishService(StocktakeRepository& stocktake, PosSessionNotifier& session)
    : m_stocktake(stocktake), m_session(session)
{
}

QCoro::Task<StocktakeOutcome> StocktakeFinishService::products(QString approvingUserId, StocktakeCounts counts,
                                                               std::vector<ProductRow> listed)
{
    try {
        auto applying = m_stocktake.apply(approvingUserId, std::move(counts), std::move(listed));
        QList<StocktakeLine> lines = co_await std::move(applying);
        co_return StocktakeOutcome{.kind = StocktakeOutcome::Kind::done, .lines = std::move(lines)};
    } catch (const std::exception&) {
        // The default outcome is failed with no lines. Products set before the failure keep their
        // new stock.
        co_return StocktakeOutcome{};
    }
}

QCoro::Task<StocktakeOutcome> StocktakeFinishService::ingredients(StocktakeApproval approval, StocktakeCounts counts,
                                                                  QHash<QString, StocktakeItemName> names)
{
    // Read before the first suspension, so the count keeps the name of the cashier who was signed
    // in when it was finished.
    const QString counter = m_session.value().cashierName;
    try {
        auto applying = m_stocktake.applyIngredients(counter, std::move(counts), std::move(names), std::move(approval));
        QList<StocktakeLine> lines = co_await std::move(applying);
        co_return StocktakeOutcome{.kind = StocktakeOutcome::Kind::done, .lines = std::move(lines)};
    } catch (const std::exception&) {
        co_return StocktakeOutcome{};
    }
}

}  // namespace velbay
