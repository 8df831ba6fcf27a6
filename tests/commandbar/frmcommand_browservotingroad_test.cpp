// Browser voting through a class on the program's own road: the welcome
// window's Start, the bar, and the program's browser-voting client, wired as
// the program wires them, against the web-service stand-in switched into the
// faults a real service shows. What reaches the service is read from the
// stand-in's call log, what is kept from the session file.
#include "barfixture.h"
#include "standin.h"
#include "waitfor.h"
#include "widgetpart.h"

#include "commandbar/frmcommand.h"
#include "commandbar/webvotinglink.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/sessionfolder.h"
#include "shell/frmwarnbasecode.h"
#include "shell/frmwelcome.h"
#include "shell/frmassign.h"
#include "shell/main/wiring.h"
#include "shell/signalquit.h"
#include "scripting/eventscripts.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "uikit/clickcanvas.h"
#include "uikit/covalbutton.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"
#include "webvoting/browservoting.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <optional>
#include <unistd.h>

class BrowserVotingRoadTest : public BarTest
{
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        if (!StandIn::nodeAvailable())
            GTEST_SKIP() << "node is not installed";
        ASSERT_TRUE(m_standIn.start()) << m_standIn.error().toStdString();
        m_standIn.writeConfig(dirPath(), QString(),
                              QStringLiteral("<InstDetails UserName=\"YWRhQGV4YW1wbGUuZWR1\" Pwd=\"cHc=\"/>"));
        Preferences::PrefsSetValue(QStringLiteral("EnableWebVoting"), QStringLiteral("TRUE"));
        m_voting = Wiring::browserVoting();
        ASSERT_NE(m_voting, nullptr);
        // The tests wait for what a step brings, never for its delays; no
        // call the stand-in answers meets its time-out, however slowly a
        // loaded machine lets it answer.
        m_voting->setRetryDelay(100);
        m_voting->client().setTimeout(600000);
    }

    // The welcome window's Start: the web session is asked for and the bar
    // shows.
    frmCommand *startClass()
    {
        part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
        return openBar();
    }
    bool settled() const { return m_voting->stepsWaiting() == 0 && m_voting->client().callsInFlight() == 0; }
    // One tick of the bar's browser-vote timer, its fetch ended.
    void tick()
    {
        emit part<QTimer>(m_bar, "tmrExecuteThread")->timeout({});
        EXPECT_TRUE(waitFor([&] { return !m_voting->isThreadRunning(); }));
    }
    bool handled(const QString &call) { return m_standIn.handled(call); }
    // The program's end after the bar's close: its last steps, bounded.
    void endProgram()
    {
        m_presenter->queueAnswer(1); // "Do you want to quit Tallix?" Yes
        m_bar->close();
        EXPECT_EQ(m_quits, 1);
        Wiring::uninstall();
    }
    static frmWarnBasecode *warning() { return shownWindow<frmWarnBasecode>(); }
    // A class whose first question's end the service refuses with HTTP 500
    // (the first `refusedEnds` ends, 0: every one), stopped: the end waits
    // to be asked again, in a gap far longer than the test, so that a quit
    // surely falls into it.
    void stopIntoTheRetryGap(int refusedEnds)
    {
        m_voting->setRetryDelay(3600000);
        startClass();
        ASSERT_TRUE(waitFor([&] { return m_voting->active(); }));
        play();
        ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 1")) && settled(); }));
        m_standIn.vote(QStringLiteral("ann"), QStringLiteral("B"));
        m_standIn.setMode(QStringLiteral("http500"), QStringLiteral("EndPollingMAC"), refusedEnds);
        play();
        ASSERT_TRUE(waitFor([&] { return m_voting->retryPending(); }));
    }

    StandIn m_standIn;
    WebVoting::BrowserVoting *m_voting = nullptr;
};

// The service refuses every question's end (HTTP 500): the end is asked
// again twice and given up, the question's last votes are still fetched and
// kept, its totals posted, and the next question is announced; the marker
// and the action log say what was given up.
TEST_F(BrowserVotingRoadTest, AnEndRefusedEveryTimeHoldsNoLaterQuestionUp)
{
    LogFileUtils::resetForTesting();
    startClass();
    ASSERT_TRUE(waitFor([&] { return m_voting->active(); }));
    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 1")) && settled(); }));
    m_standIn.vote(QStringLiteral("ann"), QStringLiteral("B"));
    tick();
    m_standIn.setMode(QStringLiteral("http500"), QStringLiteral("EndPollingMAC"));
    play();
    m_standIn.vote(QStringLiteral("bob"), QStringLiteral("C"), 1);
    play();
    ASSERT_TRUE(waitFor([&] {
        return handled(QStringLiteral("StartPollingMAC 2")) && handled(QStringLiteral("PostTotalMAC 1")) && settled();
    }));

    EXPECT_EQ(m_standIn.calls(QStringLiteral("EndPollingMAC")), WebVoting::BrowserVoting::kMaxTries);
    const auto session = Voting::CurrentSession(false);
    ASSERT_EQ(session->pollCount(), 2);
    EXPECT_NE(session->poll(0)->participant(QStringLiteral("ann")), nullptr);
    EXPECT_NE(session->poll(0)->participant(QStringLiteral("bob")), nullptr) << "the last fetch's late vote";
    const Lecture stored(session->lectureID());
    ASSERT_GE(stored.pollCount(), 1);
    EXPECT_NE(stored.poll(0)->participant(QStringLiteral("bob")), nullptr);
    QLabel *marker = part<QLabel>(m_bar, "lblWebTrouble");
    EXPECT_TRUE(marker->isVisible());
    EXPECT_TRUE(marker->toolTip().contains(QStringLiteral("Given up, never to reach the service: the end of question 1.")))
        << marker->toolTip().toStdString();
    EXPECT_TRUE(LogFileUtils::RecentActions(QStringLiteral("\n"))
                    .contains(QStringLiteral("Browser voting gave up the end of question 1 after 3 calls")));
}

// A question started before the service has answered the web session's
// start is announced once it has, and its end and totals follow it.
TEST_F(BrowserVotingRoadTest, AQuestionStartedBeforeTheWebSessionOpensIsAnnouncedWhenItOpens)
{
    m_standIn.setMode(QStringLiteral("hold"), QStringLiteral("StartSessionMAC"), 1);
    startClass();
    ASSERT_TRUE(waitFor([&] { return m_standIn.calls(QStringLiteral("StartSessionMAC")) == 1; }));
    play();
    EXPECT_EQ(m_standIn.calls(QStringLiteral("StartPollingMAC")), 0);
    m_standIn.control(QStringLiteral("release"));
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 1")) && settled(); }));
    m_standIn.vote(QStringLiteral("ann"), QStringLiteral("C"));
    tick();
    tick();
    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));
    EXPECT_EQ(m_standIn.handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("EndPollingMAC 1"), QStringLiteral("PostTotalMAC 1")}));
    EXPECT_TRUE(sessionFile().contains("ann"));
}

// The web session stopped from the bar's menu and started again from the
// welcome window while a question runs: the new web session is told of the
// running question, so that its browser students can answer it, before its
// end and totals.
TEST_F(BrowserVotingRoadTest, AWebSessionStartedAgainMidQuestionAnnouncesTheRunningQuestion)
{
    startClass();
    ASSERT_TRUE(waitFor([&] { return m_voting->active(); }));
    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 1")) && settled(); }));
    part<QPushButton>(m_bar, "cmdEndSession")->click();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("EndSessionMAC")) && settled(); }));

    part<COvalButton>(Wiring::welcomeWindow(), "clkStart")->Push();
    ASSERT_TRUE(waitFor([&] { return m_voting->active() && settled(); }));
    ASSERT_TRUE(currentPoll()->running());
    const QJsonArray sessions = m_standIn.state().value(QStringLiteral("sessions")).toArray();
    ASSERT_EQ(sessions.size(), 2);
    const QJsonArray questions = sessions.at(1).toObject().value(QStringLiteral("questions")).toArray();
    ASSERT_EQ(questions.size(), 1) << "the running question was not announced in the new web session";
    EXPECT_EQ(questions.first().toObject().value(QStringLiteral("idx")).toInt(), 1);

    m_standIn.vote(QStringLiteral("ann"), QStringLiteral("E"));
    tick();
    tick();
    EXPECT_NE(currentPoll()->participant(QStringLiteral("ann")), nullptr);
    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));
    EXPECT_EQ(m_standIn.handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("EndSessionMAC"), QStringLiteral("StartSessionMAC"),
                           QStringLiteral("StartPollingMAC 1"), QStringLiteral("EndPollingMAC 1"),
                           QStringLiteral("PostTotalMAC 1")}));
    EXPECT_TRUE(sessionFile().contains("ann"));
}

// The bar's vote timer may still fire once after the stop's save, before
// the bar switches it off: it records nothing into the stopped question and
// fetches nothing, so every vote the bar counts comes with the question's
// last fetch, which saves it.
TEST_F(BrowserVotingRoadTest, ATickAfterTheStopLeavesTheLastVotesToTheQuestionsEnd)
{
    startClass();
    ASSERT_TRUE(waitFor([&] { return m_voting->active(); }));
    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 1")) && settled(); }));
    m_standIn.vote(QStringLiteral("ann"), QStringLiteral("B"));
    tick();
    m_standIn.setMode(QStringLiteral("hold"), QStringLiteral("EndPollingMAC"), 1);
    play();
    ASSERT_TRUE(waitFor([&] { return m_standIn.calls(QStringLiteral("EndPollingMAC")) == 1; }));
    ASSERT_FALSE(currentPoll()->running());
    m_standIn.vote(QStringLiteral("bob"), QStringLiteral("C"));
    const int fetches = m_standIn.calls(QStringLiteral("FetchVotesMAC"));
    tick();
    tick();
    EXPECT_EQ(m_standIn.calls(QStringLiteral("FetchVotesMAC")), fetches);
    m_standIn.control(QStringLiteral("release"));
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));
    ASSERT_NE(currentPoll()->participant(QStringLiteral("bob")), nullptr);
    EXPECT_TRUE(sessionFile().contains("bob")) << "a vote the bar counts is missing from the file";
}

// The bar's close (and "quit?" answered Yes) while a question's end waits
// to be asked again: the end goes once more at once, then its last fetch,
// the totals and the web session's end, all before the program ends.
TEST_F(BrowserVotingRoadTest, AQuitInTheRetryGapSendsWhatIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(stopIntoTheRetryGap(1));
    const QString id = Voting::CurrentSession(false)->lectureID();

    endProgram();
    EXPECT_EQ(m_standIn.calls(QStringLiteral("EndPollingMAC")), 2);
    EXPECT_EQ(m_standIn.handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("EndPollingMAC 1"), QStringLiteral("PostTotalMAC 1"),
                           QStringLiteral("EndSessionMAC")}));
    const QStringList all = m_standIn.handledInOrder();
    EXPECT_EQ(all.indexOf(QStringLiteral("EndPollingMAC 1")) + 1, all.indexOf(QStringLiteral("FetchVotesMAC")));
    // The last fetch's vote is in the file.
    const Lecture stored(id);
    ASSERT_EQ(stored.pollCount(), 1);
    EXPECT_NE(stored.poll(0)->participant(QStringLiteral("ann")), nullptr);
}

// The program's end while the service keeps refusing a question's end:
// the end goes once more and is refused again, the question's last votes,
// its totals and the web session's end still go, and what the service did
// not take is said in the action log and on the standard error.
TEST_F(BrowserVotingRoadTest, AQuitTellsWhatTheServiceDidNotTake)
{
    LogFileUtils::resetForTesting();
    ASSERT_NO_FATAL_FAILURE(stopIntoTheRetryGap(0));

    testing::internal::CaptureStderr();
    endProgram();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_standIn.calls(QStringLiteral("EndPollingMAC")), 2);
    EXPECT_EQ(m_standIn.handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("PostTotalMAC 1"), QStringLiteral("EndSessionMAC")}));
    const QString told = QStringLiteral("Browser voting: not taken by the web service as Tallix ends: the end of "
                                        "question 1 (the service answered HTTP 500 Internal Server Error)");
    EXPECT_TRUE(LogFileUtils::RecentActions(QStringLiteral("\n")).contains(told))
        << LogFileUtils::RecentActions(QStringLiteral("\n")).toStdString();
    EXPECT_NE(stderrText.find("Tallix: " + told.toStdString()), std::string::npos) << stderrText;
}

// The program's end while the service fails the running question's last
// fetch: the votes it would have brought did not reach Tallix, and that is
// what the action log and the standard error say of them, apart from what
// the service did not take (here nothing: the question's end, its totals
// and the web session's end went).
TEST_F(BrowserVotingRoadTest, AQuitTellsThatTheLastVotesDidNotReachTallix)
{
    LogFileUtils::resetForTesting();
    startClass();
    ASSERT_TRUE(waitFor([&] { return m_voting->active(); }));
    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 1")) && settled(); }));
    m_standIn.vote(QStringLiteral("ann"), QStringLiteral("B"));
    m_standIn.setMode(QStringLiteral("http500"), QStringLiteral("FetchVotesMAC"));

    testing::internal::CaptureStderr();
    endProgram();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_standIn.handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("EndPollingMAC 1"), QStringLiteral("PostTotalMAC 1"),
                           QStringLiteral("EndSessionMAC")}));
    const QString told = QStringLiteral("Browser voting: students' votes that did not reach Tallix as it ends, and are "
                                        "not in the session: the last browser votes of question 1 (the service "
                                        "answered HTTP 500 Internal Server Error)");
    EXPECT_TRUE(LogFileUtils::RecentActions(QStringLiteral("\n")).contains(told))
        << LogFileUtils::RecentActions(QStringLiteral("\n")).toStdString();
    EXPECT_NE(stderrText.find("Tallix: " + told.toStdString()), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("not taken by the web service"), std::string::npos) << stderrText;
}

// A question the frequency-code warning holds back is put to the browsers
// when it starts, as to the remotes: nothing of it reaches the service, and
// no browser vote reaches it, while the warning is up, whether the warning
// is then closed by its close box, the question dropped by play, the base
// lost, or the program quit; the Close button starts it and announces it.
TEST_F(BrowserVotingRoadTest, AQuestionTheWarningHoldsBackIsAnnouncedOnlyWhenItStarts)
{
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    writeFile(QStringLiteral("QuestionList.csv"), "First,A\r\nSecond,B\r\n");
    startClass();
    ASSERT_TRUE(waitFor([&] { return m_voting->active(); }));
    const auto nothingOfItSent = [&] {
        EXPECT_EQ(m_standIn.calls(QStringLiteral("StartPollingMAC")), 0);
        EXPECT_EQ(m_standIn.calls(QStringLiteral("FetchVotesMAC")), 0);
        EXPECT_EQ(m_standIn.calls(QStringLiteral("EndPollingMAC")), 0);
    };

    // Dropped: by the warning's close box, and by play.
    for (const bool byCloseBox : {true, false}) {
        SCOPED_TRACE(byCloseBox ? "close box" : "play");
        play();
        QPointer<frmWarnBasecode> held = warning();
        ASSERT_TRUE(held);
        // A browser trying question 1 meanwhile.
        m_standIn.vote(QStringLiteral("ann"), QStringLiteral("A"), 1);
        tick();
        tick();
        EXPECT_EQ(currentPoll()->rawVoteCount(), 0);
        if (byCloseBox)
            held->close();
        else
            play();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 0);
        nothingOfItSent();
    }

    // The base lost while the warning is up: the save the loss makes sends
    // nothing for it either; "Retry" brings the base back, the warning waits.
    play();
    ASSERT_TRUE(warning());
    m_sim->unplug();
    {
        AlertScript alerts;
        alerts.onAlert = [this](int) { m_sim->replug(); };
        alerts.queueAnswer(1);
        pump();
        ASSERT_EQ(alerts.shown().size(), 1);
    }
    tick();
    nothingOfItSent();
    ASSERT_TRUE(warning());

    // The Close button starts it: announced as question 1, once.
    part<ClickCanvas>(warning(), "clkClose")->push();
    ASSERT_TRUE(currentPoll()->running());
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 1")) && settled(); }));
    m_standIn.vote(QStringLiteral("ann"), QStringLiteral("A"));
    tick();
    tick();
    ASSERT_NE(currentPoll()->participant(QStringLiteral("ann")), nullptr);
    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));

    // Quit while the warning holds the second question back: nothing of it
    // reaches the service or the file, and the web session ends.
    play();
    ASSERT_TRUE(warning());
    m_standIn.vote(QStringLiteral("bob"), QStringLiteral("B"), 2);
    tick();
    const QString id = Voting::CurrentSession(false)->lectureID();
    endProgram();
    EXPECT_EQ(m_standIn.handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("EndPollingMAC 1"), QStringLiteral("PostTotalMAC 1"),
                           QStringLiteral("EndSessionMAC")}));
    const QJsonArray questions =
        m_standIn.state().value(QStringLiteral("sessions")).toArray().first().toObject().value(QStringLiteral("questions")).toArray();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().toObject().value(QStringLiteral("announcement")).toObject()
                  .value(QStringLiteral("QuestionName")).toString(),
              QStringLiteral("First"));
    const Lecture stored(id);
    ASSERT_EQ(stored.pollCount(), 1);
    EXPECT_EQ(stored.poll(0)->Name, QStringLiteral("First"));
    EXPECT_EQ(stored.poll(0)->participant(QStringLiteral("bob")), nullptr);
}

// The course folder moved away mid-question: the web session goes on from
// what it read at its start. The question's end, last fetch and totals go,
// the kept copy holds the vote fetched before the stop, the next question is
// announced and fetched, and the marker and the action log say the file is
// gone: the marker names the folder, the log the file where it was (in
// "Resources", where the start found it).
TEST_F(BrowserVotingRoadTest, ACourseFolderMovedAwayMidClassLeavesBrowserVotingOn)
{
    LogFileUtils::resetForTesting();
    ASSERT_TRUE(QDir(dirPath()).mkdir(QStringLiteral("Resources")));
    ASSERT_TRUE(QDir(dirPath()).rename(QStringLiteral("Web_Voting_Config.Xml"),
                                       QStringLiteral("Resources/Web_Voting_Config.Xml")));
    startClass();
    ASSERT_TRUE(waitFor([&] { return m_voting->active(); }));
    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 1")) && settled(); }));
    m_standIn.vote(QStringLiteral("ann"), QStringLiteral("D"));
    tick();
    const QString id = Voting::CurrentSession(false)->lectureID();
    const QString away = dirPath() + QStringLiteral("-away");
    ASSERT_TRUE(QDir().rename(dirPath(), away));
    struct PutBack
    {
        QString from, to;
        ~PutBack() { QDir().rename(from, to); }
    } putBack{away, dirPath()};

    m_presenter->expectMessage(); // the save's "Error saving lecture data", votes kept
    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));
    const std::shared_ptr<Lecture> kept =
        Lecture::fromKeptCopy(id, QDir(SessionFolder::fallbackPath()).filePath(id + QStringLiteral(".csv")));
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->pollCount(), 1);
    EXPECT_NE(kept->poll(0)->participant(QStringLiteral("ann")), nullptr);

    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 2")) && settled(); }));
    const int fetches = m_standIn.calls(QStringLiteral("FetchVotesMAC"));
    tick();
    EXPECT_GT(m_standIn.calls(QStringLiteral("FetchVotesMAC")), fetches);
    QLabel *marker = part<QLabel>(m_bar, "lblWebTrouble");
    EXPECT_TRUE(marker->isVisible());
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(dirPath()));
    EXPECT_TRUE(marker->toolTip().contains(QStringLiteral("the course folder %1 is gone").arg(folder)))
        << marker->toolTip().toStdString();
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("(%1); the web session goes on")
                                 .arg(QDir::toNativeSeparators(folder + QStringLiteral("/Resources/Web_Voting_Config.Xml")))))
        << log.toStdString();
}

// A way out during a question whose "PollEnd" script shows a message that
// the instructor leaves up longer than the program's end's whole bound: the
// time it waits for the instructor is not the service's. The question's
// end, its last votes and totals go while it is up, and once it closes (by
// OK, or at once by a signal) the web session's end goes too, on Exit's
// road as on the bar's close; nothing is told as not taken.
class BoxOnTheWayOutTest : public BrowserVotingRoadTest
{
protected:
    void SetUp() override
    {
        BrowserVotingRoadTest::SetUp();
        Seam<ScriptEventRunner>::set(&EventScripts::runner());
    }
    void TearDown() override
    {
        // The engine goes while the course folder is still there.
        EventScripts::shutdown();
        BrowserVotingRoadTest::TearDown();
    }

    enum class Road { Exit, LostBaseQuit, BarsClose, SignalOnTheBarsClose };
    void holdTheBoxPastTheBound(Road road);
};

void BoxOnTheWayOutTest::holdTheBoxPastTheBound(Road road)
{
    // Long enough for the way out's save and the web session's end on a
    // loaded machine, short enough to wait past.
    constexpr int kBound = 4000;
    writeFile(QStringLiteral("Scripts.plist"),
              "<plist><dict><key>PollEnd</key><dict><key>enabled</key><true/><key>Source</key>"
              "<string>ShowMsg('Question over'); FileWrite('pollend.txt', 'after the box')</string></dict>"
              "</dict></plist>");
    openWithStartWindow();
    startClass();
    ASSERT_TRUE(waitFor([&] { return m_voting->active(); }));
    play();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 1")) && settled(); }));
    m_standIn.vote(QStringLiteral("ann"), QStringLiteral("B"));
    tick();
    // Cast too late for a tick: the question's last fetch brings it.
    m_standIn.vote(QStringLiteral("bob"), QStringLiteral("C"));
    const QString id = Voting::CurrentSession(false)->lectureID();
    // The program's bound: one call's time-out, from the way out's start.
    m_voting->client().setTimeout(kBound);

    std::optional<SignalQuit> catcher;
    int boxesAtTheSignal = -1;
    if (road == Road::SignalOnTheBarsClose) {
        catcher.emplace(m_app.get());
        Wiring::connectSignalQuit(&*catcher);
        QObject::connect(&*catcher, &SignalQuit::caught, [&] { boxesAtTheSignal = m_presenter->boxesUp(); });
    }
    bool sentWhileUp = false;
    if (road == Road::LostBaseQuit)
        m_presenter->queueAnswer(2); // "Lost connection to base!" Quit
    else if (road != Road::Exit)
        m_presenter->queueAnswer(1); // "Do you want to quit Tallix?" OK
    m_presenter->queueWait([&] {
        QDeadlineTimer past(kBound + 500);
        sentWhileUp = waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); });
        ASSERT_TRUE(waitFor([&] { return past.hasExpired(); }));
        if (road == Road::SignalOnTheBarsClose)
            ::kill(::getpid(), SIGTERM);
        else
            m_presenter->closeBoxes(); // OK
    });
    testing::internal::CaptureStderr();
    if (road == Road::Exit || road == Road::LostBaseQuit) {
        if (road == Road::Exit) {
            part<QPushButton>(frmAssign::existing(), "btnExit")->click();
        } else {
            m_sim->unplug();
            // The step that finds the base gone asks Retry or Quit.
            FadeWindow::uiTimer()->fire();
        }
        EXPECT_EQ(m_quits, 1);
        // The program's close steps, once its event loop has ended.
        m_bar->stopVoteIntake();
        Seam<WebVotingLink>::get().endSession();
        m_app->Event_Close();
    } else {
        m_bar->close();
        EXPECT_EQ(m_quits, 1);
    }
    Wiring::uninstall();
    const std::string told = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(sentWhileUp) << "the calls stopped while the box was up";
    if (road == Road::SignalOnTheBarsClose) {
        EXPECT_EQ(boxesAtTheSignal, 0) << "the box still waited for a press after the signal";
    }
    EXPECT_EQ(readFile(QStringLiteral("Sandbox/pollend.txt")), QByteArray("after the box"));
    EXPECT_EQ(m_standIn.handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("EndPollingMAC 1"), QStringLiteral("PostTotalMAC 1"),
                           QStringLiteral("EndSessionMAC")}));
    EXPECT_EQ(told.find("Browser voting"), std::string::npos) << told;
    const Lecture stored(id);
    ASSERT_EQ(stored.pollCount(), 1);
    EXPECT_NE(stored.poll(0)->participant(QStringLiteral("ann")), nullptr);
    EXPECT_NE(stored.poll(0)->participant(QStringLiteral("bob")), nullptr);
}

TEST_F(BoxOnTheWayOutTest, OnExitsRoad)
{
    holdTheBoxPastTheBound(Road::Exit);
}

TEST_F(BoxOnTheWayOutTest, OnTheLostBaseAlertsQuit)
{
    holdTheBoxPastTheBound(Road::LostBaseQuit);
}

TEST_F(BoxOnTheWayOutTest, OnTheBarsClose)
{
    holdTheBoxPastTheBound(Road::BarsClose);
}

TEST_F(BoxOnTheWayOutTest, ClosedBySignalOnTheBarsClose)
{
    holdTheBoxPastTheBound(Road::SignalOnTheBarsClose);
}
