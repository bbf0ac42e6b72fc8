/*
 * Formats the clock time of a ticket and picks the printer for lines that have none of their own.
 */
#include "features/kitchen/kitchen_ticket_helpers.h"

#include "core/utils/datetime.h"

namespace velbay {

QString kitchenClockText(std::int64_t epochMs)
{
    return fromMs(epochMs).toString(QStringLiteral("HH:mm"));
}

std::optional<QString> fallbackKitchenPrinterId(const std::optional<PrinterSettings>& settings)
{
    if (!settings) {
        return std::nullopt;
    }
    if (auto kitchen = settings->firstEnabledByRole(PrinterRole::Kitchen)) {
        return kitchen->id;
    }
    // Reached only when no kitchen printer is enabled, so a receipt printer never takes precedence
    // over one.
    if (auto receipt = settings->firstEnabledByRole(PrinterRole::Receipt)) {
        return receipt->id;
    }
    return std::nullopt;
}

}  // namespace velbay
