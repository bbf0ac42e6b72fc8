// A held cart or a table's tab as the till stores it, as a damaged or planted row may hold it: reading
// never crashes, what is read prices without failing, and it is stored again unchanged.
#include "features/cart/cart_notifier.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using velbay::CartState;
    CartState cart;
    try {
        cart = velbay::readStoredCart(
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const std::runtime_error&) {
        return 0;  // refused as a whole: the till starts a new cart
    }
    (void)cart.subtotalPiastres();
    (void)cart.taxPiastres();
    (void)cart.totalPiastres();
    if (CartState::fromJson(nlohmann::json::parse(cart.toJson().dump())) != cart) {
        std::abort();
    }
    return 0;
}
