/*
 * Tests a value that loads itself asynchronously and reloads when the state it depends on changes.
 * The loader records a pending read and returns a coroutine that waits for that read's signal, so
 * the test decides when and in which order answers arrive. Changing the tenant or calling reload
 * starts another read, and only the newest one may set the value.
 */
#include "core/state/loaded_value.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QPointer>

#include <memory>
#include <stdexcept>

namespace velbay {
namespace {

class Tenant : public StateHolder<QString> {
public:
    void set(const QString& id) { setValue(id); }
};

// One read in flight, answered (or failed) by the test.
class PendingRead : public StateHolderBase {
public:
    QString tenant;
    std::optional<QString> answer;  // none: the read fails
};

// The pointer is taken by value so that the coroutine keeps its own copy while suspended.
QCoro::Task<QString> answerOf(QPointer<PendingRead> read)
{
    co_await qCoro(read.data(), &StateHolderBase::changed);
    if (!read->answer) {
        throw std::runtime_error("unavailable: offline");
    }
    co_return *read->answer;
}

// Reads "list of <tenant>" for the tenant; every read waits until the test answers it.
class LoadedValueTest : public ::testing::Test {
protected:
    LoadedValueTest()
        : m_value(std::make_unique<LoadedValue<QString>>(
              [this] {
                  auto* read = new PendingRead;
                  // The tenant is noted when the read starts, so later changes do not alter what
                  // an earlier read was asked for.
                  read->tenant = m_tenant.value();
                  m_reads.push_back(std::unique_ptr<PendingRead>(read));
                  return answerOf(read);
              },
              m_tenant))
    {
    }

    void answer(std::size_t index, std::optional<QString> value)
    {
        // The answer must be stored before the signal, because the waiting coroutine looks at it
        // on resuming. Settling then lets the result reach the loaded value.
        m_reads[index]->answer = std::move(value);
        emit m_reads[index]->changed();
        test::settle();
    }

    // Order matters here: constructing m_value already runs the loader, which uses the tenant and
    // the list, so both must be declared before it. They also outlive it on destruction.
    Tenant m_tenant;
    std::vector<std::unique_ptr<PendingRead>> m_reads;
    std::unique_ptr<LoadedValue<QString>> m_value;
};

TEST_F(LoadedValueTest, ReadsAgainOnEveryChangeAndKeepsOnlyTheNewestAnswer)
{
    ASSERT_EQ(m_reads.size(), 1u);
    EXPECT_TRUE(m_value->value().isLoading());
    answer(0, QStringLiteral("list of nobody"));
    EXPECT_EQ(m_value->value(), AsyncValue<QString>::ready(QStringLiteral("list of nobody")));

    m_tenant.set(QStringLiteral("t1"));
    m_tenant.set(QStringLiteral("t2"));
    // Two tenant changes start two more reads at once, without waiting for the first of them to
    // finish.
    ASSERT_EQ(m_reads.size(), 3u);
    EXPECT_EQ(m_reads[2]->tenant, QStringLiteral("t2"));
    EXPECT_TRUE(m_value->value().isLoading());
    answer(2, QStringLiteral("list of t2"));
    answer(1, QStringLiteral("list of t1"));  // late answer of a replaced read: dropped
    EXPECT_EQ(m_value->value(), AsyncValue<QString>::ready(QStringLiteral("list of t2")));

    m_value->reload();
    ASSERT_EQ(m_reads.size(), 4u);
    EXPECT_TRUE(m_value->value().isLoading());
    // No answer makes the read throw, and the exception's text becomes the failure message.
    answer(3, std::nullopt);
    EXPECT_EQ(m_value->value(), AsyncValue<QString>::failed(QStringLiteral("unavailable: offline")));
}

TEST_F(LoadedValueTest, AnAnswerAfterTheValueIsGoneTouchesNothing)
{
    // The first read is still waiting when its owner is destroyed. Its later answer must not reach
    // the freed object, and getting to the end without a crash is the whole check.
    m_value.reset();
    answer(0, QStringLiteral("late"));
    SUCCEED();
}

}  // namespace
}  // namespace velbay
