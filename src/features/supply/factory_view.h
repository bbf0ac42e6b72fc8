#pragma once

// What the factory screen holds while one production order is worked, without a window: the texts typed
// into the quantity fields, the busy flag of each view, the live variance of a consumed quantity, and the
// lines the approval's Recalculate and the production report send.
//     BomApproveForm approval;
//     approval.setQuantityText("ii_bread", "80");
//     co_await inventory.updateProductionOrderLines(tenantId, order.id, approval.recalculatedLines(order.lines));
//
//     ProductionReportForm report;
//     report.setLines(draft);
//     report.setConsumedText(0, 1, "2.2");            // the second raw entry of the first line
//     const LiveVariance shown = report.variance(0, 1);
//     co_await factory.submitReport(report.report(order, nowMs));
//
// A field that was never typed into reads as the stored quantity, exactly (not as the two decimals it
// shows), so an untouched field sends what it was given.
#include "features/supply/production_order_model.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// A typed quantity: the trimmed text in the C locale, finite, never below 0; none when it is no number.
std::optional<double> readFactoryQuantity(const QString& text);

// The variance of a consumed quantity as its row shows it while it is typed: the typed quantity (0 when
// the text is no number) less what was expected, rounded to hundredths. It is flagged (red) when more
// than 5 % of a positive expectation; `shown` carries a "+" when above 0.
struct LiveVariance {
    double variance = 0;
    bool flagged = false;
    QString shown;
};
LiveVariance liveVariance(const QString& typed, double expected);

// The bill-of-materials approval: one "Produce qty" text per order line, keyed by the line's item id so
// that it outlives the detail being read again after a Recalculate.
class BomApproveForm {
public:
    // What the field of `line` shows: the typed text, or the line's confirmed quantity.
    QString quantityText(const ProductionOrderLineModel& line) const;
    void setQuantityText(const QString& itemId, const QString& text);

    // The lines with their typed quantities (the confirmed one where nothing or no number was typed, 0
    // for a negative one) and the warehouse's remainder after them; everything else kept.
    QList<ProductionOrderLineModel> recalculatedLines(const QList<ProductionOrderLineModel>& lines) const;

    // The lines of a bill of materials that are short.
    static QList<BomExplosionLineModel> shortLines(const QList<BomExplosionLineModel>& bomLines);

    bool busy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

private:
    QHash<QString, QString> m_quantities;
    bool m_busy = false;
};

// The production report: the pre-filled lines and what was typed over them, keyed by line index and by
// raw-entry index, so two recipe lines naming one raw material keep a field each.
class ProductionReportForm {
public:
    // The pre-filled lines; texts already typed stay with their indexes.
    void setLines(QList<ProductionReportLineModel> lines) { m_lines = std::move(lines); }
    const QList<ProductionReportLineModel>& lines() const { return m_lines; }

    QString producedText(int line) const;
    void setProducedText(int line, const QString& text);
    QString consumedText(int line, int raw) const;
    void setConsumedText(int line, int raw, const QString& text);

    LiveVariance variance(int line, int raw) const;

    // The lines as reported: every quantity typed (the pre-filled one where nothing or no number was
    // typed, 0 for a negative one), each raw entry with its variance.
    QList<ProductionReportLineModel> reportLines() const;
    // The report of `order`: its tenant, both locations its warehouse, made by no one in particular.
    ProductionReportModel report(const ProductionOrderModel& order, std::int64_t nowMs) const;

    bool busy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

private:
    QList<ProductionReportLineModel> m_lines;
    QHash<int, QString> m_produced;
    QHash<QPair<int, int>, QString> m_consumed;
    bool m_busy = false;
};

}  // namespace velbay
