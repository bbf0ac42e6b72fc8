// Supply-chain documents as other tills and the back office write them: order requests, production
// orders and purchase orders. Reading never crashes; a document that is no such order is refused.
#include "cloud_input.h"

#include "features/supply/order_request_model.h"
#include "features/supply/production_order_model.h"
#include "features/supply/purchase_order_model.h"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velbay;
    const std::optional<cloud::DocumentSnapshot> document = fuzz::documentOf(data, size);
    if (!document) {
        return 0;
    }
    try {
        (void)OrderRequestModel::fromFirestore(document->id(), document->data).toFirestore();
    } catch (const std::runtime_error&) {
    }
    try {
        (void)ProductionOrderModel::fromFirestore(document->id(), document->data).toFirestore();
    } catch (const std::runtime_error&) {
    }
    try {
        (void)PurchaseOrderModel::fromFirestore(document->data).toFirestore();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
