/*
 * Turns the typed text of a manual adjustment into a checked delta and books it through the
 * inventory repository. Text goes through readStockNumber and then readAdjustInput, which answer
 * an empty optional for input that cannot be used; adjust does not test the delta again. The
 * movement and its audit entry leave in one request, and a std::exception from the repository
 * becomes a failed outcome instead of reaching the caller.
 */
#include "features/inventory/stock_adjust.h"

#include <QLocale>

#include <cmath>

namespace velbay {

std::optional<double> readStockNumber(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // Qt reads "inf" and "nan" as doubles with ok set, so finiteness needs its own test.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<AdjustInput> readAdjustInput(const QString& deltaText, StockReason reason, const QString& notesText)
{
    const std::optional<double> delta = readStockNumber(deltaText);
    // "-0" and "0.00" also compare equal to 0 and are refused.
    if (!delta || *delta == 0) {
        return std::nullopt;
    }
    const QString notes = notesText.trimmed();
    return AdjustInput{
        .delta = *delta, .reason = reason, .notes = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes)};
}

StockAdjustService::StockAdjustService(InventoryRepository& inventory, PosSessionNotifier& session)
    : m_inventory(inventory), m_session(session)
{
}

QCoro::Task<StockAdjustOutcome> StockAdjustService::adjust(QString productId, AdjustInput input,
                                                           ManagerOverrideResult approval)
{
    // A copy taken before the co_await: the movement and its audit entry name the same tenant and
    // branch even if the session changes meanwhile.
    const PosSession session = m_session.value();
    // The signed-in cashier is the actor here and the approving manager the override; the movement
    // below names the manager as its user.
    AuditEntry audit{.action = QStringLiteral("inventory.adjust"),
                     .actorUserId = session.cashierId,
                     .branchId = session.branchId,
                     .overrideByUserId = approval.approval.userId,
                     .targetType = QStringLiteral("product"),
                     .tenantId = session.tenantId,
                     .targetId = productId};
    audit.payload["reason"] = stockReasonWire(input.reason).toStdString();
    audit.payload["delta"] = input.delta;
    // Its place in the payload; the repository writes the quantity its transaction stored.
    audit.payload["new_on_hand"] = nullptr;
    // Without notes the key is still written, as JSON null.
    audit.payload["notes"] =
        input.notes ? nlohmann::ordered_json(input.notes->toStdString()) : nlohmann::ordered_json();
    audit.payload["override_reason"] = approval.reason.toStdString();
    try {
        auto adjusting = m_inventory.adjustStock({.branchId = session.branchId,
                                                  .productId = productId,
                                                  .reason = input.reason,
                                                  .tenantId = session.tenantId,
                                                  .userId = approval.approval.userId,
                                                  .delta = input.delta,
                                                  .notes = input.notes,
                                                  .audit = std::move(audit)});
        const double newOnHand = co_await std::move(adjusting);
        co_return StockAdjustOutcome{.kind = StockAdjustOutcome::Kind::done, .newOnHand = newOnHand};
    } catch (const std::exception&) {
        // newOnHand stays 0 here and says nothing about the stock, so callers must test kind
        // first.
        co_return StockAdjustOutcome{.kind = StockAdjustOutcome::Kind::failed};
    }
}

}  // namespace velbay
