// Which errors of a supply-chain action the screens hear as a refusal (the stored state moved on under
// the user: look again) and which as a failure (try again).
#include "features/supply/supply_action.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velbay {
namespace {

TEST(SupplyOutcomeTest, AStoredStateThatMovedOnRefusesAndAnythingElseFails)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        SupplyOutcomeKind kind;
    };
    const Case cases[] = {
        {"a request no longer a draft", std::make_exception_ptr(OrderRequestNotEditable("submitted")),
         SupplyOutcomeKind::refused},
        {"an order no longer confirmed", std::make_exception_ptr(ProductionOrderStateError("in progress")),
         SupplyOutcomeKind::refused},
        {"counted requests changed",
         std::make_exception_ptr(cloud::CloudError(cloud::codes::FailedPrecondition, QStringLiteral("x"))),
         SupplyOutcomeKind::refused},
        {"no network", std::make_exception_ptr(cloud::CloudError(QStringLiteral("unavailable"), QStringLiteral("x"))),
         SupplyOutcomeKind::failed},
        {"no cloud on this till", std::make_exception_ptr(std::runtime_error("no cloud store")),
         SupplyOutcomeKind::failed},
        {"something thrown that is no exception", std::make_exception_ptr(7), SupplyOutcomeKind::failed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(supplyFailureKind(c.error), c.kind) << c.name;
    }
}

}  // namespace
}  // namespace velbay
