#pragma once

// What the kitchen sending and the kitchen relay share when they fill tickets.
#include "features/printer/printer_settings.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// "HH:mm" of an instant in the machine's local time ("07:05").
QString kitchenClockText(std::int64_t epochMs);

// Where a line without kitchen printers of its own goes: the first enabled kitchen printer, else the first
// enabled receipt printer; nothing without settings or such a printer.
std::optional<QString> fallbackKitchenPrinterId(const std::optional<PrinterSettings>& settings);

}  // namespace velbay
