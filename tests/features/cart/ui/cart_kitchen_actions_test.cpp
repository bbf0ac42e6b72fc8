// What the cashier is told of each answer of the kitchen, without a window.
#include "features/cart/ui/cart_kitchen_actions.h"

#include "features/kitchen/kitchen_fire_service.h"
#include "shared/l10n/texts.h"

#include <chrono>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Each result is handed straight to sendOutcomeOf(), so no printer, database or event loop takes
// part. A printer that failed is not an error in red, because the order did reach the kitchen
// display.
TEST(SendOutcomes, EachAnswerOfTheKitchenInItsWordsTimeAndColour)
{
    using std::chrono::seconds;
    const struct {
        const char* what;
        KitchenFireResult result;
        const char* said;
        bool red;
        seconds shownFor;
    } cases[] = {
        {"sent", {.kind = KitchenFireResult::Kind::sent, .ticketCount = 2}, "Sent to kitchen", false, seconds(2)},
        {"a printer did not answer",
         {.kind = KitchenFireResult::Kind::sentPrinterFailed, .ticketCount = 2},
         "Sent to the kitchen display, but a printer didn't respond — reprint if needed.",
         false,
         seconds(2)},
        {"no open shift",
         {.kind = KitchenFireResult::Kind::noShift},
         "Open a shift before sending to the kitchen.",
         true,
         seconds(4)},
        {"an empty cart", {.kind = KitchenFireResult::Kind::noKitchenItems}, "Nothing to send.", true, seconds(4)},
        {"nothing unsent", {.kind = KitchenFireResult::Kind::printFailed}, "Nothing to send.", true, seconds(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SendOutcome outcome = sendOutcomeOf(c.result);
        // Read as UTF-8 because one of the messages has a dash outside Latin-1. Comparing the
        // English half leaves the other language unchecked.
        EXPECT_EQ(QString::fromUtf8(outcome.text->en), QString::fromUtf8(c.said));
        EXPECT_EQ(outcome.error, c.red);
        EXPECT_EQ(outcome.shownFor, c.shownFor);
    }
}

}  // namespace
}  // namespace velbay
