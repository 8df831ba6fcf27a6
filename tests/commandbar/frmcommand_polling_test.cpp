// A question's road on the bar: the play button's state machine, the
// question box, the start (held back by the frequency-code warning when it
// shows) and the stop, with what each step leaves in the session file.
#include "barfixture.h"
#include "widgetpart.h"
#include "gatedbase.h"

#include "basestation/baselink.h"

#include "voting/votedispatcher.h"
#include "basestation/zizozevextensions.h"
#include "commandbar/barwidgets.h"
#include "commandbar/frmcommand.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/modgeneralfunctions.h"
#include "shell/frmwarnbasecode.h"
#include "shell/winonthefly.h"
#include "voting/chartpictures.h"
#include "support/afterstep.h"
#include "support/gui/uideclares.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "webvoting/browservoting.h"
#include "uikit/clickcanvas.h"
#include "uikit/countdownclock.h"
#include "waitfor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The slide of a real window system: the window moves in an event loop of
// its own, which runs the work posted meanwhile (a script event, the
// instructor's press). A slide within a slide does not move.
struct SlideRunningPostedWork : UIDeclares::WindowBackend
{
    void transition(QWidget *, const QRect &) override
    {
        if (sliding)
            return;
        ++slides;
        sliding = true;
        TestEnv::finishStep();
        sliding = false;
    }
    int slides = 0;
    bool sliding = false;
};

// The slide of a real window system, during whose first move the
// instructor clicks.
struct ClickingSlide : UIDeclares::WindowBackend
{
    void transition(QWidget *, const QRect &) override
    {
        if (slides++ == 0 && click)
            click();
    }
    std::function<void()> click;
    int slides = 0;
};

// A click where the busy wheel turns over the play button, sent to the
// bar's window as the window system sends it: to whatever lies there.
void clickOnTheWheel(frmCommand *bar)
{
    auto *wheel = part<BusyWheel>(bar, "ProgressWheel1");
    ASSERT_TRUE(wheel->isVisible()) << "the wheel turns over the button";
    const QPoint at = wheel->mapTo(bar, wheel->rect().center());
    ASSERT_TRUE(part<ClickCanvas>(bar, "clkPlay0")->geometry().contains(
        part<ClickCanvas>(bar, "clkPlay0")->parentWidget()->mapFrom(bar, at)));
    QTest::mouseClick(bar->windowHandle(), Qt::LeftButton, {}, at);
}

qsizetype logged(const QString &line)
{
    return LogFileUtils::RecentActions(QStringLiteral("\n")).count(line);
}

frmWarnBasecode *openWarning()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *warning = qobject_cast<frmWarnBasecode *>(w); warning && warning->isVisible())
            return warning;
    return nullptr;
}

} // namespace

class FrmCommandPollingTest : public BarTest
{
protected:
    void useQuestionBox() { Preferences::PrefsSetValue(QStringLiteral("ShowQuestionBox"), true); }
    void countDown(const char *time)
    {
        Preferences::PrefsSetValue(QStringLiteral("TimerMode"), QStringLiteral("Down"));
        Preferences::PrefsSetValue(QStringLiteral("Timer"), QString::fromLatin1(time));
    }
    // The session as its data file has it.
    std::shared_ptr<Lecture> reread() const
    {
        return std::make_shared<Lecture>(Voting::CurrentSession(false)->lectureID());
    }
    // The instructor's A comes as the bar folds up after a stop, from a
    // "PollEnd" script or from the remote (its press posted before the stop,
    // run in the fold's event loop): the next question it starts is the one
    // the bar shows, and the next press of play stops it.
    void nextQuestionAsTheBarFolds(bool fromScript)
    {
        frmCommand *bar = openWithStartWindow();
        QObject counting;
        int announced = 0;
        QObject::connect(part<QPushButton>(bar, "cmdStartPolling"), &QPushButton::clicked, &counting,
                         [&announced] { ++announced; });
        SlideRunningPostedWork slide;
        Seam<UIDeclares::WindowBackend>::Scoped sliding(&slide);
        int pollEnds = 0;
        m_scripts.setHandler([&](const QString &name, const QStringList &, qint32) {
            m_events << name;
            if (name != QLatin1String("PollEnd") || !fromScript || ++pollEnds > 1)
                return false;
            Voting::ProcessInstructorVote(1);
            return true;
        });
        play();
        ASSERT_EQ(bar->currentMode(), frmCommand::Mode::Running);
        const int questionHeight = bar->height();
        const QImage stopIcon = part<ClickCanvas>(bar, "clkPlay0")->icon();
        if (!fromScript)
            AfterStep::post([] { Voting::ProcessInstructorVote(1); });
        play();
        EXPECT_GT(slide.slides, 0);
        // A press that came in the fold is taken at a heartbeat step after it.
        pump();

        const auto session = Voting::CurrentSession(true);
        ASSERT_EQ(session->pollCount(), 2);
        EXPECT_FALSE(session->poll(0)->running());
        EXPECT_TRUE(session->poll(1)->running());
        EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
        EXPECT_TRUE(modGeneralFunctions::state().blnPollStart);
        EXPECT_EQ(part<QStackedWidget>(bar, "PagePanel1")->currentIndex(), 1);
        EXPECT_EQ(bar->height(), questionHeight);
        EXPECT_EQ(part<ClickCanvas>(bar, "clkPlay0")->icon(), stopIcon);
        EXPECT_TRUE(m_sim->acceptingVotes());
        EXPECT_EQ(takeEvents(), (QStringList{QStringLiteral("PollStart"), QStringLiteral("PollEnd"),
                                             QStringLiteral("PollStart")}));
        EXPECT_EQ(announced, 2) << "each question announced once";

        play();
        EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
        EXPECT_FALSE(session->poll(1)->running());
        EXPECT_EQ(session->pollCount(), 2);
        EXPECT_EQ(bar->height(), 36);
        EXPECT_EQ(takeEvents(), QStringList{QStringLiteral("PollEnd")});
    }
};

TEST_F(FrmCommandPollingTest, AQuestionAPollEndScriptStartsIsTheOneTheBarShows)
{
    nextQuestionAsTheBarFolds(true);
}

TEST_F(FrmCommandPollingTest, AQuestionTheRemoteStartsAsTheBarFoldsIsTheOneTheBarShows)
{
    nextQuestionAsTheBarFolds(false);
}

TEST_F(FrmCommandPollingTest, OnePressWithoutTheBoxRunsTheNextQuestionAndTheNextStopsIt)
{
    writeFile(QStringLiteral("QuestionList.csv"), "Which planet is closest to the Sun?,A\r\n");
    frmCommand *bar = openBar();
    int announced = 0;
    QObject::connect(part<QPushButton>(bar, "cmdStartPolling"), &QPushButton::clicked, [&announced] { ++announced; });

    play();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_TRUE(modGeneralFunctions::state().blnPollStart);
    EXPECT_EQ(part<QStackedWidget>(bar, "PagePanel1")->currentIndex(), 1);
    EXPECT_EQ(bar->height(), 86);
    const auto poll = currentPoll();
    ASSERT_NE(poll, nullptr);
    EXPECT_EQ(poll->Name, QStringLiteral("Which planet is closest to the Sun?"));
    EXPECT_EQ(poll->correctAnswer(), 1);
    EXPECT_TRUE(poll->running());
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(part<QTimer>(bar, "tmrExecuteThread")->isActive());
    // The clock counts up: no more or less time.
    EXPECT_TRUE(part<CountdownClock>(bar, "cvsClock")->countUp());
    EXPECT_TRUE(part<ClickCanvas>(bar, "clkInc")->isHidden());
    EXPECT_TRUE(part<ClickCanvas>(bar, "clkDec")->isHidden());
    EXPECT_TRUE(part<BusyWheel>(bar, "ProgressWheel1")->isHidden());
    EXPECT_EQ(takeEvents(), QStringList{QStringLiteral("PollStart")});
    EXPECT_EQ(m_results.calls, (QStringList{QStringLiteral("showPoll 0"), QStringLiteral("clearGrid")}));
    EXPECT_EQ(Voting::CurrentSession(true)->QuestionIDX, 1);

    m_sim->press(0x12ABCD, 2);
    m_sim->press(0x3F0011, 3);
    pump();
    EXPECT_EQ(poll->uniqueVoteCount(), 2);

    play();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_FALSE(modGeneralFunctions::state().blnPollStart);
    EXPECT_FALSE(poll->running());
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_FALSE(part<QTimer>(bar, "tmrExecuteThread")->isActive());
    EXPECT_EQ(bar->height(), 36);
    EXPECT_EQ(takeEvents(), QStringList{QStringLiteral("PollEnd")});
    EXPECT_EQ(reread()->poll(0)->uniqueVoteCount(), 2);
}

TEST_F(FrmCommandPollingTest, WithTheBoxPlayOpensItAndPlayAgainDropsIt)
{
    useQuestionBox();
    frmCommand *bar = openBar();
    bar->show();
    modGeneralFunctions::state().blnAnonymousPolling = true;
    play();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::QuestionBox);
    EXPECT_EQ(bar->height(), 120);
    EXPECT_EQ(part<QLineEdit>(bar, "txtQuestion")->text(), QStringLiteral("Question 1"));
    EXPECT_TRUE(part<QLineEdit>(bar, "txtQuestion")->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 0);

    play();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_EQ(bar->height(), 36);
    EXPECT_FALSE(modGeneralFunctions::state().blnPollStart);
    EXPECT_FALSE(modGeneralFunctions::state().blnAnonymousPolling);
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 0);
}

TEST_F(FrmCommandPollingTest, OkStartsTheQuestionFromTheBoxsFields)
{
    useQuestionBox();
    frmCommand *bar = openBar();
    struct Case
    {
        const char *answer;
        qint32 code;
    };
    for (const Case &c : {Case{"", 0}, Case{"c", 3}, Case{" E", 5}}) {
        SCOPED_TRACE(c.answer);
        play();
        part<QLineEdit>(bar, "txtQuestion")->setText(QStringLiteral("Capitals"));
        part<QLineEdit>(bar, "txtAnswer")->setText(QString::fromLatin1(c.answer));
        int announced = 0;
        const auto connection =
            QObject::connect(part<QPushButton>(bar, "cmdStartPolling"), &QPushButton::clicked, [&announced] { ++announced; });
        part<ClickCanvas>(bar, "clkOK")->push();
        QObject::disconnect(connection);
        EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
        EXPECT_EQ(currentPoll()->Name, QStringLiteral("Capitals"));
        EXPECT_EQ(currentPoll()->correctAnswer(), c.code);
        EXPECT_TRUE(currentPoll()->running());
        EXPECT_EQ(announced, 1);
        play();
    }
}

TEST_F(FrmCommandPollingTest, CancelDropsTheBoxAndGivesTheGridSettingBack)
{
    useQuestionBox();
    Preferences::PrefsSetValue(QStringLiteral("ShowGridVotes"), QStringLiteral("True"));
    frmCommand *bar = openBar();
    modGeneralFunctions::state().blnAnonymousPolling = true;
    play();
    // The grid hides who voted what; the instructor's setting stays as it is.
    EXPECT_TRUE(modGeneralFunctions::state().blnGridVotesHidden);
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("ShowGridVotes"), QString()), QStringLiteral("True"));
    EXPECT_FALSE(part<QLineEdit>(bar, "txtAnswer")->isEnabled());
    part<ClickCanvas>(bar, "clkCancel")->push();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_EQ(bar->height(), 36);
    EXPECT_TRUE(bar->cancelClicked());
    EXPECT_FALSE(modGeneralFunctions::state().blnPollStart);
    // The anonymous switch stays for the next question; the votes show again.
    EXPECT_TRUE(modGeneralFunctions::state().blnAnonymousPolling);
    EXPECT_FALSE(modGeneralFunctions::state().blnGridVotesHidden);
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("ShowGridVotes"), QString()), QStringLiteral("True"));
    play();
    EXPECT_TRUE(modGeneralFunctions::state().blnGridVotesHidden);
    part<ClickCanvas>(bar, "clkCancel")->push();
    EXPECT_FALSE(modGeneralFunctions::state().blnGridVotesHidden);
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("ShowGridVotes"), QString()), QStringLiteral("True"));
}

TEST_F(FrmCommandPollingTest, TheAnswerFieldTakesOnlyAnswerLetters)
{
    useQuestionBox();
    frmCommand *bar = openBar();
    bar->show();
    play();
    CountingBeep beep;
    QLineEdit *field = part<QLineEdit>(bar, "txtAnswer");
    for (const char key : {'F', '1', ' '}) {
        QTest::keyClicks(field, QString(QLatin1Char(key)));
        EXPECT_EQ(field->text(), QString());
    }
    EXPECT_EQ(beep.beeps, 3);
    QTest::keyClicks(field, QStringLiteral("b"));
    EXPECT_EQ(field->text(), QStringLiteral("b"));
    QTest::keyClicks(field, QStringLiteral("c"));
    EXPECT_EQ(field->text(), QStringLiteral("b")); // one character at most
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString());
    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_EQ(beep.beeps, 3);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
}

TEST_F(FrmCommandPollingTest, AnAnonymousQuestionHasNoAnswerAndHidesWhoVotedWhatWhileItRuns)
{
    Preferences::PrefsSetValue(QStringLiteral("ShowGridVotes"), QStringLiteral("True"));
    frmCommand *bar = openBar();
    bar->cmmFuncAction(QStringLiteral("Anonymous"));
    play();
    const auto poll = currentPoll();
    EXPECT_EQ(poll->correctAnswer(), 0);
    EXPECT_TRUE(poll->AnonymousPolling);
    EXPECT_TRUE(Voting::CurrentSession(true)->arrAnonymousPolling(0));
    EXPECT_FALSE(part<QLineEdit>(bar, "txtAnswer")->isEnabled());
    EXPECT_FALSE(modGeneralFunctions::state().blnAnonymousPolling);
    EXPECT_TRUE(modGeneralFunctions::state().blnGridVotesHidden);
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("ShowGridVotes"), QString()), QStringLiteral("True"));
    play();
    EXPECT_FALSE(modGeneralFunctions::state().blnGridVotesHidden);
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("ShowGridVotes"), QString()), QStringLiteral("True"));
    EXPECT_FALSE(part<QLabel>(bar, "lblMsg")->isVisible());

    play();
    EXPECT_FALSE(currentPoll()->AnonymousPolling);
    EXPECT_FALSE(Voting::CurrentSession(true)->arrAnonymousPolling(1));
    EXPECT_TRUE(Voting::CurrentSession(true)->arrAnonymousPolling(0));
    EXPECT_TRUE(part<QLineEdit>(bar, "txtAnswer")->isEnabled());
}

// Whether a poll is anonymous is its own record, so the session file, the
// browser announcement and the instructor's remote agree on it whatever
// other session was read in between: a session read back keeps its anonymous
// poll anonymous after an open one is read, and an open poll stays open after
// a session with an anonymous poll at the same place is read.
TEST_F(FrmCommandPollingTest, EveryReaderTakesWhetherAPollIsAnonymousFromThePoll)
{
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), ZizozevChecksum::normalisedRemoteID(0x00BEEF));
    openWithStartWindow(); // the base takes presses while the bar is idle
    const QString secretID = QStringLiteral("L2612120901");
    const QString openID = QStringLiteral("L2612120902");
    const QString voter = ZizozevChecksum::normalisedRemoteID(0x12ABCD);
    for (const QString &id : {secretID, openID}) {
        Lecture s{id};
        s.newPoll(QStringLiteral("Q"), QStringLiteral("B"))->AnonymousPolling = id == secretID;
        s.recordVote(2, voter, 1.5, -1);
        ASSERT_TRUE(s.save());
    }
    const auto check = [&](const std::shared_ptr<Lecture> &session, bool anonymous) {
        SCOPED_TRACE(session->lectureID().toStdString());
        Voting::SetCurrentSession(session);
        EXPECT_EQ(session->arrAnonymousPolling(0), anonymous);
        const QByteArray file = session->fileBytes();
        // The correct answer's point, by the settings' defaults, either way.
        EXPECT_EQ(file.contains(",1,X,1,1.500,1,X,1.500,"), anonymous);
        EXPECT_EQ(file.contains(",1,B,1,1.500,1,B,1.500,"), !anonymous);
        const QString announcement = WebVoting::BrowserVoting::announcementPayload(QStringLiteral("WS1"), *session);
        EXPECT_EQ(announcement.contains(QStringLiteral("AnonPoll=\"TRUE\"")), anonymous);
        // The instructor's E steps the correct answer of an open poll only.
        const auto poll = session->poll(0);
        poll->showAnswer = true;
        // The press reaches the dispatcher within a few steps of the pump
        // and is acted on after the step that read it.
        m_sim->press(0x00BEEF, 5);
        for (int i = 0; i < 6 && poll->correctAnswer() == 2; ++i) {
            pump();
            TestEnv::finishStep();
        }
        EXPECT_EQ(poll->correctAnswer(), anonymous ? 0 : 3);
    };
    const auto secret = std::make_shared<Lecture>(secretID);
    const auto open = std::make_shared<Lecture>(openID);
    check(secret, true);
    {
        const Lecture readAgain{secretID};
        ASSERT_TRUE(readAgain.arrAnonymousPolling(0));
    }
    check(open, false);
}

TEST_F(FrmCommandPollingTest, QuestionNumbersPastTheFirstThousandWork)
{
    // The question counter runs on past the first thousand, and whatever it
    // says, whether a question is anonymous goes with its poll.
    Voting::CurrentSession(true)->QuestionIDX = 1500;
    frmCommand *bar = openBar();
    bar->cmmFuncAction(QStringLiteral("Anonymous"));
    play();
    const auto session = Voting::CurrentSession(true);
    EXPECT_TRUE(currentPoll()->AnonymousPolling);
    EXPECT_TRUE(session->arrAnonymousPolling(session->pollIndex()));
    EXPECT_EQ(session->QuestionIDX, 1501);
    play();
    play();
    EXPECT_FALSE(currentPoll()->AnonymousPolling);
    EXPECT_FALSE(session->arrAnonymousPolling(session->pollIndex()));
    EXPECT_TRUE(session->arrAnonymousPolling(0));
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
}

TEST_F(FrmCommandPollingTest, MoreAndLessTimeChangeTheCountDownsLength)
{
    countDown("00:30");
    frmCommand *bar = openBar();
    play();
    EXPECT_TRUE(part<ClickCanvas>(bar, "clkInc")->isVisibleTo(part<QStackedWidget>(bar, "PagePanel1")));
    struct Case
    {
        qint32 from;
        bool more;
        qint32 to;
    };
    for (const Case &c : {Case{30, false, 15}, Case{15, false, 7}, Case{8, false, 5}, Case{5, false, 5},
                          Case{40, false, 20}, Case{50, true, 70}}) {
        part<CountdownClock>(bar, "cvsClock")->setDuration(c.from);
        (c.more ? part<ClickCanvas>(bar, "clkInc") : part<ClickCanvas>(bar, "clkDec"))->push();
        EXPECT_EQ(part<CountdownClock>(bar, "cvsClock")->duration(), c.to) << c.from;
    }
    // A clock that counts up has no length to change.
    part<CountdownClock>(bar, "cvsClock")->start(-1);
    part<CountdownClock>(bar, "cvsClock")->setDuration(30);
    part<ClickCanvas>(bar, "clkDec")->push();
    part<ClickCanvas>(bar, "clkInc")->push();
    EXPECT_EQ(part<CountdownClock>(bar, "cvsClock")->duration(), 30);
}

TEST_F(FrmCommandPollingTest, RollCallRefusesPlayAndOk)
{
    useQuestionBox();
    frmCommand *bar = openBar();
    play();
    AppState::state().Registering = true;
    m_presenter->expectMessage();
    part<ClickCanvas>(bar, "clkOK")->push();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::QuestionBox);
    m_presenter->expectMessage();
    play();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::QuestionBox);
    EXPECT_TRUE(modGeneralFunctions::state().blnPollStart);
    EXPECT_EQ(shownMessages(),
              (QStringList{QStringLiteral("Can't run poll AND do roll call\n\nYou must finish roll call before you "
                                          "start this question"),
                           QStringLiteral("Can't run poll AND do roll call\n\nYou must finish roll call before you "
                                          "start a new question")}));
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 0);
}

TEST_F(FrmCommandPollingTest, NoBaseOpensNothingAndPutsEverythingBack)
{
    Preferences::PrefsSetValue(QStringLiteral("ShowGridVotes"), QStringLiteral("True"));
    frmCommand *bar = openBar();
    bar->cmmFuncAction(QStringLiteral("Anonymous"));
    m_sim->unplug();
    m_presenter->expectMessage();
    play();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Not connected to Tallix\n\nCheck your USB connection to "
                                                          "the base unit")});
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_FALSE(modGeneralFunctions::state().blnPollStart);
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("ShowGridVotes"), QString()), QStringLiteral("True"));
    EXPECT_TRUE(part<BusyWheel>(bar, "ProgressWheel1")->isHidden());
    EXPECT_TRUE(part<BusyWheel>(bar, "ProgressWheel2")->isHidden());
}

TEST_F(FrmCommandPollingTest, ARefusedStartEndsItsPoll)
{
    frmCommand *bar = openBar();
    ASSERT_TRUE(ZizozevExtensions::ZizozevBase(true));
    // The clearing goes through; the enabling is refused.
    m_sim->faults().sendsBeforeRefusal = 1;
    m_sim->faults().refusedSends = 1;
    m_presenter->expectMessage();
    play();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Couldn't start polling!\n\nThere was an error "
                                                          "comunicating with the Tallix base.")});
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    ASSERT_NE(currentPoll(), nullptr);
    EXPECT_FALSE(currentPoll()->running());
    EXPECT_FALSE(AppState::InQuestion());
    EXPECT_EQ(takeEvents(), (QStringList{QStringLiteral("PollStart"), QStringLiteral("PollEnd")}));
    EXPECT_TRUE(part<BusyWheel>(bar, "ProgressWheel1")->isHidden());
}

TEST_F(FrmCommandPollingTest, ARefusedStopKeepsTheQuestionRunning)
{
    frmCommand *bar = openBar();
    play();
    m_sim->faults().refusedSends = 1000;
    m_presenter->expectMessage();
    play();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Couldn't stop polling\n\nThere was an error "
                                                          "comunicating with the Tallix base.")});
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_TRUE(modGeneralFunctions::state().blnPollStart);
    EXPECT_TRUE(currentPoll()->running());
    m_sim->faults().refusedSends = 0;
    play();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_FALSE(currentPoll()->running());
}

TEST_F(FrmCommandPollingTest, TheOnTheFlyAnswerIsTheStoppedPollsAnswerInTheFile)
{
    struct Case
    {
        const char *typed;
        qint32 code;
    };
    frmCommand *bar = openBar();
    // The session model keeps "X" as no correct answer.
    for (const Case &c : {Case{" b ", 2}, Case{"", 0}, Case{"Q", 0}, Case{"x", 0}}) {
        SCOPED_TRACE(c.typed);
        bar->cmmFuncAction(QStringLiteral("On The Fly"));
        auto *fly = qobject_cast<winOnTheFly *>(bar->onTheFlyWindow());
        ASSERT_NE(fly, nullptr);
        part<QLineEdit>(fly, "txtTitle")->setText(QStringLiteral("Typed on the fly"));
        play();
        EXPECT_EQ(currentPoll()->Name, QStringLiteral("Typed on the fly"));
        EXPECT_EQ(currentPoll()->correctAnswer(), 0);
        part<QLineEdit>(fly, "txtAnswer")->setText(QString::fromLatin1(c.typed));
        play();
        EXPECT_EQ(bar->onTheFlyWindow(), nullptr);
        EXPECT_EQ(currentPoll()->correctAnswer(), c.code);
        // The stop's own save has it.
        const auto stored = reread();
        EXPECT_EQ(stored->poll(stored->pollCount() - 1)->correctAnswer(), c.code);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmCommandPollingTest, TheFrequencyWarningHoldsTheStartUntilItsCloseButton)
{
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    Preferences::PrefsSetValue(QStringLiteral("Frequency2"), QStringLiteral("C"));
    frmCommand *bar = openBar();
    play();
    frmWarnBasecode *warning = openWarning();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_EQ(warning->poll(), currentPoll());
    EXPECT_FALSE(currentPoll()->running());
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_EQ(takeEvents(), QStringList{});

    part<QCheckBox>(warning, "chkWarn")->setChecked(false);
    part<ClickCanvas>(warning, "clkClose")->push();
    EXPECT_FALSE(Voting::state().ShouldWarn);
    EXPECT_TRUE(currentPoll()->running());
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_EQ(takeEvents(), QStringList{QStringLiteral("PollStart")});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openWarning(), nullptr);

    // Unticked: the next question starts at once.
    play();
    play();
    EXPECT_EQ(openWarning(), nullptr);
    EXPECT_TRUE(currentPoll()->running());
}

TEST_F(FrmCommandPollingTest, PlayOrTheCloseBoxWhileTheWarningWaitsDropsItsQuestion)
{
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    writeFile(QStringLiteral("QuestionList.csv"), "Which planet is closest to the Sun?,A\r\nAnd the largest?,C\r\n");
    frmCommand *bar = openBar();
    for (const bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox);
        play();
        QPointer<frmWarnBasecode> warning = openWarning();
        ASSERT_TRUE(warning);
        const auto held = currentPoll();
        if (byCloseBox)
            warning->close();
        else
            play();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(warning);
        EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
        EXPECT_EQ(bar->waitingPoll(), nullptr);
        EXPECT_FALSE(held->running());
        EXPECT_FALSE(m_sim->acceptingVotes());
        // A late continuation for that question starts nothing.
        bar->warningClosed(held);
        EXPECT_FALSE(held->running());
        EXPECT_FALSE(m_sim->acceptingVotes());
        EXPECT_TRUE(Voting::state().ShouldWarn);
        // The question never started: no poll of it stays in the session,
        // its row of the question list is still the next, and no script
        // hears of a question ending.
        EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 0);
        EXPECT_EQ(Voting::CurrentSession(true)->QuestionIDX, 0);
        EXPECT_EQ(takeEvents(), QStringList{});
    }

    // The next question is the list's first, and the file holds it alone.
    play();
    QPointer<frmWarnBasecode> warning = openWarning();
    ASSERT_TRUE(warning);
    part<ClickCanvas>(warning, "clkClose")->push();
    ASSERT_TRUE(currentPoll()->running());
    EXPECT_EQ(currentPoll()->Name, QStringLiteral("Which planet is closest to the Sun?"));
    play();
    EXPECT_EQ(takeEvents(), (QStringList{QStringLiteral("PollStart"), QStringLiteral("PollEnd")}));
    const auto stored = reread();
    ASSERT_EQ(stored->pollCount(), 1);
    EXPECT_EQ(stored->poll(0)->Name, QStringLiteral("Which planet is closest to the Sun?"));
    EXPECT_TRUE(stored->poll(0)->StartDate.isValid());
}

// While the warning holds a question back it has not been asked: the
// instructor's E neither shows nor changes its answer, and no save writes it
// into the file (a save meanwhile, as late browser votes or a lost base make
// one, nor the quit). Released, it starts with the answer it was given.
TEST_F(FrmCommandPollingTest, AQuestionTheWarningHoldsBackIsNeitherAnsweredNorSaved)
{
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), ZizozevChecksum::normalisedRemoteID(0x00BEEF));
    writeFile(QStringLiteral("QuestionList.csv"),
              "Which planet is closest to the Sun?,A\r\nAnd the largest?,C\r\nAnd the coldest?,C\r\n");
    frmCommand *bar = openBar();
    const auto instructorE = [] {
        Voting::ProcessVote(0x00BEEF, 5, false);
        TestEnv::finishStep();
    };
    // The first question, asked and stopped, is in the file.
    play();
    part<ClickCanvas>(openWarning(), "clkClose")->push();
    play();
    qint32 asked = 1;
    ASSERT_EQ(reread()->pollCount(), asked);

    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "released" : "quit");
        Voting::state().ShouldWarn = true;
        play();
        QPointer<frmWarnBasecode> warning = openWarning();
        ASSERT_TRUE(warning);
        const auto held = bar->waitingPoll();
        ASSERT_TRUE(held);
        ASSERT_EQ(held->correctAnswer(), 3);
        for (int press = 0; press < 3; ++press)
            instructorE();
        EXPECT_FALSE(held->showAnswer);
        EXPECT_EQ(held->correctAnswer(), 3);
        ASSERT_TRUE(Voting::CurrentSession(true)->save());
        EXPECT_EQ(reread()->pollCount(), asked) << "the file holds the questions asked";

        if (released) {
            part<ClickCanvas>(warning, "clkClose")->push();
            ASSERT_TRUE(held->running());
            EXPECT_FALSE(held->showAnswer);
            play();
            const auto stored = reread();
            ASSERT_EQ(stored->pollCount(), 2);
            EXPECT_EQ(stored->poll(1)->Name, QStringLiteral("And the largest?"));
            EXPECT_EQ(stored->poll(1)->correctAnswer(), 3);
            EXPECT_TRUE(stored->poll(1)->StartDate.isValid());
            ++asked;
        } else {
            m_presenter->queueAnswer(1); // "Do you want to quit Tallix?"
            bar->close();
            EXPECT_EQ(m_quits, 1);
            EXPECT_EQ(reread()->pollCount(), asked) << "the questions asked, not the held one";
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmCommandPollingTest, NoWarningWhenItIsSwitchedOffOrTheCodeIsAA)
{
    frmCommand *bar = openBar();
    play();
    EXPECT_EQ(openWarning(), nullptr);
    play();
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("D"));
    Preferences::PrefsSetValue(QStringLiteral("FREQUENCYALERT"), -1);
    play();
    EXPECT_EQ(openWarning(), nullptr);
    EXPECT_TRUE(currentPoll()->running());
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
}

TEST_F(FrmCommandPollingTest, TitlesWithCommasAndQuotesComeBackFromTheFile)
{
    useQuestionBox();
    frmCommand *bar = openBar();
    play();
    part<QLineEdit>(bar, "txtQuestion")->setText(QStringLiteral("Paris, \"London\" or Rome?"));
    part<ClickCanvas>(bar, "clkOK")->push();
    m_sim->press(0x12ABCD, 1);
    pump();
    play();
    const auto stored = reread();
    ASSERT_EQ(stored->pollCount(), 1);
    EXPECT_FALSE(stored->poll(0)->Name.isEmpty());
    EXPECT_TRUE(stored->poll(0)->Name.contains(QStringLiteral("Paris")));
    EXPECT_TRUE(stored->poll(0)->Name.contains(QStringLiteral("Rome?")));
    EXPECT_EQ(stored->poll(0)->uniqueVoteCount(), 1);
}

TEST_F(FrmCommandPollingTest, TheVoteCountFitsItsCanvasRightAligned)
{
    QFont font(QStringLiteral("Sans"));
    const QSize canvas(37, 40);
    const frmCommand::CountFace small = frmCommand::countFace(QStringLiteral("7"), font, canvas);
    EXPECT_EQ(small.pixelSize, 36);
    font.setPixelSize(36);
    EXPECT_EQ(small.x, 35 - QFontMetrics(font).horizontalAdvance(QStringLiteral("7")));

    const frmCommand::CountFace wide = frmCommand::countFace(QStringLiteral("1234"), QFont(QStringLiteral("Sans")),
                                                             canvas);
    EXPECT_LT(wide.pixelSize, 36);
    QFont fitted(QStringLiteral("Sans"));
    fitted.setPixelSize(wide.pixelSize);
    EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(QStringLiteral("1234")), 35);
    fitted.setPixelSize(wide.pixelSize + 1);
    EXPECT_GT(QFontMetrics(fitted).horizontalAdvance(QStringLiteral("1234")), 35);
    fitted.setPixelSize(wide.pixelSize);
    EXPECT_EQ(wide.x + QFontMetrics(fitted).horizontalAdvance(QStringLiteral("1234")), 35);
}

TEST_F(FrmCommandPollingTest, TheInstructorsRemoteWorksTheBarsButtons)
{
    countDown("01:00");
    useQuestionBox();
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), ZizozevChecksum::normalisedRemoteID(0x00BEEF));
    frmCommand *bar = openWithStartWindow();
    const auto remote = [this](int answer) {
        m_sim->press(0x00BEEF, answer);
        pump();
    };
    remote(1); // A: play opens the box
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::QuestionBox);
    remote(1); // A again: the box's OK
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_TRUE(AppState::InQuestion());
    remote(5); // E: twenty seconds more
    EXPECT_EQ(part<CountdownClock>(bar, "cvsClock")->duration(), 80);
    remote(2); // B: the results chart
    EXPECT_TRUE(AppState::state().ShowingGraph);
    EXPECT_TRUE(m_results.calls.contains(QStringLiteral("updateChart")));
    m_sim->press(0x12ABCD, 3);
    remote(1); // A: stop
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_FALSE(AppState::InQuestion());
    EXPECT_EQ(reread()->poll(0)->uniqueVoteCount(), 1);
}

// The base goes mid-question and comes back: the question was stopped and
// saved by the lost base, so the bar shows it stopped, ready for the next.
TEST_F(FrmCommandPollingTest, AfterALostBaseIsBackTheBarShowsTheQuestionStopped)
{
    frmCommand *bar = openBar();
    play();
    ASSERT_TRUE(currentPoll()->running());
    m_sim->press(0x12ABCD, 2);
    pump();
    m_sim->unplug();
    // "Retry" once the base is plugged in again.
    AlertScript alerts;
    alerts.onAlert = [this](int) { m_sim->replug(); };
    alerts.queueAnswer(1);
    pump();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_TRUE(alerts.shown().first().alert.message.startsWith(QStringLiteral("Lost connection to base!")));
    EXPECT_FALSE(currentPoll()->running());
    EXPECT_EQ(reread()->poll(0)->uniqueVoteCount(), 1) << "saved with its vote";

    pump();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_EQ(bar->height(), 36);
    EXPECT_FALSE(modGeneralFunctions::state().blnPollStart);
    EXPECT_TRUE(part<BusyWheel>(bar, "ProgressWheel1")->isHidden());
    EXPECT_EQ(takeEvents(), (QStringList{QStringLiteral("PollStart"), QStringLiteral("PollEnd")}));

    // The next press of play starts the next question at once.
    play();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 2);
    EXPECT_TRUE(currentPoll()->running());
    EXPECT_TRUE(m_sim->acceptingVotes());
}

// The base unplugged under a question's stop answers nothing; the lost-base
// alert stops and saves the question, with its chart picture, and says so:
// no "Couldn't stop polling" beside it, and once the base is back the bar
// shows the question stopped.
TEST_F(FrmCommandPollingTest, ABaseUnpluggedUnderTheStopLeavesTheTellingToTheLostBaseAlert)
{
    frmCommand *bar = openBar();
    play();
    m_sim->press(0x12ABCD, 2);
    pump();
    AlertScript alerts;
    alerts.onAlert = [this](int) { m_sim->replug(); };
    alerts.queueAnswer(1);
    m_sim->faults().repliesBeforeUnplug = 0;
    play();
    pump();

    EXPECT_EQ(alerts.shown().size(), 1);
    EXPECT_TRUE(alerts.messages().constFirst().startsWith(QStringLiteral("Lost connection to base!")));
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_FALSE(modGeneralFunctions::state().blnPollStart);
    EXPECT_FALSE(currentPoll()->running());
    EXPECT_EQ(reread()->poll(0)->uniqueVoteCount(), 1);
    Voting::finishChartPictures();
    EXPECT_TRUE(Voting::CurrentSession(false)->hasChart(0));
    EXPECT_EQ(takeEvents(), (QStringList{QStringLiteral("PollStart"), QStringLiteral("PollEnd")}));
}

// Starting from idle first stops the acceptance kept for the Retrieve Remote
// ID window. When the base refuses that, the instructor reads that the
// question could not start, and nothing turns on the idle bar.
TEST_F(FrmCommandPollingTest, AStartNeverShowsAStopsMessageNorLeavesAWheelTurning)
{
    frmCommand *bar = openWithStartWindow();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(m_sim->acceptingVotes()) << "presses are read for the Retrieve Remote ID window";
    m_sim->faults().refusedSends = 1000;
    m_presenter->expectMessage();
    play();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Couldn't start polling!\n\nThere was an error "
                                                          "comunicating with the Tallix base.")});
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_FALSE(modGeneralFunctions::state().blnPollStart);
    EXPECT_TRUE(part<BusyWheel>(bar, "ProgressWheel1")->isHidden());
    EXPECT_TRUE(part<BusyWheel>(bar, "ProgressWheel2")->isHidden());
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 0);

    // A refused stop of a running question leaves no wheel turning either.
    m_sim->faults().refusedSends = 0;
    play();
    ASSERT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    m_sim->faults().refusedSends = 1000;
    m_presenter->expectMessage();
    play();
    EXPECT_EQ(shownMessages().last(), QStringLiteral("Couldn't stop polling\n\nThere was an error "
                                                     "comunicating with the Tallix base."));
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_TRUE(part<BusyWheel>(bar, "ProgressWheel1")->isHidden());
    EXPECT_TRUE(part<BusyWheel>(bar, "ProgressWheel2")->isHidden());
    m_sim->faults().refusedSends = 0;
}

// With the link on its own thread, as the program runs it: play returns
// while the base is still busy with the start or the stop, the wheel turns
// meanwhile, and the bar goes on once the base has answered.
TEST_F(FrmCommandPollingTest, PlayNeverWaitsForTheBase)
{
    GatedLinkThread threaded(m_sim->deviceManager());
    Gate &gate = threaded.gate;
    BaseStation::Link &link = threaded.link;
    frmCommand *bar = openBar();
    ASSERT_NE(ZizozevExtensions::ZizozevBase(true), nullptr);
    ASSERT_TRUE(link.waitIdle(30000));

    gate.shut();
    play();
    ASSERT_TRUE(gate.holding()) << "the start is under way on the link's thread";
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_TRUE(currentPoll()->running()) << "the clock runs from the press";
    EXPECT_FALSE(part<BusyWheel>(bar, "ProgressWheel1")->isHidden()) << "the wheel turns while the base answers";
    gate.open();
    ASSERT_TRUE(waitFor([&] { return part<BusyWheel>(bar, "ProgressWheel1")->isHidden(); }));
    EXPECT_TRUE(m_sim->acceptingVotes());

    m_sim->press(0x12ABCD, 2);
    gate.shut();
    play();
    ASSERT_TRUE(gate.holding()) << "the stop is under way on the link's thread";
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_TRUE(currentPoll()->running());
    EXPECT_FALSE(part<BusyWheel>(bar, "ProgressWheel1")->isHidden());
    gate.open();
    ASSERT_TRUE(waitFor([&] { return bar->currentMode() == frmCommand::Mode::Idle; }));
    EXPECT_TRUE(part<BusyWheel>(bar, "ProgressWheel1")->isHidden());
    EXPECT_FALSE(currentPoll()->running());
    EXPECT_EQ(reread()->poll(0)->uniqueVoteCount(), 1) << "the vote read by the stop is saved";
    EXPECT_EQ(takeEvents(), (QStringList{QStringLiteral("PollStart"), QStringLiteral("PollEnd")}));

    // A press while the base is still answering is taken once it has, as
    // when the bar waited: here play comes while the Retrieve Remote ID
    // window's acceptance starts, and the question starts after it.
    AppState::state().AssigningRemote = true;
    gate.shut();
    bar->startRemoteLookup();
    ASSERT_TRUE(gate.holding());
    play();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    gate.open();
    ASSERT_TRUE(waitFor([&] { return bar->currentMode() == frmCommand::Mode::Running && !ZizozevExtensions::changingAcceptance(); }));
    EXPECT_TRUE(currentPoll()->running());
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 2);
    AppState::state().AssigningRemote = false;
    ASSERT_TRUE(link.waitIdle(30000));
    link.reset();
}

// The busy wheel turns over the play button from a press until the base has
// answered, while the button already shows the stop it offers next. Clicks
// on the button there, while the bar unfolds or the base answers the start,
// are the instructor's presses: each kept and taken once the bar and the
// base are done, as the remote's press is, and logged.
TEST_F(FrmCommandPollingTest, ClicksOnPlayWhileTheBarUnfoldsAreEachTakenAfterIt)
{
    GatedLinkThread threaded(m_sim->deviceManager());
    Gate &gate = threaded.gate;
    BaseStation::Link &link = threaded.link;
    frmCommand *bar = openBar();
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    ASSERT_NE(ZizozevExtensions::ZizozevBase(true), nullptr);
    ASSERT_TRUE(link.waitIdle(30000));
    ClickingSlide slide;
    slide.click = [bar] { clickOnTheWheel(bar); };
    Seam<UIDeclares::WindowBackend>::Scoped sliding(&slide);
    const QString taken = QStringLiteral("Play pressed while the bar slid or the base answered: taken now");

    gate.shut();
    play();
    ASSERT_TRUE(gate.holding()) << "the start is under way on the link's thread";
    EXPECT_GT(slide.slides, 0);
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    clickOnTheWheel(bar);
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 1);
    EXPECT_TRUE(currentPoll()->running()) << "nothing is taken before the base has answered";
    EXPECT_EQ(logged(taken), 0);

    // Two clicks: the question stops, and the next starts, no more.
    gate.open();
    const auto session = Voting::CurrentSession(true);
    ASSERT_TRUE(waitFor([&] {
        return session->pollCount() == 2 && bar->currentMode() == frmCommand::Mode::Running
               && !ZizozevExtensions::changingAcceptance() && logged(taken) == 2;
    }));
    for (int i = 0; i < 5; ++i)
        pump();
    EXPECT_EQ(session->pollCount(), 2);
    EXPECT_FALSE(session->poll(0)->running());
    EXPECT_TRUE(session->poll(1)->running());
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_EQ(logged(taken), 2);
    EXPECT_EQ(takeEvents(), (QStringList{QStringLiteral("PollStart"), QStringLiteral("PollEnd"),
                                         QStringLiteral("PollStart")}));
    ASSERT_TRUE(link.waitIdle(30000));
    link.reset();
}

// The anonymous question's mark lies over the play button's end: a click
// there, which the button looks ready for, starts and stops the question.
TEST_F(FrmCommandPollingTest, AClickOnTheAnonymousMarkIsThePlayButtons)
{
    frmCommand *bar = openBar();
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    bar->cmmFuncAction(QStringLiteral("Anonymous"));
    auto *mark = part<QLabel>(bar, "lblMsg");
    ASSERT_TRUE(mark->isVisible());
    ClickCanvas *button = part<ClickCanvas>(bar, "clkPlay0");
    const QRect buttonInBar(button->mapTo(bar, QPoint(0, 0)), button->size());
    const QRect markInBar(mark->mapTo(bar, QPoint(0, 0)), mark->size());
    const QRect both = buttonInBar.intersected(markInBar);
    ASSERT_FALSE(both.isEmpty());
    QTest::mouseClick(bar->windowHandle(), Qt::LeftButton, {}, both.center());
    TestEnv::finishStep();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    ASSERT_NE(currentPoll(), nullptr);
    EXPECT_TRUE(currentPoll()->AnonymousPolling);
    QTest::mouseClick(bar->windowHandle(), Qt::LeftButton, {}, both.center());
    TestEnv::finishStep();
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_FALSE(currentPoll()->running());
}

// A click kept while the bar unfolds was for the question being opened:
// when the base refuses that question's start, the bar stops it and the
// click starts no other.
TEST_F(FrmCommandPollingTest, AClickKeptForAQuestionTheBaseRefusedIsNotTaken)
{
    frmCommand *bar = openBar();
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    ASSERT_TRUE(ZizozevExtensions::ZizozevBase(true));
    ClickingSlide slide;
    slide.click = [this, bar] {
        clickOnTheWheel(bar);
        // From the click on, the base takes nothing: the start is refused.
        m_sim->faults().refusedSends = 1000;
    };
    Seam<UIDeclares::WindowBackend>::Scoped sliding(&slide);
    m_presenter->expectMessage();
    play();
    EXPECT_GT(slide.slides, 0);
    m_sim->faults().refusedSends = 0;
    for (int i = 0; i < 5; ++i)
        pump();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Couldn't start polling!\n\nThere was an error "
                                                          "comunicating with the Tallix base.")});
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 1);
    EXPECT_FALSE(currentPoll()->running());
    EXPECT_EQ(logged(QStringLiteral("Play pressed while the bar slid or the base answered, 1 time(s): not taken, the "
                                    "question could not start")),
              1);
}

// The bar's slide runs an event loop in which heartbeat steps come: a step
// while the next question opens must not take the last question's stopped
// poll for one stopped by a lost base.
TEST_F(FrmCommandPollingTest, AHeartbeatStepDuringTheSlideLeavesTheNextQuestionStarting)
{
    frmCommand *bar = openBar();
    play();
    play();
    ASSERT_EQ(bar->currentMode(), frmCommand::Mode::Idle);
    ASSERT_FALSE(currentPoll()->running());

    struct PumpingSlide : UIDeclares::WindowBackend
    {
        frmCommand *bar = nullptr;
        int steps = 0;
        void transition(QWidget *, const QRect &) override
        {
            ++steps;
            bar->pumpOnce();
        }
    } slide;
    slide.bar = bar;
    Seam<UIDeclares::WindowBackend>::Scoped sliding(&slide);
    play();
    EXPECT_GT(slide.steps, 0);
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    EXPECT_TRUE(modGeneralFunctions::state().blnPollStart);
    EXPECT_EQ(Voting::CurrentSession(true)->pollCount(), 2);
    EXPECT_TRUE(currentPoll()->running());
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_EQ(takeEvents(), (QStringList{QStringLiteral("PollStart"), QStringLiteral("PollEnd"),
                                         QStringLiteral("PollStart")}));
}
