#include "features/supply/order_request_form.h"

#include "features/inventory/quantity_format.h"

#include <QRegularExpression>

#include <cmath>

namespace velbay {

double parseOrderQuantity(const QString& text)
{
    // Digits with at most one point; QString::toDouble alone would also take "1e3", "inf" or "-2".
    static const QRegularExpression decimal(QStringLiteral("^([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch()) {
        return 0;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : 0.0;
}

OrderRequestForm::OrderRequestForm(OrderRequestModel request, bool mayEdit)
    : m_request(std::move(request)),
      m_editable(mayEdit && m_request.status == OrderRequestStatus::draft),
      m_buffer(m_request.bufferPct),
      m_basis(m_request.suggestionBasis)
{
    for (const OrderRequestLineModel& line : m_request.lines) {
        m_accepted.append(line.accepted);
    }
    m_quantities.resize(m_request.lines.size());
    if (m_request.status != OrderRequestStatus::draft) {
        // Sent already: it shows what it asks for, not what would be suggested today.
        for (qsizetype i = 0; i < m_request.lines.size(); ++i) {
            m_quantities[i] = formatStockQuantity(m_request.lines[i].managerQty);
        }
        return;
    }
    recompute();
    // A draft reopens with today's suggestions; a line saved with a quantity whose suggestion is nothing
    // now keeps that quantity, so that reopening never turns a line asked for into one asking for nothing.
    for (qsizetype i = 0; i < m_request.lines.size(); ++i) {
        const OrderRequestLineModel& line = m_request.lines[i];
        if (line.managerQty > 0 && !(suggestedFor(line) > 0)) {
            m_quantities[i] = formatStockQuantity(line.managerQty);
        }
    }
}

double OrderRequestForm::suggestedFor(const OrderRequestLineModel& line) const
{
    return suggestedOrderQuantity(line.recipeCons, line.actualCons, line.onHand, m_basis, m_buffer);
}

void OrderRequestForm::setBasis(SuggestionBasis basis)
{
    m_basis = basis;
    recompute();
}

void OrderRequestForm::setBuffer(int percent)
{
    m_buffer = percent;
    recompute();
}

void OrderRequestForm::recompute()
{
    for (qsizetype i = 0; i < m_request.lines.size(); ++i) {
        m_quantities[i] = formatStockQuantity(suggestedFor(m_request.lines[i]));
    }
}

void OrderRequestForm::setQuantityText(int index, const QString& text)
{
    m_quantities[index] = text;
}

void OrderRequestForm::setAccepted(int index, bool accepted)
{
    m_accepted[index] = accepted;
}

OrderRequestForm::Counts OrderRequestForm::counts() const
{
    Counts counts;
    for (qsizetype i = 0; i < m_request.lines.size(); ++i) {
        ++(m_accepted[i] ? counts.accepted : counts.skipped);
        if (m_request.lines[i].source == ItemSource::manufactured) {
            ++counts.factory;
        }
    }
    return counts;
}

QList<OrderRequestLineModel> OrderRequestForm::linesToSave() const
{
    QList<OrderRequestLineModel> lines;
    lines.reserve(m_request.lines.size());
    for (qsizetype i = 0; i < m_request.lines.size(); ++i) {
        OrderRequestLineModel line = m_request.lines[i];
        line.suggestionBasis = m_basis;
        line.suggestedQty = suggestedFor(line);
        line.managerQty = parseOrderQuantity(m_quantities[i]);
        line.accepted = m_accepted[i];
        lines.append(std::move(line));
    }
    return lines;
}

}  // namespace velbay
