/*
 * Checks which part a StatePage shows for an async value, and how its error page is laid out and
 * retried. The first test feeds one page a sequence of values and compares its state and the
 * visibility of its parts after each. The second switches a page straight to its error state, then
 * reads the widgets' geometry and clicks the retry button.
 */
#include "shared/widgets/state_page.h"
#include "shared/widgets/spinner_widget.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace velbay {
namespace {

using Listed = AsyncValue<QList<int>>;

TEST(StatePage, ALoadedValueShowsTheSpinnerTheErrorTheEmptyMessageOrTheContent)
{
    auto* list = new QLabel(QStringLiteral("1, 2"));
    StatePage page(list);
    page.resize(400, 300);
    // isVisible() is false while a parent is hidden, so the page must be shown before the loop.
    page.show();
    struct Case {
        const char* what;
        Listed value;
        bool empty;
        StatePage::State state;
        QWidget* shown;
    };
    // The rows share one page, so order counts: the last goes back to loading after content was
    // shown. The third passes empty as true with a failure, and the error must win.
    const Case cases[] = {
        {"loading", Listed::loading(), false, StatePage::State::loading, page.spinner()},
        {"failed", Listed::failed(QStringLiteral("offline")), false, StatePage::State::error, page.errorMessage()},
        {"a failure is no empty list", Listed::failed(QStringLiteral("offline")), true, StatePage::State::error,
         page.errorMessage()},
        {"ready and empty", Listed::ready({}), true, StatePage::State::empty, page.emptyMessage()},
        {"ready", Listed::ready({1, 2}), false, StatePage::State::content, list},
        {"loading again hides the content", Listed::loading(), false, StatePage::State::loading, page.spinner()},
    };
    const QList<QWidget*> parts = {page.spinner(), page.errorMessage(), page.emptyMessage(), list};
    for (const Case& c : cases) {
        page.showValue(c.value, c.empty);
        EXPECT_EQ(page.state(), c.state) << c.what;
        for (QWidget* part : parts) {
            // Checks both ways: the expected part is visible and the other three are hidden.
            EXPECT_EQ(part->isVisible(), part == c.shown) << c.what << ": " << part->metaObject()->className();
        }
    }
}

TEST(StatePage, TheErrorPageStacksIconMessageAndRetryAndTheRetryRunsOnItsClick)
{
    StatePage page(new QLabel);
    auto* icon = new QLabel(QStringLiteral("!"));
    page.setErrorIcon(icon);
    int retries = 0;
    QPushButton* retry = page.addRetry([&retries] { ++retries; });
    page.errorMessage()->setText(QStringLiteral("Couldn't load"));
    page.setState(StatePage::State::error);
    page.resize(400, 300);
    page.show();
    EXPECT_EQ(retry->objectName(), QStringLiteral("retryButton"));
    // QRect::bottom() is top + height - 1, so a strict less-than still accepts widgets that touch.
    EXPECT_LT(icon->geometry().bottom(), page.errorMessage()->geometry().top());
    EXPECT_LT(page.errorMessage()->geometry().bottom(), retry->geometry().top());
    retry->click();
    retry->click();
    // Two clicks must give 2: one run per click, and the callback stays connected after the first.
    EXPECT_EQ(retries, 2);
}

}  // namespace
}  // namespace velbay
