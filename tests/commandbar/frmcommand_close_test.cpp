// Closing the bar: it asks first while a base is connected, keeps a running
// question (stopped on the base and saved), closes the windows that hang on
// it and quits the program.
#include "barfixture.h"

#include "basestation/baselink.h"
#include "basestation/zizozevextensions.h"
#include "commandbar/frmcommand.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "shell/frmassign.h"
#include "shell/frmwarnbasecode.h"
#include "support/gui/uideclares.h"
#include "support/preferences.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"
#include "voting/votedispatcher.h"
#include "fakeseams.h"
#include "widgetpart.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

class FrmCommandCloseTest : public BarTest
{
};

TEST_F(FrmCommandCloseTest, NoKeepsTheBarAndItsQuestion)
{
    frmCommand *bar = openWithStartWindow();
    bar->show();
    play();
    m_presenter->queueAnswer(2);
    bar->close();
    EXPECT_EQ(m_presenter->messages(), QStringList{QStringLiteral("Do you want to quit Tallix?")});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(frmAssign::existing()->isVisible());
    EXPECT_TRUE(AppState::InQuestion());
    EXPECT_TRUE(m_results.calls.filter(QStringLiteral("close")).isEmpty());
    EXPECT_EQ(m_quits, 0);
}

TEST_F(FrmCommandCloseTest, YesSavesTheRunningQuestionClosesTheOtherWindowsAndQuits)
{
    frmCommand *bar = openWithStartWindow();
    bar->show();
    play();
    m_sim->press(0x12ABCD, 2);
    m_sim->press(0x3F0011, 4);
    AppState::state().Registering = true;
    m_results.calls.clear();

    m_presenter->queueAnswer(1);
    bar->close();
    EXPECT_EQ(m_results.calls, (QStringList{QStringLiteral("closeGrid"), QStringLiteral("closeChart")}));
    EXPECT_EQ(m_rollCall.calls, QStringList{QStringLiteral("close")});
    EXPECT_FALSE(frmAssign::existing()->isVisible());
    EXPECT_EQ(m_quits, 1);
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_FALSE(FadeWindow::uiTimer()->isRegistered(bar));
    // The votes still on the base were drained into the poll, and the file
    // holds them.
    const auto session = Voting::CurrentSession(false);
    EXPECT_FALSE(session->runningPoll());
    const Lecture stored(session->lectureID());
    ASSERT_EQ(stored.pollCount(), 1);
    EXPECT_EQ(stored.poll(0)->uniqueVoteCount(), 2);
}

TEST_F(FrmCommandCloseTest, WithoutABaseNothingIsAsked)
{
    m_sim->unplug();
    frmCommand *bar = openBar();
    bar->show();
    bar->close();
    EXPECT_TRUE(m_presenter->messages().isEmpty());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(m_quits, 1);
    EXPECT_TRUE(m_rollCall.calls.isEmpty());
}

// The last question's "PollEnd" is raised before the program's
// "SessionStop", whatever the way out; the program's close steps end the
// bar's vote intake (stopVoteIntake), then raise "SessionStop"
// (App::Event_Close). A "PollEnd" script that presses A then starts nothing.
TEST_F(FrmCommandCloseTest, YesTellsTheLastQuestionsEndBeforeTheSessionsStop)
{
    frmCommand *bar = openWithStartWindow();
    bar->show();
    m_scripts.setHandler([this](const QString &name, const QStringList &, qint32) {
        m_events << name;
        if (name == QLatin1String("PollEnd"))
            Voting::ProcessInstructorVote(1);
        return name == QLatin1String("PollEnd");
    });
    play();
    ASSERT_EQ(takeEvents(), QStringList{QStringLiteral("PollStart")});

    m_presenter->queueAnswer(1);
    bar->close();
    EXPECT_EQ(m_quits, 1);
    bar->stopVoteIntake();
    m_app->Event_Close();
    EXPECT_EQ(takeEvents(), (QStringList{QStringLiteral("PollEnd"), QStringLiteral("SessionStop")}));
    EXPECT_EQ(Voting::CurrentSession(false)->pollCount(), 1);
    EXPECT_FALSE(AppState::InQuestion());
    EXPECT_FALSE(m_sim->acceptingVotes());
}

TEST_F(FrmCommandCloseTest, QuitOnTheLostBaseAlertTellsTheLastQuestionsEndBeforeTheSessionsStop)
{
    frmCommand *bar = openWithStartWindow();
    play();
    m_sim->press(0x12ABCD, 2);
    pump();
    ASSERT_EQ(takeEvents(), QStringList{QStringLiteral("PollStart")});
    m_sim->unplug();
    m_presenter->queueAnswer(2); // "Quit"
    // The step that finds the base gone; the event loop then ends, and
    // nothing posted from now on runs before the close steps.
    FadeWindow::uiTimer()->fire();
    EXPECT_EQ(m_quits, 1);
    EXPECT_FALSE(currentPoll()->running());
    bar->stopVoteIntake();
    m_app->Event_Close();
    QStringList told = m_events;
    told.removeAll(QStringLiteral("SessionProgress"));
    told.removeAll(QStringLiteral("PollProgress"));
    EXPECT_EQ(told, (QStringList{QStringLiteral("PollEnd"), QStringLiteral("SessionStop")}));
    // Told once, however many of its posts run later.
    EXPECT_EQ(takeEvents().count(QStringLiteral("PollEnd")), 1);
    const Lecture stored(Voting::CurrentSession(false)->lectureID());
    ASSERT_EQ(stored.pollCount(), 1);
    EXPECT_EQ(stored.poll(0)->uniqueVoteCount(), 1);
}

// A question the frequency-code warning holds back as the program is told
// to end never starts: the way out drops it with its warning, so that the
// warning's own timer (or its Close button), which would still run in a
// wait of the "SessionStop" script, starts nothing after the session's
// stop: no "PollStart", no votes taken, nothing of it in the session, and
// the results chart stays closed.
TEST_F(FrmCommandCloseTest, AQuestionTheWarningHoldsBackNeverStartsOnTheWayOut)
{
    struct Case
    {
        const char *way;
        std::function<void(frmCommand *)> quit;
    };
    const Case cases[] = {
        {"the bar's close",
         [this](frmCommand *bar) {
             m_presenter->queueAnswer(1); // "Do you want to quit Tallix?" Yes
             bar->close();
             EXPECT_EQ(m_quits, 1);
         }},
        {"a signal", [](frmCommand *bar) { bar->stopVoteIntake(); }},
    };
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    Preferences::PrefsSetValue(QStringLiteral("FREQUENCYALERT"), 1); // closes itself after 5 s
    // The "SessionStop" script waits for a command: meanwhile the warning's
    // timer runs out.
    m_scripts.setHandler([this](const QString &name, const QStringList &, qint32) {
        m_events << name;
        if (name == QLatin1String("SessionStop")) {
            if (frmWarnBasecode *warning = shownWindow<frmWarnBasecode>())
                emit part<QTimer>(warning, "tmrClose")->timeout({});
        }
        return false;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        // A program of its own: its bar and its application object.
        delete frmCommand::existing();
        m_bar = nullptr;
        m_quits = 0;
        m_app = std::make_unique<App>();
        m_app->setQuitter([this] { ++m_quits; });
        frmCommand *bar = openBar();
        bar->show();
        play();
        QPointer<frmWarnBasecode> warning = shownWindow<frmWarnBasecode>();
        ASSERT_TRUE(warning);
        const std::shared_ptr<PollData> held = bar->waitingPoll();
        ASSERT_TRUE(held);
        ASSERT_EQ(takeEvents(), QStringList{});
        m_results.calls.clear();

        c.quit(bar);
        // The program's close steps (endWindows).
        bar->stopVoteIntake();
        m_app->Event_Close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(warning) << "the warning outlived the way out";
        // Its Close button, late, starts nothing either.
        bar->warningClosed(held);
        EXPECT_EQ(takeEvents(), QStringList{QStringLiteral("SessionStop")});
        EXPECT_FALSE(held->running());
        EXPECT_FALSE(AppState::InQuestion());
        EXPECT_FALSE(m_sim->acceptingVotes());
        EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
        EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 0);
        // The results chart is not brought back on the way out.
        EXPECT_TRUE(m_results.calls.filter(QStringLiteral("showPoll")).isEmpty())
            << m_results.calls.join(u' ').toStdString();
    }
}

// A question whose start the base has answered, while the bar has not yet
// taken up that answer (the link's thread has run the start; its answer
// waits for the window thread's next look): the base takes votes already.
// The way out (here the signal's road) stops it all the same, so a vote the
// base took in that moment is drained into the question and kept in the
// file like every other vote still on the base.
TEST_F(FrmCommandCloseTest, AVoteTakenWhileTheBarTakesUpTheStartsAnswerIsKeptOnTheWayOut)
{
    BaseStation::Link::inUse().startThread();
    frmCommand *bar = openBar();
    bar->show();
    play();
    ASSERT_TRUE(AppState::InQuestion());
    ASSERT_TRUE(BaseStation::Link::inUse().waitIdle());
    ASSERT_TRUE(m_sim->acceptingVotes());
    // The answer is not taken up yet: no event has run since.
    ASSERT_TRUE(ZizozevExtensions::changingAcceptance());
    m_sim->press(0x12ABCD, 3);

    bar->stopVoteIntake();
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_FALSE(AppState::InQuestion());
    const Lecture stored(Voting::CurrentSession(false)->lectureID());
    ASSERT_EQ(stored.pollCount(), 1);
    EXPECT_EQ(stored.poll(0)->uniqueVoteCount(), 1);
    ASSERT_TRUE(BaseStation::Link::inUse().waitIdle());
}

// Play slides the bar to the clock page in an event loop of its own (on a
// real window system) before the question's poll is made. A way out that
// begins in that slide (a signal) has stopped the intake, and no question
// starts after it: no poll, no acceptance, no "PollStart", nothing in the
// session, and the close steps find the bar idle.
TEST_F(FrmCommandCloseTest, AWayOutThatBeginsAsTheBarSlidesToTheClockStartsNoQuestion)
{
    frmCommand *bar = openWithStartWindow();
    bar->show();
    struct SignalInTheSlide final : UIDeclares::WindowBackend
    {
        void transition(QWidget *, const QRect &) override
        {
            if (stops == 0 && bar->currentMode() == frmCommand::Mode::Running) {
                ++stops;
                bar->stopVoteIntake(); // the signal's road
            }
        }
        frmCommand *bar = nullptr;
        int stops = 0;
    } slide;
    slide.bar = bar;
    Seam<UIDeclares::WindowBackend>::Scoped sliding(&slide);
    play();
    ASSERT_EQ(slide.stops, 1);
    EXPECT_EQ(takeEvents(), QStringList{});
    EXPECT_FALSE(AppState::InQuestion());
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 0);

    // The program's close steps (endWindows).
    bar->stopVoteIntake();
    m_app->Event_Close();
    EXPECT_EQ(takeEvents(), QStringList{QStringLiteral("SessionStop")});
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 0);
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_FALSE(m_sim->acceptingVotes());
}
