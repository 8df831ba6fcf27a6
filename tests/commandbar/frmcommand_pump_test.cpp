// The vote pump: the bar's step on every heartbeat tick.
#include "barfixture.h"
#include "widgetpart.h"

#include "voting/gridvotes.h"
#include "basestation/protocol.h"
#include "commandbar/barwidgets.h"
#include "commandbar/frmcommand.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "support/preferences.h"
#include "uikit/clickcanvas.h"
#include "uikit/countdownclock.h"

#include <QApplication>
#include <QTimer>

namespace {

// The vote requests the base received (extended command 01).
int voteRequests(const BaseSim::SimulatedBase &sim)
{
    // Counts each block the simulated base received whose first three bytes are the command lead,
    // the extended marker and the vote request. Other traffic is skipped, so a base that was asked
    // nothing gives zero.
    int n = 0;
    for (const auto &r : sim.received())
        if (r.block[0] == BaseProtocol::CommandLead && r.block[1] == BaseProtocol::Extended
            && r.block[2] == BaseProtocol::VoteRequest)
            ++n;
    return n;
}

} // namespace

class FrmCommandPumpTest : public BarTest
{
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        // Replaces the fixture's script handler. Each raised event is logged by name in order, and
        // its tick argument is kept per name. The handler returns false for every event.
        m_scripts.setHandler([this](const QString &name, const QStringList &, qint32 ticks) {
            m_events << name;
            m_intervals[name] = ticks;
            return false;
        });
    }
    // Sets the timer to count down from the given "mm:ss" text. Every test here calls it before
    // openBar.
    void countDown(const char *time)
    {
        Preferences::PrefsSetValue(QStringLiteral("TimerMode"), QStringLiteral("Down"));
        Preferences::PrefsSetValue(QStringLiteral("Timer"), QString::fromLatin1(time));
    }
    // Holds the last tick argument seen for each event name. A repeated event overwrites the
    // earlier value.
    QMap<QString, qint32> m_intervals;
};

TEST_F(FrmCommandPumpTest, StepsWithABaseAlternateRequestAndReadOut)
{
    // With the base unplugged, pumpOnce still returns true, but pumpSteps stays at 0. Steps are
    // counted only while a base is connected.
    m_sim->unplug();
    frmCommand *bar = openBar();
    EXPECT_TRUE(bar->pumpOnce());
    EXPECT_TRUE(bar->pumpOnce());
    EXPECT_EQ(bar->pumpSteps(), 0);

    // Clearing the received blocks before a step isolates what that step sent. Step 1 sends one
    // vote request and step 2, the read-out, sends none. With no clear before it, step 3 raises
    // the count from 0 to 1, so the steps alternate.
    m_sim->replug();
    m_sim->clearReceived();
    bar->pumpOnce();
    EXPECT_EQ(bar->pumpSteps(), 1);
    EXPECT_EQ(voteRequests(*m_sim), 1);
    m_sim->clearReceived();
    bar->pumpOnce();
    EXPECT_EQ(bar->pumpSteps(), 2);
    // The read-out step asks nothing new of the base.
    EXPECT_EQ(voteRequests(*m_sim), 0);
    bar->pumpOnce();
    EXPECT_EQ(voteRequests(*m_sim), 1);
}

TEST_F(FrmCommandPumpTest, EveryStepRaisesSessionProgressThenIdleOrPollProgress)
{
    m_sim->unplug();
    frmCommand *bar = openBar();
    // With no current session, a step raises SessionProgress and then Idle. The handler records
    // the tick values 18000 and 60.
    Voting::SetCurrentSession(nullptr);
    bar->pumpOnce();
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("SessionProgress"), QStringLiteral("Idle")}));
    EXPECT_EQ(m_intervals.value(QStringLiteral("SessionProgress")), 18000);
    EXPECT_EQ(m_intervals.value(QStringLiteral("Idle")), 60);
    // Asking for the session makes an empty one.
    EXPECT_NE(Voting::CurrentSession(false), nullptr);

    m_events.clear();
    // While a remote is being assigned, the step raises PollProgress in place of Idle.
    AppState::state().AssigningRemote = true;
    bar->pumpOnce();
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("SessionProgress"), QStringLiteral("PollProgress")}));
    EXPECT_EQ(m_intervals.value(QStringLiteral("PollProgress")), 60);
}

TEST_F(FrmCommandPumpTest, ARunningQuestionRaisesPollProgressAndACountUpNeverStops)
{
    frmCommand *bar = openBar();
    play();
    m_events.clear();
    // The countdown tests imply 60 ticks a second, so 36000 ticks is ten minutes. A count-up has
    // no end, so the question keeps running.
    m_ticks.advance(60 * 60 * 10);
    bar->pumpOnce();
    bar->pumpOnce();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_EQ(m_events.count(QStringLiteral("PollProgress")), 2);
    EXPECT_EQ(m_events.count(QStringLiteral("Idle")), 0);
}

TEST_F(FrmCommandPumpTest, ACountDownThatRunsOutStopsAndCollapsesFiveSecondsLater)
{
    countDown("00:15");
    frmCommand *bar = openBar();
    play();
    // One vote from a remote is pumped in, which is why the stopped poll later reports one unique
    // vote.
    m_sim->press(0x12ABCD, 2);
    pump();
    // 840 ticks is 14 s of the 15 s count, so the question is still running.
    m_ticks.advance(14 * 60);
    bar->pumpOnce();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);

    // 61 more ticks reach 15 s and one tick. The step stops the question and stops the base taking
    // votes. It raises PollEnd instead of PollProgress and defers the collapse.
    m_ticks.advance(61);
    m_events.clear();
    bar->pumpOnce();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_TRUE(bar->heightChangeDeferred());
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("SessionProgress"), QStringLiteral("PollEnd")}));
    // The clock page with its final count stays up.
    EXPECT_EQ(bar->height(), 86);
    EXPECT_TRUE(part<QTimer>(bar, "tmrDelayedClose")->isActive());
    EXPECT_EQ(Voting::CurrentSession(false)->poll(-1)->uniqueVoteCount(), 1);

    // Calling the timer's action by hand runs the collapse at once, after which the bar is 36
    // high.
    part<QTimer>(bar, "tmrDelayedClose")->stop();
    bar->tmrDelayedClose_Action();
    EXPECT_EQ(bar->height(), 36);
}

TEST_F(FrmCommandPumpTest, PlayDuringTheDeferredCollapseActsAtOnce)
{
    countDown("00:15");
    Preferences::PrefsSetValue(QStringLiteral("ShowQuestionBox"), true);
    frmCommand *bar = openBar();
    play();
    // With the question box preference on, pushing OK lets the question run. At 16 s the step then
    // stops it and arms the delayed close.
    part<ClickCanvas>(bar, "clkOK")->push();
    m_ticks.advance(16 * 60);
    bar->pumpOnce();
    ASSERT_TRUE(part<QTimer>(bar, "tmrDelayedClose")->isActive());
    // Play while the collapse is deferred clears the deferral and opens the question box at height
    // 120 straight away.
    play();
    EXPECT_FALSE(bar->heightChangeDeferred());
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::QuestionBox);
    EXPECT_EQ(bar->height(), 120);
    // The timer still fires, and finds nothing to do.
    part<QTimer>(bar, "tmrDelayedClose")->stop();
    bar->tmrDelayedClose_Action();
    EXPECT_EQ(bar->height(), 120);
}

TEST_F(FrmCommandPumpTest, LessTimeThanAlreadyPassedEndsTheQuestionAtTheNextStep)
{
    countDown("00:30");
    frmCommand *bar = openBar();
    play();
    m_ticks.advance(20 * 60);
    bar->pumpOnce();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    // Lowering the count to 15 s, below the 20 s already passed, ends the question at the very
    // next step.
    part<ClickCanvas>(bar, "clkDec")->push();
    EXPECT_EQ(part<CountdownClock>(bar, "cvsClock")->duration(), 15);
    bar->pumpOnce();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
}

TEST_F(FrmCommandPumpTest, RollCallKeepsARunOutQuestionRunning)
{
    countDown("00:15");
    frmCommand *bar = openBar();
    play();
    m_ticks.advance(20 * 60);
    // While Registering is set, a question whose time has run out keeps running. Clearing the flag
    // lets the next step stop it.
    AppState::state().Registering = true;
    bar->pumpOnce();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    AppState::state().Registering = false;
    bar->pumpOnce();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
}

TEST_F(FrmCommandPumpTest, TheRemoteLookUpsAcceptanceIsNoQuestionToStop)
{
    // The start window leaves the base accepting votes with no running question. The steps leave
    // that acceptance alone: no PollEnd is raised, but PollProgress is.
    frmCommand *bar = openWithStartWindow();
    ASSERT_TRUE(m_sim->acceptingVotes());
    m_events.clear();
    bar->pumpOnce();
    bar->pumpOnce();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_FALSE(m_events.contains(QStringLiteral("PollEnd")));
    EXPECT_TRUE(m_events.contains(QStringLiteral("PollProgress")));
}

TEST_F(FrmCommandPumpTest, AStopTheBaseRefusesIsRetriedEveryFiveSecondsAFewTimes)
{
    countDown("00:15");
    frmCommand *bar = openBar();
    play();
    m_ticks.advance(16 * 60);
    // A count this large makes every send fail for the rest of the test.
    m_sim->faults().refusedSends = 100000;
    const QString refused =
        QStringLiteral("Couldn't stop polling\n\nThere was an error comunicating with the Tallix base.");

    // A message is expected before each step that should show the refusal.
    m_presenter->expectMessage();
    bar->pumpOnce();
    EXPECT_EQ(shownMessages(), QStringList{refused});
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_FALSE(bar->heightChangeDeferred());
    // Within the next five seconds no step asks again.
    for (int i = 0; i < 10; ++i)
        bar->pumpOnce();
    // 299 ticks after the first refusal, nothing has been retried. One tick more, 300 ticks or 5
    // s, and the next step retries.
    m_ticks.advance(299);
    bar->pumpOnce();
    EXPECT_EQ(shownMessages().size(), 1);

    m_ticks.advance(1);
    m_presenter->expectMessage();
    bar->pumpOnce();
    m_ticks.advance(300);
    m_presenter->expectMessage();
    bar->pumpOnce();
    EXPECT_EQ(shownMessages().size(), 3);
    // Then the automatic stop gives up; play still stops the question.
    m_ticks.advance(3000);
    bar->pumpOnce();
    EXPECT_EQ(shownMessages().size(), 3);
    m_sim->faults().refusedSends = 0;
    play();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
}

TEST_F(FrmCommandPumpTest, AStepInsideAStepIsSkipped)
{
    frmCommand *bar = openBar();
    play();
    // A window that runs the event loop while it takes a vote (a message
    // box) lets the heartbeat come due inside the step.
    struct PumpingGrid final : GridVotes
    {
        void recordVote(const QString &, const QString &) override
        {
            if (!bar || nested++ > 0)
                return;
            const int before = bar->pumpSteps();
            bar->pumpOnce();
            nestedSteps = bar->pumpSteps() - before;
        }
        frmCommand *bar = nullptr;
        int nested = 0;
        int nestedSteps = -1;
    } grid;
    grid.bar = bar;
    // Registration lasts for this scope, so the bar hands its votes to this grid.
    Seam<GridVotes>::Scoped registered(&grid);
    m_sim->press(0x100040, 2);
    // Up to six steps give the pressed vote time to reach the grid. The loop stops as soon as it
    // does.
    for (int i = 0; i < 6 && grid.nested == 0; ++i)
        bar->pumpOnce();
    ASSERT_EQ(grid.nested, 1) << "the vote reached the grid";
    // Zero means the nested step was skipped entirely.
    EXPECT_EQ(grid.nestedSteps, 0);
}

TEST_F(FrmCommandPumpTest, AScriptThatWaitsLeavesTheHeartbeatBeating)
{
    frmCommand *bar = openBar();
    int nested = 0;
    int stepsDuringScript = 0;
    // Unlike the grid case, a step nested inside the SessionProgress script runs and counts, so
    // the outer and inner steps make two. nested keeps the inner step's own SessionProgress from
    // nesting again.
    m_scripts.setHandler([&](const QString &name, const QStringList &, qint32) {
        m_events << name;
        // A script that waits (a web request) runs the event loop, where the
        // heartbeat comes due again: its step runs in full.
        if (name == QLatin1String("SessionProgress") && nested++ == 0) {
            const int before = bar->pumpSteps();
            bar->pumpOnce();
            stepsDuringScript = bar->pumpSteps() - before;
        }
        return false;
    });
    bar->pumpOnce();
    EXPECT_EQ(stepsDuringScript, 1);
    EXPECT_EQ(bar->pumpSteps(), 2);
}

TEST_F(FrmCommandPumpTest, TheVoteCountIsRedrawnWhenAVoteComesIn)
{
    frmCommand *bar = openBar();
    bar->show();
    play();
    // Forces a paint before the counter is installed, so that paint is not counted.
    part<PaintCanvas>(bar, "cvsCount")->repaint();
    int paints = 0;
    // The filter counts Paint events on the count canvas and passes every event on.
    struct Counter : QObject
    {
        int *paints = nullptr;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter;
    counter.paints = &paints;
    part<PaintCanvas>(bar, "cvsCount")->installEventFilter(&counter);
    // The heartbeat runs the pump meanwhile; without a new vote the count
    // is left alone (the window's first exposure may paint it once).
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Resetting after the first 20 turns drops a paint from first exposure. The next 20 turns,
    // with no new vote, must paint nothing.
    paints = 0;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(paints, 0);
    m_sim->press(0x12ABCD, 2);
    pump();
    // The window's repaint comes with its next update request.
    for (int i = 0; i < 50 && paints == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_GE(paints, 1);
    // The filter is removed before the counter on the stack goes out of scope.
    part<PaintCanvas>(bar, "cvsCount")->removeEventFilter(&counter);
}
