/*
 * Keeps typed quantities as raw text apart from the stored lines, and merges the two only when a
 * field is shown or lines are sent. Both forms look a text up by its key and fall back to the
 * stored quantity when there is none. Sending builds new lines and leaves the stored ones as they
 * were, so it can be repeated after further typing.
 */
#include "features/supply/factory_view.h"

#include "features/inventory/quantity_format.h"
#include "features/inventory/stock_adjust.h"
#include "features/supply/order_request_model.h"

#include <algorithm>
#include <cmath>

namespace velbay {
namespace {

// The typed text's quantity, or `stored` when nothing or no number was typed.
double typedOr(const std::optional<QString>& typed, double stored)
{
    // Text that is no number gives the stored quantity, the same as no text at all; a negative
    // number does not, as it has already become 0.
    const std::optional<double> quantity = typed ? readFactoryQuantity(*typed) : std::nullopt;
    return quantity.value_or(stored);
}

// Serves all three kinds of key: item id, line index, and line with raw entry. A field that was
// cleared yields an empty text, not none, so it stays empty on screen instead of jumping back to
// the stored quantity.
template <class Key>
std::optional<QString> typedAt(const QHash<Key, QString>& texts, const Key& key)
{
    const auto found = texts.constFind(key);
    return found == texts.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

}  // namespace

std::optional<double> readFactoryQuantity(const QString& text)
{
    const std::optional<double> number = readStockNumber(text);
    return number ? std::optional<double>(std::max(*number, 0.0)) : std::nullopt;
}

LiveVariance liveVariance(const QString& typed, double expected)
{
    LiveVariance shown;
    shown.variance = roundQuantity(readStockNumber(typed).value_or(0) - expected);
    // Typing 2.2 against an expected 2 gives 0.2, which is 10 % and flagged; 1.8 is flagged as
    // well, since the size counts and not the sign. Testing the expectation first also keeps the
    // division away from zero.
    shown.flagged = expected > 0 && std::abs(shown.variance) / expected > 0.05;
    // Only the plus needs adding, as a negative number brings its own sign.
    shown.shown = (shown.variance > 0 ? QStringLiteral("+") : QString()) + formatStockQuantity(shown.variance);
    return shown;
}

QString BomApproveForm::quantityText(const ProductionOrderLineModel& line) const
{
    return typedAt(m_quantities, line.itemId).value_or(formatStockQuantity(line.confirmedQty));
}

void BomApproveForm::setQuantityText(const QString& itemId, const QString& text)
{
    m_quantities.insert(itemId, text);
}

QList<ProductionOrderLineModel> BomApproveForm::recalculatedLines(const QList<ProductionOrderLineModel>& lines) const
{
    QList<ProductionOrderLineModel> recalculated;
    recalculated.reserve(lines.size());
    for (const ProductionOrderLineModel& line : lines) {
        const double quantity = typedOr(typedAt(m_quantities, line.itemId), line.confirmedQty);
        // With 100 on hand, a typed 80 leaves 20 and a typed 120 leaves -20; the remainder is not
        // held at 0, so a shortage stays visible.
        recalculated.append(line.copyWith(quantity, roundQuantity(line.warehouseOnHand - quantity)));
    }
    return recalculated;
}

QList<BomExplosionLineModel> BomApproveForm::shortLines(const QList<BomExplosionLineModel>& bomLines)
{
    QList<BomExplosionLineModel> short_;
    // A gap of exactly 0 is covered and left out; the order of the bill is kept.
    std::copy_if(bomLines.begin(), bomLines.end(), std::back_inserter(short_),
                 [](const BomExplosionLineModel& line) { return line.gapQty > 0; });
    return short_;
}

QString ProductionReportForm::producedText(int line) const
{
    // The fallback is worked out even when a text was typed, so the index must be that of an
    // existing line in either case.
    return typedAt(m_produced, line).value_or(formatStockQuantity(m_lines.at(line).actualProducedQty));
}

void ProductionReportForm::setProducedText(int line, const QString& text)
{
    m_produced.insert(line, text);
}

QString ProductionReportForm::consumedText(int line, int raw) const
{
    // Both indexes must exist here too. The fallback is the expected consumption, so an untouched
    // field starts out at its expectation.
    return typedAt(m_consumed, qMakePair(line, raw))
        .value_or(formatStockQuantity(m_lines.at(line).rawMaterials.at(raw).expectedConsumed));
}

void ProductionReportForm::setConsumedText(int line, int raw, const QString& text)
{
    m_consumed.insert(qMakePair(line, raw), text);
}

LiveVariance ProductionReportForm::variance(int line, int raw) const
{
    // Goes through the text the field shows, so the variance follows each keystroke and needs no
    // state of its own.
    return liveVariance(consumedText(line, raw), m_lines.at(line).rawMaterials.at(raw).expectedConsumed);
}

QList<ProductionReportLineModel> ProductionReportForm::reportLines() const
{
    QList<ProductionReportLineModel> reported;
    reported.reserve(m_lines.size());
    for (int i = 0; i < m_lines.size(); ++i) {
        const ProductionReportLineModel& line = m_lines[i];
        QList<ProductionReportRawModel> raws;
        raws.reserve(line.rawMaterials.size());
        for (int r = 0; r < line.rawMaterials.size(); ++r) {
            const ProductionReportRawModel& raw = line.rawMaterials[r];
            // Works from the exact expected quantity rather than its displayed text, so an
            // untouched entry reports a variance of exactly 0.
            const double actual = typedOr(typedAt(m_consumed, qMakePair(i, r)), raw.expectedConsumed);
            raws.append(raw.copyWith(actual, roundQuantity(actual - raw.expectedConsumed)));
        }
        reported.append(line.copyWith(std::move(raws), typedOr(typedAt(m_produced, i), line.actualProducedQty)));
    }
    return reported;
}

ProductionReportModel ProductionReportForm::report(const ProductionOrderModel& order, std::int64_t nowMs) const
{
    // The lines are merged at the moment of the call, so anything typed afterwards needs a new
    // report.
    return ProductionReportModel{.tenantId = order.tenantId,
                                 .productionOrderId = order.id,
                                 .factoryLocationId = order.warehouseId,
                                 .warehouseId = order.warehouseId,
                                 .createdBy = QString(),
                                 .createdAtMs = nowMs,
                                 .lines = reportLines(),
                                 .totalVarianceFlag = false};
}

}  // namespace velbay
