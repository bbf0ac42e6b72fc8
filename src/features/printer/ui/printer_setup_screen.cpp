#include "features/printer/ui/printer_setup_screen.h"

namespace velbay {

PrinterSetupScreen::PrinterSetupScreen(Container& container)
    : PlaceholderScreen(container, QStringLiteral("PrinterSetupScreen"), texts::hubPrinterSetup)
{
}

}  // namespace velbay
