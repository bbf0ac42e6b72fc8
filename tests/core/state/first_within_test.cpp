// A task raced against a fake clock: its answer, its failure, or the time running out first.
#include "core/state/first_within.h"

#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velbay {
namespace {

// A task the test ends by hand: with an answer, or with a failure.
class Pending : public QObject {
    Q_OBJECT
public:
    QCoro::Task<int> answer()
    {
        co_await qCoro(this, &Pending::ended);
        if (m_fails) {
            throw std::runtime_error("refused");
        }
        co_return 7;
    }
    void end(bool fails)
    {
        m_fails = fails;
        emit ended();
    }

signals:
    void ended();

private:
    bool m_fails = false;
};

struct TimedOut : std::runtime_error {
    TimedOut() : std::runtime_error("late") {}
};

// What `within` gave: its answer, or the message of what it threw.
QCoro::Task<> collect(QCoro::Task<int> task, std::optional<QString>& into)
{
    try {
        into = QString::number(co_await std::move(task));
    } catch (const std::exception& e) {
        into = QString::fromUtf8(e.what());
    }
}

QCoro::Task<> collect(QCoro::Task<std::optional<int>> task, std::optional<std::optional<int>>& into)
{
    into = co_await std::move(task);
}

}  // namespace

TEST(FirstWithin, TheAnswerAFailureOrTheTimeRunningOut)
{
    struct Case {
        const char* name;
        std::int64_t endsAtMs;
        bool fails;
        QString settled;              // what `within` gives
        std::optional<int> answered;  // what firstWithin gives
    };
    const Case cases[] = {
        {"answers in time", 999, false, "7", 7},
        {"fails in time", 999, true, "refused", std::nullopt},
        {"answers too late", 1'001, false, "late", std::nullopt},
        {"fails too late", 1'500, true, "late", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeClock clock;
        Pending settledTask;
        Pending firstTask;
        std::optional<QString> settled;
        std::optional<std::optional<int>> answered;
        const std::function<std::exception_ptr()> late = [] { return std::make_exception_ptr(TimedOut()); };
        collect(within(clock, 1'000, settledTask.answer(), late), settled);
        collect(firstWithin(clock, 1'000, firstTask.answer()), answered);
        test::settle();
        if (c.endsAtMs < 1'000) {
            clock.advance(c.endsAtMs);
            settledTask.end(c.fails);
            firstTask.end(c.fails);
            test::settle();
        }
        clock.advance(1'000);
        test::settle();
        if (c.endsAtMs >= 1'000) {
            // A late answer changes nothing.
            settledTask.end(c.fails);
            firstTask.end(c.fails);
            test::settle();
        }
        EXPECT_EQ(settled, c.settled);
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(*answered, c.answered);
    }
}

}  // namespace velbay

#include "first_within_test.moc"
