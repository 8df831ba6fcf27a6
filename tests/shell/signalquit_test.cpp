// A logout or kill during a session: the real signal takes the road of Quit
// without asking, and the running question is stopped on the base and saved,
// whatever further signals come meanwhile, also once the catcher has ended;
// a box that holds a way out begun before the signal closes unanswered.
#include "shellfixture.h"
#include "shell/main/wiring.h"
#include "widgetpart.h"

#include "commandbar/frmcommand.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/sessionfolder.h"
#include "shell/frmassign.h"
#include "shell/signalquit.h"
#include "support/logfileutils.h"
#include "scripting/eventscripts.h"
#include "uikit/clickcanvas.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryFile>

#include <array>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// The three signals' dispositions as a test found them, given back at its
// end: what a catcher leaves installed is the program's until its end, and
// the test program's own after the test is the runner's.
class KeptDispositions
{
public:
    KeptDispositions()
    {
        for (size_t i = 0; i < SignalQuit::kSignals.size(); ++i)
            ::sigaction(SignalQuit::kSignals[i], nullptr, &m_found[i]);
    }
    ~KeptDispositions()
    {
        for (size_t i = 0; i < SignalQuit::kSignals.size(); ++i)
            ::sigaction(SignalQuit::kSignals[i], &m_found[i], nullptr);
    }

private:
    std::array<struct sigaction, SignalQuit::kSignals.size()> m_found{};
};

// Each of the signals as one that comes during the program's last steps,
// after the catcher has ended (the base link's shutdown, the process's end).
// Raised in this thread, so its handler has run when raise returns. One left
// to its default would end the test program with its own status: that is
// told as a failure, and it is not raised.
void raiseEachAfterTheCatcher()
{
    for (const int number : SignalQuit::kSignals) {
        SCOPED_TRACE(number);
        struct sigaction now = {};
        ASSERT_EQ(::sigaction(number, nullptr, &now), 0);
        if (now.sa_handler == SIG_DFL) {
            ADD_FAILURE() << "the signal would end the program with its own status";
            continue;
        }
        // An ignored signal would stay ignored in the programs a script
        // starts, which then could not be stopped by it.
        EXPECT_NE(now.sa_handler, SIG_IGN);
        ASSERT_EQ(::raise(number), 0);
    }
    QCoreApplication::processEvents();
}

} // namespace

class SignalQuitTest : public ShellTest
{
    KeptDispositions m_dispositions;
};

TEST_F(SignalQuitTest, EachSignalStopsAndSavesTheQuestionAndQuitsWithoutAsking)
{
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        m_app = std::make_unique<App>();
        int quits = 0;
        m_app->setQuitter([&quits] { ++quits; });
        Wiring::assignWindow();
        frmCommand *bar = frmCommand::existing();
        part<ClickCanvas>(bar, "clkPlay0")->push();
        ASSERT_TRUE(AppState::InQuestion());
        m_sim->press(0x12ABCD, 2);
        m_sim->press(0x3F0011, 5);
        TestEnv::finishStep();
        m_events.clear();

        int caught = 0;
        {
            SignalQuit catcher(m_app.get());
            Wiring::connectSignalQuit(&catcher);
            QObject::connect(&catcher, &SignalQuit::caught, [&caught](int n) { caught = n; });
            ASSERT_EQ(::kill(::getpid(), number), 0);
            for (int i = 0; i < 50 && !caught; ++i)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        EXPECT_EQ(caught, number);
        EXPECT_EQ(quits, 1);
        // No question was asked; the votes still on the base are in the file.
        EXPECT_TRUE(m_presenter->shown().isEmpty());
        EXPECT_FALSE(m_sim->acceptingVotes());
        const auto session = Voting::CurrentSession(false);
        ASSERT_NE(session, nullptr);
        EXPECT_FALSE(session->runningPoll());
        const Lecture stored(session->lectureID());
        ASSERT_GE(stored.pollCount(), 1);
        EXPECT_EQ(stored.poll(stored.pollCount() - 1)->uniqueVoteCount(), 2);
        // The question's end is told on the signal's road, before the
        // program's close steps raise "SessionStop".
        m_app->Event_Close();
        QStringList told = m_events;
        told.removeAll(QStringLiteral("SessionProgress"));
        told.removeAll(QStringLiteral("PollProgress"));
        EXPECT_EQ(told, (QStringList{QStringLiteral("PollEnd"), QStringLiteral("SessionStop")}));

        // The next round starts from a fresh start window.
        delete frmAssign::existing();
        delete frmCommand::existing();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SignalQuitTest, FurtherSignalsDuringTheQuitRoadAreLoggedAndTheVotesSaved)
{
    m_app = std::make_unique<App>();
    int quits = 0;
    Wiring::assignWindow();
    frmCommand *bar = frmCommand::existing();
    part<ClickCanvas>(bar, "clkPlay0")->push();
    ASSERT_TRUE(AppState::InQuestion());
    m_sim->press(0x12ABCD, 2);
    m_sim->press(0x3F0011, 5);

    std::vector<int> caught;
    {
        SignalQuit catcher(m_app.get());
        Wiring::connectSignalQuit(&catcher);
        QObject::connect(&catcher, &SignalQuit::caught, [&caught](int n) { caught.push_back(n); });
        // One more of each while the road quits the application.
        m_app->setQuitter([&quits] {
            ++quits;
            for (const int number : {SIGTERM, SIGHUP, SIGINT})
                ::kill(::getpid(), number);
        });
        // Two signals before the road begins, as from a logout and an
        // impatient kill.
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        for (int i = 0; i < 50 && caught.empty(); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The signals sent by the quitter reach the pipe too.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(caught, std::vector<int>{SIGTERM});
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(m_presenter->shown().isEmpty());
    EXPECT_FALSE(m_sim->acceptingVotes());
    const auto session = Voting::CurrentSession(false);
    ASSERT_NE(session, nullptr);
    const Lecture stored(session->lectureID());
    ASSERT_GE(stored.pollCount(), 1);
    EXPECT_EQ(stored.poll(stored.pollCount() - 1)->uniqueVoteCount(), 2);
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_EQ(log.count(QStringLiteral("Quit on signal")), 1) << log.toStdString();
    EXPECT_GE(log.count(QStringLiteral("while quitting: ignored")), 1) << log.toStdString();

    delete frmAssign::existing();
    delete frmCommand::existing();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The windows end by a road no signal took (the last window closed, Exit):
// a signal during the program's last steps ends nothing and takes no road,
// and a catcher made afterwards (as the next test's) catches as the first
// did.
TEST_F(SignalQuitTest, OnceTheCatcherHasEndedASignalChangesNothingAndTheNextCatcherCatches)
{
    Wiring::assignWindow();
    part<ClickCanvas>(frmCommand::existing(), "clkPlay0")->push();
    ASSERT_TRUE(AppState::InQuestion());
    m_sim->press(0x12ABCD, 2);
    {
        SignalQuit catcher(m_app.get());
        Wiring::connectSignalQuit(&catcher);
    }
    raiseEachAfterTheCatcher();
    EXPECT_EQ(m_quits, 0);
    EXPECT_TRUE(AppState::InQuestion());
    EXPECT_TRUE(m_presenter->shown().isEmpty());
    EXPECT_EQ(LogFileUtils::RecentActions(QStringLiteral("\n")).count(QStringLiteral("signal"), Qt::CaseInsensitive), 0);

    int caught = 0;
    {
        SignalQuit catcher(m_app.get());
        Wiring::connectSignalQuit(&catcher);
        QObject::connect(&catcher, &SignalQuit::caught, [&caught](int n) { caught = n; });
        ASSERT_EQ(::raise(SIGINT), 0);
        for (int i = 0; i < 50 && !caught; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(caught, SIGINT);
    EXPECT_EQ(m_quits, 1);
    EXPECT_FALSE(AppState::InQuestion());
    const Lecture stored(Voting::CurrentSession(false)->lectureID());
    ASSERT_EQ(stored.pollCount(), 1);
    EXPECT_EQ(stored.poll(0)->uniqueVoteCount(), 1);
}

TEST_F(SignalQuitTest, ASaveThatFailsOnTheSignalsRoadIsToldWithoutAWindowAndTheProgramEnds)
{
    m_app = std::make_unique<App>();
    int quits = 0;
    m_app->setQuitter([&quits] { ++quits; });
    Wiring::assignWindow();
    part<ClickCanvas>(frmCommand::existing(), "clkPlay0")->push();
    ASSERT_TRUE(AppState::InQuestion());
    m_sim->press(0x12ABCD, 2);
    const QString id = Voting::CurrentSession(false)->lectureID();
    // The course's SessionData folder refuses the stop's save, for root too:
    // a file stands in its place.
    ASSERT_TRUE(QDir(SessionFolder::path()).removeRecursively());
    QFile blocker(SessionFolder::path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // What the road writes to the standard error, caught in a file.
    QTemporaryFile told;
    ASSERT_TRUE(told.open());
    std::fflush(stderr);
    const int standardError = ::dup(2);
    ASSERT_GE(standardError, 0);
    ASSERT_GE(::dup2(told.handle(), 2), 0);
    int caught = 0;
    {
        SignalQuit catcher(m_app.get());
        Wiring::connectSignalQuit(&catcher);
        QObject::connect(&catcher, &SignalQuit::caught, [&caught](int n) { caught = n; });
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        for (int i = 0; i < 50 && !caught; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::fflush(stderr);
    ::dup2(standardError, 2);
    ::close(standardError);

    // No window waited for a press: the road went on to its end.
    EXPECT_EQ(caught, SIGTERM);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(m_presenter->shown().isEmpty());
    const QString kept = QDir(SessionFolder::fallbackPath()).filePath(id + QStringLiteral(".csv"));
    told.seek(0);
    const QString written = QString::fromLocal8Bit(told.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("Tallix: Error saving lecture data\n\nCouldn't open "))) << written.toStdString();
    EXPECT_TRUE(written.contains(QDir::toNativeSeparators(kept))) << written.toStdString();
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("Told without a window (no one to answer): Error saving lecture data")))
        << log.toStdString();
    // The question's votes are kept.
    const std::shared_ptr<Lecture> copy = Lecture::fromKeptCopy(id, kept);
    ASSERT_NE(copy, nullptr);
    ASSERT_GE(copy->pollCount(), 1);
    EXPECT_EQ(copy->poll(copy->pollCount() - 1)->uniqueVoteCount(), 1);

    QFile::remove(SessionFolder::path());
    delete frmAssign::existing();
    delete frmCommand::existing();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A way out already under way when the signal comes: the last question's
// "PollEnd" script shows a message that waits for a press (a box that stays
// up as a real one does). The signal closes it unanswered, the script goes
// on, and the close steps run to their end: "SessionStop" leaves its trace
// and the question's votes are in the file.
struct WayOut
{
    const char *name;
    // Queues the answers to the road's own boxes, before the script's.
    std::function<void(DialogUtils::ScriptedPresenter &)> answers;
    std::function<void(frmCommand *, BaseSim::SimulatedBase &)> take;
};

void PrintTo(const WayOut &road, std::ostream *os)
{
    *os << road.name;
}

class SignalDuringAWayOutTest : public ShellTest, public testing::WithParamInterface<WayOut>
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Seam<ScriptEventRunner>::set(&EventScripts::runner());
    }
    // The last question's "PollEnd" shows a message that waits for a press
    // and then writes pollend.txt; "SessionStop" writes stopped.txt.
    void writeScripts()
    {
        writeFile(QStringLiteral("Scripts.plist"),
                  "<plist><dict>"
                  "<key>PollEnd</key><dict><key>enabled</key><true/><key>Source</key>"
                  "<string>ShowMsg('Question over'); FileWrite('pollend.txt', 'after the box')</string></dict>"
                  "<key>SessionStop</key><dict><key>enabled</key><true/><key>Source</key>"
                  "<string>FileWrite('stopped.txt', 'SessionStop')</string></dict>"
                  "</dict></plist>");
    }
    // The scripts written, the bar shown and its question running with two
    // remotes' votes taken.
    frmCommand *startQuestionWithTwoVotes()
    {
        writeScripts();
        Wiring::assignWindow();
        frmCommand *bar = frmCommand::existing();
        bar->show();
        part<ClickCanvas>(bar, "clkPlay0")->push();
        m_sim->press(0x12ABCD, 2);
        m_sim->press(0x3F0011, 5);
        pump();
        return bar;
    }
    void TearDown() override
    {
        delete frmAssign::existing();
        delete frmCommand::existing();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The engine goes while the course folder is still there.
        EventScripts::shutdown();
        ShellTest::TearDown();
    }

private:
    KeptDispositions m_dispositions;
};

TEST_P(SignalDuringAWayOutTest, TheSignalClosesTheScriptsBoxAndTheCloseStepsGoOn)
{
    const WayOut &road = GetParam();
    frmCommand *bar = startQuestionWithTwoVotes();
    ASSERT_TRUE(AppState::InQuestion());

    SignalQuit catcher(m_app.get());
    Wiring::connectSignalQuit(&catcher);
    int caught = 0;
    int boxesLeftUp = -1;
    QObject::connect(&catcher, &SignalQuit::caught, [&](int n) {
        caught = n;
        // The signal's road has run: no box may still wait for a press.
        boxesLeftUp = m_presenter->boxesUp();
        if (boxesLeftUp > 0)
            m_presenter->closeBoxes(); // so that the test goes on to say so
    });
    road.answers(*m_presenter);
    m_presenter->queueWait([] { ::kill(::getpid(), SIGTERM); });
    road.take(bar, *m_sim);
    EXPECT_EQ(m_quits, 1);
    // The program's close steps (endWindows).
    bar->stopVoteIntake();
    m_app->Event_Close();

    EXPECT_EQ(caught, SIGTERM);
    EXPECT_EQ(boxesLeftUp, 0) << "the script's box still waited for a press after the signal";
    EXPECT_EQ(m_presenter->pendingAnswers(), 0);
    ASSERT_FALSE(m_presenter->shown().isEmpty());
    EXPECT_EQ(m_presenter->shown().constLast().kind, DialogUtils::ScriptedPresenter::Shown::Plain);
    EXPECT_EQ(m_presenter->shown().constLast().alert.message, QStringLiteral("Tallix Message\n\nQuestion over"));
    // The script went on past its box, and the program's close steps ran.
    EXPECT_EQ(readFile(QStringLiteral("Sandbox/pollend.txt")), QByteArray("after the box"));
    EXPECT_EQ(readFile(QStringLiteral("Sandbox/stopped.txt")), QByteArray("SessionStop"));
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_EQ(log.count(QStringLiteral("Quit on signal 15")), 1) << log.toStdString();
    // A base still there was told to stop.
    EXPECT_FALSE(m_sim->pluggedIn() && m_sim->acceptingVotes());
    const auto session = Voting::CurrentSession(false);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->runningPoll());
    const Lecture stored(session->lectureID());
    ASSERT_EQ(stored.pollCount(), 1);
    EXPECT_EQ(stored.poll(0)->uniqueVoteCount(), 2);
}

// Two signals a moment apart while the way out's box is up, as from a logout
// and an impatient kill: the first closes the box and takes the road; the
// second comes while that road runs, or once it is over, during the
// program's last steps. It changes nothing: the box was the script's only
// one, "SessionStop" is raised once, the votes are in the file, and the
// program is not ended by it.
TEST_P(SignalDuringAWayOutTest, ASecondSignalChangesNothingWhereverItComes)
{
    const WayOut &road = GetParam();
    frmCommand *bar = startQuestionWithTwoVotes();
    ASSERT_TRUE(AppState::InQuestion());

    std::vector<int> caught;
    {
        SignalQuit catcher(m_app.get());
        Wiring::connectSignalQuit(&catcher);
        QObject::connect(&catcher, &SignalQuit::caught, [&caught](int n) { caught.push_back(n); });
        // The second one while the first one's road quits the application.
        m_app->setQuitter([this] {
            ++m_quits;
            ::raise(SIGTERM);
        });
        road.answers(*m_presenter);
        m_presenter->queueWait([] { ::raise(SIGTERM); });
        road.take(bar, *m_sim);
        // The program's close steps (endWindows).
        bar->stopVoteIntake();
        m_app->Event_Close();
        EXPECT_EQ(m_presenter->boxesUp(), 0);
    }
    // The second one once the road is over.
    raiseEachAfterTheCatcher();

    EXPECT_EQ(caught, std::vector<int>{SIGTERM});
    EXPECT_EQ(m_quits, 1);
    EXPECT_EQ(m_presenter->pendingAnswers(), 0);
    EXPECT_EQ(m_presenter->shown().constLast().alert.message, QStringLiteral("Tallix Message\n\nQuestion over"));
    EXPECT_EQ(readFile(QStringLiteral("Sandbox/pollend.txt")), QByteArray("after the box"));
    EXPECT_EQ(readFile(QStringLiteral("Sandbox/stopped.txt")), QByteArray("SessionStop"));
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_EQ(log.count(QStringLiteral("Quit on signal 15")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Signal 15 while quitting: ignored")), 1) << log.toStdString();
    const Lecture stored(Voting::CurrentSession(false)->lectureID());
    ASSERT_EQ(stored.pollCount(), 1);
    EXPECT_EQ(stored.poll(0)->uniqueVoteCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SignalDuringAWayOutTest,
    testing::Values(
        WayOut{"ExitOnTheRetrieveRemoteIDWindow", [](DialogUtils::ScriptedPresenter &) {},
               [](frmCommand *, BaseSim::SimulatedBase &) {
                   part<QPushButton>(frmAssign::existing(), "btnExit")->click();
               }},
        WayOut{"QuitOnTheLostBaseAlert", [](DialogUtils::ScriptedPresenter &p) { p.queueAnswer(2); },
               [](frmCommand *, BaseSim::SimulatedBase &sim) {
                   sim.unplug();
                   // The step that finds the base gone asks Retry or Quit.
                   FadeWindow::uiTimer()->fire();
               }},
        WayOut{"TheBarsCloseAndOK", [](DialogUtils::ScriptedPresenter &p) { p.queueAnswer(1); },
               [](frmCommand *bar, BaseSim::SimulatedBase &) { bar->close(); }}),
    [](const testing::TestParamInfo<WayOut> &info) { return std::string(info.param.name); });
