// What the payment sheet says of a commit that stored nothing, in the screen's language: the words come
// from the text table, the failure's own message as it is, and nothing at all for a commit that stored.
// The same for what the selling screen is told after the sale.
#include "features/payment/ui/payment_sheet.h"
#include "features/payment/ui/payment_tab_page.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using payment::commitNotice;
using Kind = CommitOutcome::Kind;

TEST(CommitNoticeTest, EachOutcomeItsWords)
{
    const struct {
        Kind kind;
        bool isAr;
        const char* text;  // nothing: no notice
        bool error;
    } cases[] = {
        {Kind::stored, false, nullptr, false},
        {Kind::ignored, false, nullptr, false},
        {Kind::notAllowed, false, "You don't have permission to take payment. Only a cashier can settle the order.",
         true},
        {Kind::settingsNotRead, false,
         "This till has not read the branch's tax settings yet. Connect it to the network once, then charge again.",
         true},
        {Kind::noOpenShift, true, "No open shift — open a shift first.", false},
        {Kind::unsentLines, false, "Send the unsent items to the kitchen (or remove them) before closing the table.",
         false},
        {Kind::unsentLines, true, "أرسل الأصناف غير المُرسلة للمطبخ (أو احذفها) قبل إغلاق الطاولة.", false},
        {Kind::needsCustomer, false, "Select a customer first to charge on account.", false},
        {Kind::partialIsFull, false, "That's the full balance — use Cash, Other, or Split to close out.", false},
        {Kind::failed, true, "disk full", true},
    };
    for (const auto& c : cases) {
        const CommitOutcome outcome{.kind = c.kind, .orderId = std::nullopt, .error = QStringLiteral("disk full")};
        const std::optional<PaymentNotice> notice = commitNotice(outcome, c.isAr);
        const std::string what = std::to_string(static_cast<int>(c.kind)) + (c.isAr ? " ar" : " en");
        if (!c.text) {
            EXPECT_EQ(notice, std::nullopt) << what;
            continue;
        }
        ASSERT_TRUE(notice) << what;
        EXPECT_EQ(notice->text, QString::fromUtf8(c.text)) << what;
        EXPECT_EQ(notice->error, c.error) << what;
        EXPECT_EQ(notice->duration, std::chrono::seconds(4)) << what;
    }
}

// The receipt's two failures read in English in both languages: the text table has no Arabic for them.
TEST(CommitNoticeTest, EachAfterSaleNoticeItsWords)
{
    using AfterKind = AfterSaleNotice::Kind;
    const struct {
        AfterKind kind;
        bool isAr;
        const char* text;
        int seconds;
    } cases[] = {
        {AfterKind::receiptPrintFailed, false, "Receipt print failed: printer has no address", 6},
        {AfterKind::receiptPrintFailed, true, "Receipt print failed: printer has no address", 6},
        {AfterKind::receiptPrintError, false, "Receipt print error: printer has no address", 6},
        {AfterKind::receiptPrintError, true, "Receipt print error: printer has no address", 6},
        {AfterKind::stepFailed, true, "printer has no address", 4},
    };
    for (const auto& c : cases) {
        const PaymentNotice notice = afterSaleNoticeOf(
            AfterSaleNotice{.kind = c.kind, .detail = QStringLiteral("printer has no address")}, c.isAr);
        const std::string what = std::to_string(static_cast<int>(c.kind)) + (c.isAr ? " ar" : " en");
        EXPECT_EQ(notice,
                  (PaymentNotice{
                      .text = QString::fromUtf8(c.text), .duration = std::chrono::seconds(c.seconds), .error = true}))
            << what;
    }
}

}  // namespace
}  // namespace velbay
