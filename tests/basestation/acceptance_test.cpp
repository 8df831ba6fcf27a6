// Starting and stopping the base's acceptance of votes.
#include "linkfixture.h"

#include "session/currentsession.h"
#include "support/logfileutils.h"
#include "voting/chartpictures.h"

#include <gtest/gtest.h>

using namespace ZizozevExtensions;

namespace {

const std::vector<std::string> kStart = {"01 17 03", "01 17 05", "01 10 21 41", "01 16", "01 11"};

} // namespace

class AcceptanceTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        m_base = connectBase();
    }
    void forget()
    {
        m_sim->clearReceived();
        m_firstAction = LogFileUtils::actionCount();
    }
    TdxPtr m_base;
};

TEST_F(AcceptanceTest, StartSendsTheEnableSequenceOnce)
{
    m_clock.advance(1'000'000);
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    EXPECT_EQ(sent(), kStart);
    const auto &r = m_sim->received();
    EXPECT_EQ(r[1].at - r[0].at, 80'000);
    EXPECT_EQ(r[2].at - r[1].at, 80'000);
    EXPECT_EQ(r[3].at - r[2].at, 10'000);
    EXPECT_EQ(r[4].at - r[3].at, 10'000);
    EXPECT_TRUE(acceptingVotes(m_base));
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_EQ(NextVoteID(), 0);

    forget();
    EXPECT_TRUE(startedAcceptingVotes(m_base));
    EXPECT_TRUE(sent().empty());
}

TEST_F(AcceptanceTest, RefusedStepsOfTheStart)
{
    // A refused clear is only logged.
    m_sim->faults().refusedSends = 1;
    EXPECT_TRUE(startedAcceptingVotes(m_base));
    EXPECT_EQ(actions().first(), QStringLiteral("Error clearing votes"));

    // A refused enable ends the start without marking the base.
    resetLink();
    m_base = connectBase();
    m_sim->faults().sendsBeforeRefusal = 1;
    m_sim->faults().refusedSends = 1;
    EXPECT_FALSE(startedAcceptingVotes(m_base));
    EXPECT_FALSE(acceptingVotes(m_base));
    EXPECT_EQ(sent(), (std::vector<std::string>{"01 17 03"}));
}

TEST_F(AcceptanceTest, StopDuringAQuestionReadsTheLastVotesBeforeFinishingThePoll)
{
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    const auto session = Voting::CurrentSession(true);
    const auto poll = session->newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
    poll->start();
    m_sim->press(0x100001, 1);
    m_sim->press(0x100002, 2);
    ASSERT_TRUE(RequestVotes(m_base, 5)); // the pump's request, not yet read
    m_sim->press(0x100003, 3);
    forget();
    int commandsAtChart = -1;
    bool runningAtChart = true;
    m_session.onChart = [&] {
        commandsAtChart = int(m_sim->received().size());
        runningAtChart = poll->running();
    };

    ASSERT_TRUE(stoppedAcceptingVotes(m_base));
    EXPECT_EQ(sent(), (std::vector<std::string>{"01 16", "01 17 01 01 04", "01 17 01 02 04", "01 17 03", "01 17 04"}));
    EXPECT_EQ(commandsAtChart, 3) << "the chart is taken after both final read-outs";
    EXPECT_FALSE(runningAtChart);
    EXPECT_EQ(poll->uniqueVoteCount(), 3);
    EXPECT_EQ(m_session.totals, 1) << "saved once";
    EXPECT_EQ(m_session.charts, QList<int>{0});
    Voting::finishChartPictures();
    EXPECT_EQ(session->chart(-1), QByteArray("chart of poll 0"));
    EXPECT_FALSE(acceptingVotes(m_base));
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_EQ(actions().first(), QStringLiteral("Enter DisabledVoting"));
    // The statistics query logs its text, and the stop logs it once more.
    const QStringList stats = actions().filter(QStringLiteral("Question Statistics: "));
    ASSERT_EQ(stats.size(), 2);
    EXPECT_EQ(stats[0], stats[1]);
    EXPECT_EQ(actions().last(), stats[1]);
    EXPECT_TRUE(stats[1].endsWith(QStringLiteral("ToCPU=3 Recorded= %1").arg(nVotesRecorded())));

    // Stopping again: the set no longer holds the base.
    forget();
    EXPECT_FALSE(stoppedAcceptingVotes(m_base));
    EXPECT_EQ(actions(), QStringList{QStringLiteral("Fail on 00")});
    EXPECT_TRUE(sent().empty());
}

TEST_F(AcceptanceTest, StopBeforeAnyStartRunsTheWholeSequenceWithoutASession)
{
    ASSERT_TRUE(stoppedAcceptingVotes(m_base));
    EXPECT_EQ(sent(), (std::vector<std::string>{"01 16", "01 17 01 00 04", "01 17 01 00 04", "01 17 03", "01 17 04"}));
    EXPECT_TRUE(m_session.charts.isEmpty());
    EXPECT_EQ(m_session.totals, 0);

    // A statistics query that fails is logged; the stop still succeeds.
    forget();
    m_sim->faults().sendsBeforeRefusal = 4;
    m_sim->faults().refusedSends = 1;
    EXPECT_TRUE(stoppedAcceptingVotes(m_base));
    EXPECT_EQ(actions().last(), QStringLiteral("Failed To Get Statistics"));
    EXPECT_TRUE(actions().filter(QStringLiteral("Question Statistics")).isEmpty());
}

// The reset makes the next look-up set the base up anew, which ends its
// acceptance: from the reset on the base counts as not accepting, so the
// next start sends the enable sequence instead of answering at once, and a
// stop is refused as for any base not accepting.
TEST_F(AcceptanceTest, AResetEndsTheBasesAcceptanceAndTheNextStartBeginsItAgain)
{
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    ASSERT_TRUE(m_sim->acceptingVotes());
    ResetBase();
    EXPECT_FALSE(acceptingVotes(m_base));
    ASSERT_EQ(ZizozevBase(true), m_base) << "the same base, set up anew";
    EXPECT_FALSE(m_sim->acceptingVotes());

    forget();
    EXPECT_FALSE(stoppedAcceptingVotes(m_base));
    EXPECT_EQ(actions(), QStringList{QStringLiteral("Fail on 00")});
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    EXPECT_EQ(sent(), kStart);
    EXPECT_TRUE(acceptingVotes(m_base));
    EXPECT_TRUE(m_sim->acceptingVotes());
    m_sim->press(0x100001, 2);
    const auto poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
    poll->start();
    ASSERT_TRUE(stoppedAcceptingVotes(m_base));
    EXPECT_EQ(poll->uniqueVoteCount(), 1) << "the press after the new start is taken";
}

TEST_F(AcceptanceTest, RefusedStepsOfTheStop)
{
    const struct
    {
        int throughFirst;
        const char *log;
    } cases[] = {{0, "Fail on 02"}, {1, "Fail on 03"}, {2, "Fail on 05"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.log);
        ASSERT_TRUE(startedAcceptingVotes(m_base));
        const auto poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q"), QString());
        poll->start();
        forget();
        m_sim->faults().sendsBeforeRefusal = c.throughFirst;
        m_sim->faults().refusedSends = 1;
        EXPECT_FALSE(stoppedAcceptingVotes(m_base));
        EXPECT_EQ(actions().last(), QString::fromLatin1(c.log));
        EXPECT_TRUE(acceptingVotes(m_base)) << "still marked as accepting";
        EXPECT_TRUE(poll->running()) << "neither stopped nor saved";
        EXPECT_EQ(m_session.totals, 0);
        poll->stop();
    }
}

TEST_F(AcceptanceTest, PumpFromANestedEventLoopDuringTheStopIsSkipped)
{
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("A"))->start();
    m_sim->press(0x100001, 1);
    forget();
    // Saving the poll may bring up an alert, whose event loop runs the
    // pump's timer: its request would drain and re-ask under the stop.
    m_session.onChart = [&] {
        EXPECT_TRUE(RequestVotes(m_base, 5));
        EXPECT_TRUE(ReadVotes(m_base));
    };
    ASSERT_TRUE(stoppedAcceptingVotes(m_base));
    EXPECT_EQ(sent(), (std::vector<std::string>{"01 16", "01 17 01 00 04", "01 17 01 01 04", "01 17 03", "01 17 04"}));
    EXPECT_EQ(actions().filter(QStringLiteral("Ending on try")).size(), 2);
    EXPECT_EQ(Voting::CurrentSession(true)->poll(-1)->uniqueVoteCount(), 1);
}
