// The simulated base's own behaviour: what it stores and when, its block
// numbering, its replies, faults that delay or drop, crowd mode, and a whole
// question run against it.
#include "basestation/protocol.h"
#include "linkfixture.h"

#include "session/currentsession.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "voting/chartpictures.h"

#include <QEventLoop>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ZizozevExtensions;

class SimulatedBaseTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The instructor's remote 0x12ABCD is stored in the text form the grid also shows, so the
        // base that connectBase sets up hears that remote as the instructor's.
        Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#12ABCD74"));
        m_base = connectBase();
    }
    // One tick pair of the command bar's pump: ask, then read.
    void pump()
    {
        // Both steps move only the virtual clock, 40 ms per pump in all.
        RequestVotes(m_base, 5);
        m_clock.advance(20'000);
        ReadVotes(m_base);
        m_clock.advance(20'000);
        TestEnv::finishStep();
    }
    TdxPtr m_base;
};

TEST_F(SimulatedBaseTest, StoresStudentPressesOnlyWhileAccepting)
{
    // A student's press is dropped while the base is not accepting votes.
    m_sim->press(0x100001, 1);
    m_sim->press(0x12ABCD, 1); // the instructor's remote is always heard
    EXPECT_EQ(m_sim->storedPresses(), 1);

    ASSERT_TRUE(startedAcceptingVotes(m_base)); // clears the store first
    EXPECT_EQ(m_sim->storedPresses(), 0);
    m_sim->press(QStringLiteral("#10000211"), QStringLiteral("B"));
    EXPECT_EQ(m_sim->storedPresses(), 1);

    ASSERT_TRUE(stoppedAcceptingVotes(m_base));
    m_sim->press(0x100003, 3);
    EXPECT_EQ(m_sim->storedPresses(), 0);
    // All four presses count as messages, but only the two stored ones, the instructor's and the
    // B, were acknowledged.
    EXPECT_EQ(m_sim->counters().messages, 4);
    EXPECT_EQ(m_sim->counters().acknowledgements, 2);

    // Asked to, it also keeps students' presses while idle.
    m_sim->options().storeStudentsWhileIdle = true;
    m_sim->press(0x100004, 4);
    EXPECT_EQ(m_sim->storedPresses(), 1);
}

TEST_F(SimulatedBaseTest, NumberingRestartsAfterClearAndFrequency)
{
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    for (int i = 0; i < 20; ++i)
        m_sim->press(0x100001 + i, 1);
    // Twenty presses fill two blocks, of fourteen and six, so host and base both expect block 2
    // next.
    pump();
    EXPECT_EQ(NextVoteID(), 2);
    EXPECT_EQ(m_sim->nextBlockNumber(), 2);

    ClearVotes(m_base);
    // Clearing the votes restarts the base's numbering at 0; the single press then comes back as
    // block 0 and moves the host's expected number to 1.
    EXPECT_EQ(m_sim->nextBlockNumber(), 0);
    m_sim->press(0x100040, 2);
    pump();
    EXPECT_EQ(NextVoteID(), 1);
    EXPECT_EQ(m_ui.gridVotes().size(), 0) << "no question runs: nothing recorded";

    SetBaseFrequency(m_base);
    EXPECT_EQ(m_sim->nextBlockNumber(), 0);
}

TEST_F(SimulatedBaseTest, EmptyStoreReplies)
{
    const struct
    {
        BaseSim::EmptyReply reply;
        const char *ending;
    } cases[] = {
        {BaseSim::EmptyReply::NothingStored, "Ending on try 1"},
        {BaseSim::EmptyReply::EmptyVoteBlock, "Ending on try 1"},
        {BaseSim::EmptyReply::Silence, "Ending on try 55"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ending);
        // Each kind of empty answer runs against an empty store; Silence leaves the read-out to
        // run all 55 passes, and none of them may use up a block number or log a block out of
        // sequence.
        m_sim->options().emptyReply = c.reply;
        pump();
        EXPECT_EQ(actions().last(), QString::fromLatin1(c.ending));
        EXPECT_EQ(NextVoteID(), 0) << "an empty answer uses up no block number";
        EXPECT_FALSE(actions().contains(QStringLiteral("Got vote ID 0 expected 0")));
    }
}

TEST_F(SimulatedBaseTest, FullStoreCountsInTheStatistics)
{
    // With room for three presses, the two beyond it count as full-buffer errors and get no
    // acknowledgement.
    m_sim->options().storeCapacity = 3;
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    for (int i = 0; i < 5; ++i)
        m_sim->press(0x100001 + i, 1);
    QString text;
    ASSERT_TRUE(GotStatistics(m_base, text));
    EXPECT_EQ(text, QStringLiteral("Question Statistics: Messages=5: Xsum Err=0 : FullBuff Err=2: Ack=3 : ToCPU=0 Recorded= 0"));
}

TEST_F(SimulatedBaseTest, LateEchoesAreWaitedForUpToOneSecond)
{
    m_clock.advance(1'000'000);
    // An echo 300 ms late still arrives within the one-second wait, so the send ends then and logs
    // nothing.
    m_sim->faults().echoDelayUs = 300'000;
    qint64 before = now();
    EXPECT_TRUE(SentMessage(m_base, blockOf({0x01, 0x17, 0x03}), true));
    EXPECT_EQ(now() - before, 300'000);
    EXPECT_TRUE(actions().isEmpty());

    // Too late: logged, and the echo turns up for the next drain.
    m_sim->faults().echoDelayUs = 1'200'000;
    m_clock.advance(1'000'000);
    // At 1.2 s the wait gives up after one second and logs 23 (0x17); the echo lands 200 ms later,
    // inside the 300 ms advanced before the drain.
    EXPECT_TRUE(SentMessage(m_base, blockOf({0x01, 0x17, 0x03}), true));
    EXPECT_EQ(actions().last(), QStringLiteral("Failed confirmation on 23"));
    m_clock.advance(300'000);
    ClearUSB(m_base);
    EXPECT_TRUE(actions().last().startsWith(QStringLiteral("clearing (0) 001 023 003")));
}

TEST_F(SimulatedBaseTest, ReplugPowersUpAFreshBase)
{
    LCDWrite(m_base, QStringLiteral("Hello"), 1);
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    m_sim->press(0x100001, 1);
    // A replug clears the display, the store, the accepting state and the instructor's remote.
    m_sim->replug();
    EXPECT_EQ(m_sim->displayLine(1), QString(16, QLatin1Char(' ')));
    EXPECT_EQ(m_sim->storedPresses(), 0);
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_EQ(m_sim->instructorRemote(), 0);
    // The link sees a new base and sets it up again.
    const TdxPtr again = ZizozevBase(true);
    EXPECT_NE(again, m_base);
    EXPECT_EQ(m_sim->instructorRemote(), 0x12ABCD);
}

TEST_F(SimulatedBaseTest, CrowdAnswersOverTheGivenTime)
{
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    // Forty remotes answer spread over ten seconds: at five seconds some have pressed, and just
    // past ten seconds the crowd has stopped.
    m_sim->startCrowd(40, 10, 7);
    EXPECT_TRUE(m_sim->crowdRunning());
    m_clock.advance(5'000'000);
    m_sim->catchUp();
    const int halfway = m_sim->storedPresses();
    EXPECT_GT(halfway, 5);
    EXPECT_LT(halfway, 45);
    m_clock.advance(5'000'001);
    m_sim->catchUp();
    EXPECT_FALSE(m_sim->crowdRunning());

    const auto session = Voting::CurrentSession(true);
    const auto poll = session->newPoll(QStringLiteral("Crowd"), QStringLiteral("A"));
    poll->start();
    pump();
    EXPECT_EQ(poll->uniqueVoteCount(), 40);
    QSet<QString> voters;
    // Grid entries are the answer letter, a space and the remote's text, so mid(2) leaves one
    // entry per remote.
    for (const QString &v : m_ui.gridVotes())
        voters.insert(v.mid(2));
    EXPECT_EQ(voters.size(), 40);
    // Every crowd remote must be a participant of the poll under its normalised ID.
    for (qint32 remote : m_sim->crowdRemotes())
        EXPECT_NE(poll->participant(ZizozevChecksum::normalisedRemoteID(remote)), nullptr);

    // The same class answers again in the next round, at other moments.
    const QList<qint32> firstRound = m_sim->crowdRemotes();
    // A new third argument keeps the same remotes while they answer at other moments.
    m_sim->startCrowd(40, 10, 8);
    EXPECT_EQ(m_sim->crowdRemotes(), firstRound);
    m_sim->stopCrowd();
    EXPECT_FALSE(m_sim->crowdRunning());
}

TEST_F(SimulatedBaseTest, CrowdTimerAnnouncesTheEnd)
{
    m_sim->startCrowd(5, 0, 1);
    m_clock.advance(1'000);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(m_sim.get(), &BaseSim::SimulatedBase::crowdFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // If crowdFinished never comes, this guard ends the loop and finished stays false.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit); // a guard, not a wait
    loop.exec();
    EXPECT_TRUE(finished);
    EXPECT_GE(m_sim->counters().messages, 5) << "every remote pressed";
}

TEST_F(SimulatedBaseTest, AQuestionFromStartToStop)
{
    // The instructor starts the question from the remote; the window side's
    // play button is played by the test hook.
    const auto session = Voting::CurrentSession(true);
    std::shared_ptr<PollData> poll;
    m_ui.calls.clear();
    // Button 1 on the instructor's remote, read out by one pump, asks the bar to press play on
    // page 0.
    m_sim->press(0x12ABCD, 1);
    pump();
    ASSERT_EQ(m_ui.calls, QStringList{QStringLiteral("pushPlay 0")});
    poll = session->newPoll(QStringLiteral("Question 1"), QStringLiteral("C"));
    poll->start();
    ASSERT_TRUE(startedAcceptingVotes(m_base));

    m_sim->startCrowd(30, 4, 3);
    // 120 pumps of 40 ms cover 4.8 s of virtual time, past the crowd's four seconds.
    for (int tick = 0; tick < 120; ++tick)
        pump();
    ASSERT_TRUE(stoppedAcceptingVotes(m_base));

    EXPECT_FALSE(poll->running());
    EXPECT_EQ(poll->uniqueVoteCount(), 30);
    Voting::finishChartPictures();
    // Finishing the chart pictures makes the current poll's chart available through chart(-1).
    EXPECT_EQ(session->chart(-1), QByteArray("chart of poll 0"));
    // No block came out of sequence and no checksum failed during the whole run.
    EXPECT_FALSE(actions().join(QLatin1Char('\n')).contains(QStringLiteral("expected")));
    EXPECT_FALSE(actions().contains(QStringLiteral("Cksum doesn't match")));
}

TEST_F(SimulatedBaseTest, ARealisticBaseAnswersAfterItsLatencyOneReportAMillisecond)
{
    // The realistic options make the base answer after a latency: 3 ms for the echo and a
    // millisecond between vote blocks here.
    m_sim->options() = BaseSim::SimOptions::realistic();
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    // Thirty presses make three blocks: 14, 14 and 2.
    for (int i = 0; i < 30; ++i)
        m_sim->press(0x100001 + i, 1 + i % 5);
    m_clock.advance(1'000'000);
    const qint64 before = now();
    ASSERT_TRUE(RequestVotes(m_base, 5));
    // The drain's empty 10 ms read, then the echo 3 ms after the send.
    EXPECT_EQ(now() - before, 10'000 + 3'000);
    const qint64 sentAt = m_sim->received().last().at;
    ReadVotes(m_base);
    // Three blocks right behind the echo, a millisecond apart; the last one
    // says nothing more follows, which ends the read-out at once.
    EXPECT_EQ(now() - sentAt, 3'000 + 3 * 1'000);
    EXPECT_EQ(m_ui.gridVotes().size(), 0) << "no question runs";
    EXPECT_EQ(NextVoteID(), 3);
    EXPECT_EQ(actions().last(), QStringLiteral("Ending on try 3"));
}

TEST_F(SimulatedBaseTest, OneAnswerHandsOutAtMostWhatOneReadOutTakes)
{
    m_sim->options().storeCapacity = 2000;
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    // 840 presses fill 60 blocks; one read-out stops after 55 blocks (770 presses), leaving 70, or
    // five blocks, for the next pump.
    for (int i = 0; i < 60 * 14; ++i)
        m_sim->press(0x100001 + i, 1);
    pump();
    EXPECT_EQ(NextVoteID(), 55);
    EXPECT_EQ(m_sim->storedPresses(), 5 * 14);
    pump();
    EXPECT_EQ(NextVoteID(), 60);
    EXPECT_EQ(m_sim->storedPresses(), 0);
}

TEST_F(SimulatedBaseTest, ASilentBaseHearsButSaysNothing)
{
    ASSERT_TRUE(startedAcceptingVotes(m_base));
    // For two seconds of virtual time the base still stores presses but sends nothing, not even
    // echoes.
    m_sim->goSilent(2'000'000);
    EXPECT_TRUE(m_sim->silent());
    m_sim->press(0x100001, 2);
    m_clock.advance(1'000'000);
    const qint64 before = now();
    EXPECT_TRUE(SentMessage(m_base, BaseProtocol::statusCommand(), true));
    EXPECT_EQ(now() - before, 1'000'000) << "no echo";
    EXPECT_EQ(m_sim->storedPresses(), 1);
    // The one-second echo wait after the one-second advance used up the two seconds, so the base
    // answers again.
    EXPECT_FALSE(m_sim->silent());
    pump();
    EXPECT_EQ(NextVoteID(), 1) << "the press made during the silence comes through";
}
