#pragma once

// The words of an incoming order's card, in the screen's language: its customer, then its area, its
// call-centre reference and how many entries it has ("Nasr City · #CC-7 · 3 items").
#include "core/models/incoming_order.h"
#include "shared/l10n/app_localizations.h"

#include <QString>

namespace velbay {

QString incomingCardTitle(const IncomingOrder& order, const AppLocalizations& text);
QString incomingCardDetails(const IncomingOrder& order, const AppLocalizations& text);

}  // namespace velbay
