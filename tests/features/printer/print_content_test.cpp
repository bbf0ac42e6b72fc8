// The content records: optional texts stay absent unless given, so the builders can tell an absent row
// from a present empty one.
#include "features/printer/print_content.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

TEST(PrintContentTest, OptionalTextsAreAbsentUnlessGivenAndEmptyIsNotAbsent)
{
    const ReceiptHeader header{
        .businessName = QStringLiteral("Velbay"), .branchName = QStringLiteral("Downtown"), .address = QString()};
    EXPECT_TRUE(header.address.has_value());
    EXPECT_TRUE(header.address->isEmpty());
    EXPECT_FALSE(header.phone.has_value());

    const ReceiptContent receipt{.header = header, .locale = QStringLiteral("en")};
    EXPECT_FALSE(receipt.customer.has_value());
    EXPECT_FALSE(receipt.footer.has_value());
    EXPECT_FALSE(receipt.openCashDrawer);

    const ShiftReportRow row{.label = QStringLiteral("Cash"), .value = QStringLiteral("12.50")};
    EXPECT_FALSE(row.bold);
    EXPECT_FALSE(row.isRule);

    EXPECT_EQ(PrintResult::success(), (PrintResult{true, std::nullopt}));
    EXPECT_EQ(PrintResult::failure(QStringLiteral("no receipt printer configured")).message,
              QStringLiteral("no receipt printer configured"));
}

}  // namespace
}  // namespace velbay
