// Cloud documents read into the till's models: an order rebuilt as a table's cart, a product and a
// category copied into the menu, a cashier's open shift, a branch and the receipt settings. Whatever a
// document holds, each reader keeps it or refuses it in its documented way, and never crashes.
#include "cloud_input.h"

#include "core/models/branch.h"
#include "core/repositories/document_fields.h"
#include "core/repositories/menu_documents.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/tenant_config.h"
#include "features/cart/remote_order_cart.h"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velbay;
    const std::optional<cloud::DocumentSnapshot> document = fuzz::documentOf(data, size);
    if (!document) {
        return 0;
    }
    const QString tenant = QStringLiteral("demo");
    const QString branch = QStringLiteral("br_downtown");
    try {
        if (const auto cart = cartFromOrderDocument(*document)) {
            (void)cart->totalPiastres();
        }
    } catch (const std::runtime_error&) {
    }
    try {
        (void)productRowFrom(*document, tenant, branch, 1'760'000'000'000);
    } catch (const DocumentTypeError&) {
    }
    try {
        (void)categoryRowFrom(*document, tenant, branch, 1'760'000'000'000);
    } catch (const DocumentTypeError&) {
    }
    try {
        (void)openShiftRowFromDocument(*document, QStringLiteral("u_cashier"), tenant);
    } catch (const std::invalid_argument&) {
    }
    try {
        (void)Branch::fromDocument(*document);
    } catch (const BranchFormatError&) {
    }
    (void)TenantConfig::fromReceiptDoc(document->data, TenantConfig{});
    return 0;
}
