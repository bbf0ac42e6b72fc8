// How a quantity is written on the inventory screens.
#include "features/inventory/quantity_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace velbay {
namespace {

// Checks the text formatStockQuantity() gives for whole, fractional, negative and non-finite
// quantities.
TEST(QuantityFormat, WholeValuesWithoutDecimalsOthersWithTwo)
{
    struct Case {
        double quantity;
        const char* text;
    };
    // Decimals depend on the value before rounding: 1.999 is not whole, so it gives "2.00" and not
    // "2". A negative that rounds to zero loses its sign, as -0.001 does.
    const Case cases[] = {
        {12, "12"},
        {2.5, "2.50"},
        {1.333, "1.33"},
        {0, "0"},
        {-0.0, "0"},
        {-2.5, "-2.50"},
        {-3, "-3"},
        {1.999, "2.00"},
        {-0.001, "0.00"},
        {1234567, "1234567"},
        {std::numeric_limits<double>::infinity(), "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity);
        EXPECT_EQ(formatStockQuantity(c.quantity).toStdString(), c.text);
    }
}

}  // namespace
}  // namespace velbay
