// The link with its own thread, as the program runs it: the window side
// never waits for a vote exchange, votes reach the dispatcher once each and
// in the order read whatever the base does meanwhile, and the operations
// that wait are bounded. Time is virtual; the tests wait for the link's
// thread to finish its jobs (waitIdle), never for time to pass.
#include "basestation/baselink.h"
#include "basestation/protocol.h"
#include "gatedbase.h"
#include "linkfixture.h"

#include "session/currentsession.h"
#include "support/logfileutils.h"
#include "support/morestringstuff.h"
#include "support/zizozevchecksum.h"
#include "waitfor.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

using namespace ZizozevExtensions;

namespace {

QStringList expectedVotes(int n, int firstRemote = 0x100001)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << MoreStringStuff::VoteLabel(1 + i % 5) + QLatin1Char(' ')
                   + ZizozevChecksum::normalisedRemoteID(firstRemote + i);
    return out;
}

} // namespace

class LinkThreadTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        m_sim->options() = BaseSim::SimOptions::realistic();
        m_gated.emplace(m_sim->deviceManager(), m_gate);
        m_installed.emplace(&*m_gated);
        link().startThread();
    }
    void TearDown() override
    {
        m_gate.open();
        if (m_link)
            link().reset();
        m_installed.reset();
        LinkTest::TearDown();
    }
    BaseStation::Link &link() { return *m_link; }
    void settle() { ASSERT_TRUE(link().waitIdle(30000)) << "the link's thread did not finish its jobs"; }

    // Connected, accepting and with a question running; traffic forgotten.
    TdxPtr startQuestion()
    {
        const TdxPtr base = ZizozevBase(true);
        EXPECT_NE(base, nullptr);
        EXPECT_TRUE(startedAcceptingVotes(base));
        m_poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
        m_poll->start();
        settle();
        m_sim->clearReceived();
        m_firstAction = LogFileUtils::actionCount();
        return base;
    }
    void pressMany(int n, int firstRemote = 0x100001)
    {
        for (int i = 0; i < n; ++i)
            m_sim->press(firstRemote + i, 1 + i % 5);
    }
    // One request and read-out, each finished before the next step.
    void cycle(const TdxPtr &base)
    {
        RequestVotes(base, 5);
        settle();
        ReadVotes(base);
        settle();
    }
    // Lets the link's thread go on, from a thread of its own, once `ready`
    // holds: the window thread meanwhile is blocked in an operation that
    // waits. Should `ready` never hold, the gate opens after a guard, so
    // that the failure shows.
    std::thread openWhen(std::function<bool()> ready)
    {
        return std::thread([this, ready = std::move(ready)] {
            for (int i = 0; i < 30000 && !ready(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_gate.open();
        });
    }
    // Runs an operation that waits while the pump's exchange is under way on
    // the link's thread and the pump's next request is queued behind it: the
    // most such an operation finds ahead of it. The link is held at the very
    // start of that exchange until the operation has dropped the request
    // queued, so neither the link's clock nor its queue can move between
    // here and the operation's asking, however the threads are scheduled.
    void duringPumpExchange(const TdxPtr &base, const std::function<void()> &operation)
    {
        m_gate.shut();
        RequestVotes(base, 5);
        ASSERT_TRUE(m_gate.holding()) << "the pump's request is under way on the link's thread";
        ReadVotes(base);
        ASSERT_EQ(link().requestsWaiting(), 1) << "the pump's next request waits behind it";
        std::thread opener = openWhen([this] { return link().requestsWaiting() == 0; });
        operation();
        opener.join();
    }
    int requestsSent() const
    {
        int n = 0;
        for (const auto &r : m_sim->received())
            n += BaseProtocol::commandCode(r.block) == BaseProtocol::Extended
                 && BaseProtocol::extendedCommandOf(r.block) == BaseProtocol::VoteRequest;
        return n;
    }

    Gate m_gate;
    std::optional<GatedManager> m_gated;
    std::optional<Seam<BaseStation::DeviceManager>::Scoped> m_installed;
    std::shared_ptr<PollData> m_poll;
};

TEST_F(LinkThreadTest, PumpStepsReturnWhileTheLinkIsBusyAndVotesFollowInOrder)
{
    const TdxPtr base = startQuestion();
    pressMany(20);
    m_gate.shut();
    EXPECT_TRUE(RequestVotes(base, 5));
    ASSERT_TRUE(m_gate.holding()) << "the request is under way on the link's thread";

    // Fifty heartbeat steps go by while the link is held inside the request.
    for (int step = 0; step < 50; ++step)
        EXPECT_TRUE(step % 2 ? ReadVotes(base) : RequestVotes(base, 5));
    EXPECT_TRUE(m_ui.gridVotes().isEmpty()) << "nothing read yet";

    m_gate.open();
    settle();
    // One further request was kept of the fifty steps, and each request
    // was read out right after it.
    EXPECT_EQ(requestsSent(), 2);
    EXPECT_EQ(actions().filter(QStringLiteral("Ending on try")).size(), 2);
    ReadVotes(base); // the next step hands on what was read
    EXPECT_EQ(m_ui.gridVotes(), expectedVotes(20));
    EXPECT_EQ(m_poll->uniqueVoteCount(), 20);
    settle();
}

TEST_F(LinkThreadTest, VotesReadBeforeTheBaseIsUnpluggedReachThePollBeforeItIsSaved)
{
    const TdxPtr base = startQuestion();
    pressMany(30);
    // The echo of the request and the first block arrive, then the base goes.
    m_sim->faults().repliesBeforeUnplug = 1;
    cycle(base);
    EXPECT_FALSE(m_sim->pluggedIn());

    int votesAtAlert = -1;
    bool runningAtAlert = true;
    m_presenter->onAlert = [&](int n) {
        if (n == 0) {
            votesAtAlert = m_poll->rawVoteCount();
            runningAtAlert = m_poll->running();
        }
        if (n == 1)
            m_sim->replug();
    };
    m_presenter->queueAnswer(1);
    m_presenter->queueAnswer(1);
    // A look-up on the link's thread finds the base gone; the next base
    // access of the window side shows the alert, then Retry until it is back.
    ZizozevBase(false);
    settle();
    const TdxPtr back = ZizozevBase(true);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, base);
    EXPECT_EQ(votesAtAlert, 14) << "the first block's votes, handed on before the poll stopped";
    EXPECT_FALSE(runningAtAlert);
    EXPECT_EQ(m_ui.gridVotes(), expectedVotes(14));
    ASSERT_EQ(m_presenter->shown().size(), 2);
    EXPECT_TRUE(m_presenter->shown().first().alert.message.startsWith(QStringLiteral("Lost connection to base!")));

    // The new base is a fresh one: the next presses come through once each.
    pressMany(3, 0x200001);
    cycle(back);
    ReadVotes(back);
    EXPECT_EQ(m_ui.gridVotes().size(), 14) << "no question runs any more: nothing recorded, nothing twice";
    EXPECT_EQ(m_poll->rawVoteCount(), 14);
}

TEST_F(LinkThreadTest, ABaseSilentMidReadOutLosesNothingAndDoublesNothing)
{
    const TdxPtr base = startQuestion();
    pressMany(40);
    // The request's echo and the first block come; then five seconds of
    // silence swallow the other blocks and every answer meanwhile.
    m_sim->faults().repliesBeforeSilence = 1;
    m_sim->faults().silenceUs = 5'000'000;
    const qint64 start = now();
    int cycles = 0;
    while (m_ui.gridVotes().size() < 40 && cycles < 40) {
        cycle(base);
        ReadVotes(base);
        ++cycles;
    }
    EXPECT_EQ(m_ui.gridVotes(), expectedVotes(40));
    EXPECT_GE(now() - start, 5'000'000) << "the votes came after the silence";
    EXPECT_EQ(m_poll->rawVoteCount(), 40);
    EXPECT_TRUE(actions().contains(QStringLiteral("Failed confirmation on 23")));
}

TEST_F(LinkThreadTest, WaitingOperationsAreBounded)
{
    const TdxPtr base = ZizozevBase(true);
    settle();
    // How long a start or a stop keeps the window side, from the start of
    // the pump's exchange it finds under way. The stop's time runs up to the
    // poll's end, where the link is held so that its clearing afterwards
    // (which nobody waits for) does not move the clock meanwhile.
    const auto timedStart = [&] {
        qint64 from = -1;
        qint64 to = -1;
        duringPumpExchange(base, [&] {
            from = now();
            EXPECT_TRUE(startedAcceptingVotes(base)) << "sent is success, echo or not";
            to = now();
        });
        settle();
        return to - from;
    };
    const auto timedStop = [&] {
        Voting::CurrentSession(true)->newPoll(QStringLiteral("Q"), QString())->start();
        qint64 atPollEnd = -1;
        m_session.onChart = [&] {
            atPollEnd = now();
            m_gate.shut();
        };
        qint64 from = -1;
        duringPumpExchange(base, [&] {
            from = now();
            EXPECT_TRUE(stoppedAcceptingVotes(base));
        });
        m_session.onChart = nullptr;
        m_gate.open();
        settle();
        return atPollEnd - from;
    };

    // With a base that answers, a start waits for the pump's exchange in
    // progress and its own five commands; a stop for its read-outs.
    EXPECT_LE(timedStart(), 500'000);
    EXPECT_LE(timedStop(), 550'000);

    // A base that answers nothing at all: every command waits out its echo.
    m_sim->goSilent(3600'000'000LL);
    const qint64 start = timedStart();
    EXPECT_LE(start, 6'900'000);
    EXPECT_GE(start, 5'000'000);
    const qint64 stop = timedStop();
    EXPECT_LE(stop, 6'100'000);
    EXPECT_GE(stop, 4'000'000);
}

TEST_F(LinkThreadTest, StopHandsOnTheLastVotesThenFinishesThePollAndClearsInTheBackground)
{
    const TdxPtr base = startQuestion();
    pressMany(3);
    RequestVotes(base, 5); // the pump's request, read out with it
    settle();
    pressMany(2, 0x300001);
    int votesAtChart = -1;
    m_session.onChart = [&] { votesAtChart = m_poll->rawVoteCount(); };
    ASSERT_TRUE(stoppedAcceptingVotes(base));
    EXPECT_EQ(votesAtChart, 5);
    EXPECT_FALSE(m_poll->running());
    EXPECT_FALSE(acceptingVotes(base));
    settle();
    // The pump's request, then the stop: the poll stop and two requests, each
    // asking for the block after the one just read; last clear and statistics.
    const std::vector<std::string> expected{"01 17 01 00 04", "01 16",    "01 17 01 01 04",
                                            "01 17 01 02 04", "01 17 03", "01 17 04"};
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(actions().filter(QStringLiteral("Question Statistics")).size(), 2);
}

TEST_F(LinkThreadTest, ARefusedRequestIsReportedAtTheNextStep)
{
    const TdxPtr base = startQuestion();
    m_sim->faults().refusedSends = 1;
    EXPECT_TRUE(RequestVotes(base, 5)) << "its outcome is not known yet";
    settle();
    ReadVotes(base);
    settle();
    EXPECT_FALSE(RequestVotes(base, 5));
    settle();
    ReadVotes(base);
    EXPECT_TRUE(RequestVotes(base, 5));
    settle();
}

TEST_F(LinkThreadTest, DisplayWritesWaitForNothingAndKeepTheirOrder)
{
    const TdxPtr base = ZizozevBase(true);
    settle();
    m_sim->clearReceived();
    m_gate.shut();
    RequestVotes(base, 5);
    ASSERT_TRUE(m_gate.holding());
    EXPECT_TRUE(LCDWrite(base, QStringLiteral("first"), 1));
    EXPECT_TRUE(LCDWrite(base, QStringLiteral("second"), 2));
    m_gate.open();
    settle();
    // The request's read-out went first, with no pump step asking for it:
    // nothing else may read replies between a request and its read-out.
    const auto cmds = sent();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0], "01 17 01 00 04");
    EXPECT_EQ(m_sim->displayLine(1), QStringLiteral("first           "));
    EXPECT_EQ(m_sim->displayLine(2), QStringLiteral("second          "));
    EXPECT_FALSE(actions().join(QLatin1Char('\n')).contains(QStringLiteral("Failed confirmation")));
}

// The program's end waits a bounded time for the commands still waiting:
// with the base holding the link, the rest is dropped and said so, and the
// link, which its thread still uses, waits for that thread when it ends.
TEST_F(LinkThreadTest, TheEndIsBoundedWhenTheBaseHoldsTheLink)
{
    const TdxPtr base = ZizozevBase(true);
    settle();
    m_sim->clearReceived();
    m_gate.shut();
    RequestVotes(base, 5);
    ASSERT_TRUE(m_gate.holding()) << "the request is under way on the link's thread";
    EXPECT_TRUE(LCDWrite(base, QStringLiteral("never shown"), 1));
    EXPECT_TRUE(LCDWrite(base, QStringLiteral("nor this"), 2));

    // The gate stays shut, so no amount of time would end the thread.
    EXPECT_FALSE(link().shutDown(std::chrono::milliseconds(20)));
    EXPECT_FALSE(link().threaded());
    EXPECT_TRUE(actions().contains(QStringLiteral("The base station link did not end within 0.02 s; 2 commands dropped")))
        << actions().join(QLatin1Char('\n')).toStdString();

    m_gate.open();
    m_link.reset();
    for (const std::string &cmd : sent())
        EXPECT_NE(cmd.substr(0, 5), "01 12") << "a dropped display write went out";
    EXPECT_NE(m_sim->displayLine(1), QStringLiteral("never shown     "));
    EXPECT_NE(m_sim->displayLine(2), QStringLiteral("nor this        "));
}

#ifndef QT_NO_DEBUG
// While a job runs on the link's thread, the protocol's state is that job's:
// a call from the window side into the protocol stops a debug build at once.
TEST_F(LinkThreadTest, TheProtocolsStateIsTheRunningJobsOnly)
{
    const TdxPtr base = ZizozevBase(true);
    settle();
    EXPECT_EQ(NextVoteID(), 0) << "between jobs the owner may look";
    m_gate.shut();
    RequestVotes(base, 5);
    ASSERT_TRUE(m_gate.holding()) << "the request is under way on the link's thread";
    EXPECT_DEATH(NextVoteID(), "the protocol's state touched outside the job that runs");
    m_gate.open();
    settle();
}
#endif

// Given the time, the end runs what waits, as the stop of the thread does.
TEST_F(LinkThreadTest, TheEndRunsTheCommandsStillWaitingWithinItsBound)
{
    const TdxPtr base = ZizozevBase(true);
    settle();
    m_gate.shut();
    RequestVotes(base, 5);
    ASSERT_TRUE(m_gate.holding());
    EXPECT_TRUE(LCDWrite(base, QStringLiteral("last words"), 1));
    // Opened from another thread, at any moment: the end waits for the
    // request under way and then runs the write. The bound is a guard only.
    std::thread opener([this] { m_gate.open(); });
    EXPECT_TRUE(link().shutDown(std::chrono::milliseconds(30000)));
    opener.join();
    EXPECT_FALSE(link().threaded());
    EXPECT_EQ(m_sim->displayLine(1), QStringLiteral("last words      "));
    EXPECT_FALSE(actions().join(QLatin1Char('\n')).contains(QStringLiteral("did not end")));
}

// Many votes through the link while the window side pumps as fast as it can,
// with no pause for the link's thread: every vote arrives once, in order.
// Run under ThreadSanitizer (scripts/tsan.sh) this is the race check.
TEST_F(LinkThreadTest, StressEveryVoteOnceInOrder)
{
    constexpr int kVotes = 3000;
    m_sim->options().storeCapacity = kVotes;
    const TdxPtr base = startQuestion();
    pressMany(kVotes);
    int steps = 0;
    while (m_ui.gridVotes().size() < kVotes && steps < 2'000'000) {
        if (steps % 2)
            ReadVotes(base);
        else
            RequestVotes(base, 5);
        ++steps;
    }
    settle();
    ReadVotes(base);
    // That step queued one more request: the protocol's counters are the
    // window side's to read only once it has run.
    settle();
    EXPECT_EQ(m_ui.gridVotes(), expectedVotes(kVotes));
    EXPECT_EQ(nVotesRecorded(), kVotes);
    EXPECT_FALSE(actions().join(QLatin1Char('\n')).contains(QStringLiteral("expected")));
}

// A look-up still waiting in the queue when the base is reset (the settings
// window's close) answers for the time before the reset: the next access
// must not be handed it, or the base is first initialised one access late.
TEST_F(LinkThreadTest, ALookUpQueuedBeforeAResetIsNotReusedAfterIt)
{
    const TdxPtr base = ZizozevBase(true);
    ASSERT_NE(base, nullptr);
    settle();
    m_sim->clearReceived();

    m_gate.shut();
    RequestVotes(base, 5);
    ASSERT_TRUE(m_gate.holding()) << "the link is busy with the pump's request";
    EXPECT_EQ(ZizozevBase(false), base) << "answers from the last look-up and queues the next";
    ResetBase();
    ASSERT_EQ(link().jobsWaiting(), 2) << "the look-up, then the reset";

    // The access after the reset waits for a look-up of its own; the link is
    // let go once that look-up is queued behind the reset.
    std::thread opener = openWhen([this] { return link().jobsWaiting() >= 3; });
    const TdxPtr again = ZizozevBase(true);
    opener.join();
    settle();
    EXPECT_EQ(again, base);
    const auto cmds = sent();
    EXPECT_NE(std::find_if(cmds.begin(), cmds.end(), [](const std::string &c) { return c.rfind("01 10", 0) == 0; }),
              cmds.end())
        << "the reset base was initialised again, frequency first";
}

// A start asked before a reset but answered after it: the reset's new set-up
// of the base ends what the start began, so the base is not marked as
// accepting, and the start's caller hears it failed.
TEST_F(LinkThreadTest, AStartAnsweredAfterAResetLeavesNoMark)
{
    const TdxPtr base = ZizozevBase(true);
    ASSERT_NE(base, nullptr);
    settle();
    QObject context;
    std::optional<bool> started;
    m_gate.shut();
    startAcceptingVotes(base, &context, [&](bool ok) { started = ok; });
    ASSERT_TRUE(m_gate.holding()) << "the start is under way on the link's thread";
    ResetBase();
    m_gate.open();
    ASSERT_TRUE(waitFor([&] { return started.has_value(); }));
    EXPECT_FALSE(*started);
    EXPECT_FALSE(acceptingVotes(base));
    ASSERT_EQ(ZizozevBase(true), base);
    settle();
    EXPECT_FALSE(m_sim->acceptingVotes()) << "the base set up anew takes no votes";

    // A start now begins acceptance for real.
    ASSERT_TRUE(startedAcceptingVotes(base));
    EXPECT_TRUE(m_sim->acceptingVotes());
}

// The command bar's start and stop: the call returns while the link is still
// busy with the base, and the bar's continuation runs on the window thread
// once the base has answered, with the same wire sequence and outcome as a
// start or stop that waits.
TEST_F(LinkThreadTest, StartAndStopReturnAtOnceAndContinueWhenTheBaseHasAnswered)
{
    const TdxPtr base = ZizozevBase(true);
    ASSERT_NE(base, nullptr);
    settle();
    m_sim->clearReceived();
    QObject context;

    std::optional<bool> started;
    m_gate.shut();
    startAcceptingVotes(base, &context, [&](bool ok) { started = ok; });
    ASSERT_TRUE(m_gate.holding()) << "the start is under way on the link's thread";
    EXPECT_FALSE(started.has_value());
    EXPECT_TRUE(changingAcceptance());
    EXPECT_FALSE(acceptingVotes(base));
    m_gate.open();
    // The window thread's event loop turns (the continuation is looked for
    // on a 5 ms timer) while the link works.
    ASSERT_TRUE(waitFor([&] { return started.has_value(); }));
    EXPECT_TRUE(*started);
    EXPECT_FALSE(changingAcceptance());
    EXPECT_TRUE(acceptingVotes(base));

    m_poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
    m_poll->start();
    pressMany(3);
    settle();
    std::optional<bool> stopped;
    int votesAtChart = -1;
    m_session.onChart = [&] { votesAtChart = m_poll->rawVoteCount(); };
    m_gate.shut();
    stopAcceptingVotes(base, &context, [&](bool ok) {
        stopped = ok;
        EXPECT_FALSE(m_poll->running()) << "the poll is finished before the bar goes on";
    });
    ASSERT_TRUE(m_gate.holding());
    EXPECT_TRUE(m_poll->running());
    // Heartbeat steps meanwhile neither ask nor read under the stop.
    EXPECT_TRUE(RequestVotes(base, 5));
    EXPECT_TRUE(ReadVotes(base));
    EXPECT_EQ(link().jobsWaiting(), 0);
    m_gate.open();
    ASSERT_TRUE(waitFor([&] { return stopped.has_value(); }));
    EXPECT_TRUE(*stopped);
    EXPECT_EQ(votesAtChart, 3);
    EXPECT_FALSE(acceptingVotes(base));
    settle();
    // Clear and enable first; the stop, its read-outs, the last clear and
    // the statistics last, as a start and stop that wait send them.
    const auto cmds = sent();
    ASSERT_GE(cmds.size(), 6u);
    EXPECT_EQ(cmds[0], "01 17 03");
    EXPECT_EQ(cmds[1], "01 17 05");
    EXPECT_EQ(cmds[cmds.size() - 2], "01 17 03");
    EXPECT_EQ(cmds.back(), "01 17 04");
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), "01 16"), cmds.end());

    // A caller gone by then is not called; the link's record follows the
    // base all the same.
    {
        QObject gone;
        startAcceptingVotes(base, &gone, [](bool) { ADD_FAILURE() << "called after its context went"; });
    }
    ASSERT_TRUE(waitFor([&] { return !changingAcceptance(); }));
    EXPECT_TRUE(acceptingVotes(base));
}
