// The watchdog's bookkeeping on a manual clock: only time a script spends
// running counts against its limit, nested runs have limits of their own,
// and a run ended in time is never interrupted.
#include "scripting/watchdog.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

class WatchdogTest : public ::testing::Test
{
protected:
    Watchdog::Clock::time_point m_now{};
    int m_interrupts = 0;
    Watchdog m_dog{[this] { ++m_interrupts; }, [this] { return m_now; }, false};
};

TEST_F(WatchdogTest, ARunIsInterruptedOnceWhenItPassesItsLimit)
{
    const quint64 run = m_dog.startRun(100ms);
    m_now += 99ms;
    EXPECT_FALSE(m_dog.check());
    m_now += 1ms;
    EXPECT_TRUE(m_dog.check());
    m_now += 500ms;
    EXPECT_FALSE(m_dog.check());
    EXPECT_EQ(m_interrupts, 1);
    EXPECT_TRUE(m_dog.endRun(run));
}

TEST_F(WatchdogTest, TimeSpentWaitingDoesNotCount)
{
    const quint64 run = m_dog.startRun(100ms);
    m_now += 60ms;
    m_dog.suspend();
    m_now += 10s; // a message box, a web request, a command
    EXPECT_FALSE(m_dog.check());
    m_dog.resume();
    m_now += 39ms;
    EXPECT_FALSE(m_dog.check());
    m_now += 1ms;
    EXPECT_TRUE(m_dog.check());
    EXPECT_TRUE(m_dog.endRun(run));
}

TEST_F(WatchdogTest, ANestedRunHasItsOwnLimit)
{
    const quint64 outer = m_dog.startRun(100ms);
    m_now += 50ms;
    m_dog.suspend(); // the outer script calls out, and another event's script runs
    const quint64 inner = m_dog.startRun(100ms);
    m_now += 100ms;
    EXPECT_TRUE(m_dog.check());
    EXPECT_TRUE(m_dog.endRun(inner));
    m_dog.resume();
    // The outer script had used 50 ms before it called out.
    m_now += 49ms;
    EXPECT_FALSE(m_dog.check());
    EXPECT_FALSE(m_dog.endRun(outer));
    EXPECT_EQ(m_interrupts, 1);
}

TEST_F(WatchdogTest, NothingHappensWithoutARun)
{
    m_now += 1h;
    EXPECT_FALSE(m_dog.check());
    m_dog.suspend();
    EXPECT_FALSE(m_dog.check());
    m_dog.resume();
    const quint64 run = m_dog.startRun(10ms);
    EXPECT_FALSE(m_dog.endRun(run));
    m_now += 1h;
    EXPECT_FALSE(m_dog.check());
    EXPECT_EQ(m_interrupts, 0);
}

TEST_F(WatchdogTest, TheBudgetCountsWaitingToo)
{
    const quint64 run = m_dog.startRun(100ms, 1000ms);
    // Each wait gives the run its limit back, but not its budget.
    for (int i = 0; i < 9; ++i) {
        m_now += 5ms;
        m_dog.suspend();
        m_now += 95ms;
        m_dog.resume();
        EXPECT_FALSE(m_dog.check());
    }
    EXPECT_EQ(m_interrupts, 0);
    // The budget runs out during a wait: the run is interrupted as soon as
    // the wait ends.
    m_dog.suspend();
    m_now += 200ms;
    EXPECT_FALSE(m_dog.check());
    EXPECT_EQ(m_interrupts, 0);
    m_dog.resume();
    EXPECT_EQ(m_interrupts, 1);
    bool overBudget = false;
    EXPECT_TRUE(m_dog.endRun(run, &overBudget));
    EXPECT_TRUE(overBudget);

    // Past the limit first, it is the limit that stopped the run.
    const quint64 second = m_dog.startRun(100ms, 1000ms);
    m_now += 100ms;
    EXPECT_TRUE(m_dog.check());
    EXPECT_TRUE(m_dog.endRun(second, &overBudget));
    EXPECT_FALSE(overBudget);
}
