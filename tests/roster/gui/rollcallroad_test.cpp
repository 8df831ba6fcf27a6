// Roll call through the program's own wiring: the simulated base's remotes
// press what their students see in the lanes, the command bar's heartbeat
// reads the presses, the dispatcher hands them to the roll-call window, the
// remotes are bound, and the table of remotes is saved and read back.
#include "registerfixture.h"
#include "fakeseams.h"
#include "widgetpart.h"

#include "voting/votedispatcher.h"
#include "commandbar/frmcommand.h"
#include "uikit/clickcanvas.h"
#include "roster/studentroster.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/remotetranslation.h"
#include "session/sessionfolder.h"
#include "settings/frmprefs.h"
#include "shell/frmwarnbasecode.h"
#include "shell/main/wiring.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "uikit/fadetimer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A student in the room with a remote, who watches the lanes for their row.
struct Student
{
    QString id;
    qint32 remote = 0;
    bool watching = true;
};

int letterCode(const QString &letter)
{
    return letter.isEmpty() ? 0 : letter.at(0).unicode() - 64;
}

} // namespace

class RollCallRoadTest : public RegisterTest
{
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        roster("Smith,Anne,S1\nJones,Bob,S2\nAdams,Carl,S3\nLee,Dan,S4\nBrown,Eve,S5\n"
               "Garcia,Fay,S6\nKim,Gus,S7\n");
        Wiring::install();
    }
    void TearDown() override
    {
        closeWindow();
        delete frmCommand::existing();
        FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Wiring::uninstall();
        RegisterTest::TearDown();
    }

    // One scrolling tick of the window and the paint it asks for.
    void scroll(frmRegister *w)
    {
        w->Timer1_Action();
        paintLanes(w);
    }
    // Two heartbeat steps: the bar asks the base for votes, then reads them.
    static void heartbeat()
    {
        FadeWindow::uiTimer()->fire();
        FadeWindow::uiTimer()->fire();
    }
    // What each watching student presses now: the first letter beside their
    // name in lane two, the second in lane three once the first was taken.
    void pressWhatTheySee(frmRegister *w, QList<Student> &room)
    {
        for (Student &st : room) {
            if (!st.watching)
                continue;
            const QString remote = ZizozevChecksum::normalisedRemoteID(st.remote);
            if (!RemoteTranslation::studentForRemote(remote).isEmpty())
                continue;
            const RollCall &call = w->rollCall();
            if (call.needsSecondVote(st.id) && call.preregister.value(remote) == st.id) {
                m_sim->press(st.remote, letterCode(call.secondVoteForStudentID(st.id)));
                continue;
            }
            for (qsizetype i = 1; i < call.listTwo.size(); ++i) {
                if (RollCall::rowField(call.listTwo.at(i), 1) == st.id
                    && call.preregister.value(remote) != st.id)
                    m_sim->press(st.remote, letterCode(RollCall::rowField(call.listTwo.at(i), 3)));
            }
        }
    }
    // Roll call's ticks: the lanes scroll, the students press what they
    // see, the bar reads the presses. Returns how many first letters the
    // lanes showed meanwhile.
    int callTheRoll(frmRegister *w, QList<Student> &room, int ticks)
    {
        int lettersSeen = 0;
        for (int tick = 0; tick < ticks; ++tick) {
            scroll(w);
            for (qsizetype i = 1; i < w->rollCall().listTwo.size(); ++i)
                lettersSeen += RollCall::rowField(w->rollCall().listTwo.at(i), 3).isEmpty() ? 0 : 1;
            pressWhatTheySee(w, room);
            heartbeat();
            m_clock.advance(35'000);
        }
        return lettersSeen;
    }
    // The bar's "Settings and Preferences", closed by `action`: the base is
    // set up anew as the window closes.
    static void visitSettings(frmCommand *bar, frmPrefs::ButtonAction action)
    {
        bar->cmdPrefs_Action();
        frmPrefs *prefs = shownWindow<frmPrefs>();
        ASSERT_NE(prefs, nullptr);
        prefs->HandleButtonAction(action);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void expectBound(const QList<Student> &room)
    {
        for (const Student &st : room) {
            SCOPED_TRACE(st.id.toStdString());
            const QString remote = ZizozevChecksum::normalisedRemoteID(st.remote);
            EXPECT_EQ(RemoteTranslation::studentForRemote(remote), st.watching ? st.id : QString());
        }
    }
};

TEST_F(RollCallRoadTest, StudentsBindTheirRemotesAndTheTableIsKept)
{
    QList<Student> room{{s("S1"), 0x100001}, {s("S2"), 0x100002}, {s("S3"), 0x100003}, {s("S4"), 0x100004},
                        {s("S5"), 0x100005}, {s("S6"), 0x100006, false}, {s("S7"), 0x100007}};
    // The command bar's register button opens roll call.
    frmCommand *bar = Wiring::commandBar();
    part<ClickCanvas>(bar, "clkRegister0")->push();
    frmRegister *w = frmRegister::existing();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isRunning());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(part<ClickCanvas>(bar, "clkRegister0")->value()); // the bar shows roll call on
    EXPECT_TRUE(part<ClickCanvas>(bar, "clkRegister1")->value());
    EXPECT_TRUE(FadeWindow::uiTimer()->isRegistered(frmCommand::existing())); // and pumps
    EXPECT_TRUE(m_sim->acceptingVotes());

    // Someone else's remote pressing at random binds nobody.
    m_sim->press(0x200000, 2);
    EXPECT_GT(callTheRoll(w, room, 2000), 0);
    expectBound(room);
    EXPECT_EQ(RemoteTranslation::studentForRemote(ZizozevChecksum::normalisedRemoteID(0x200000)), QString());
    // Once the rows of the bound students have left, only S6 scrolls past.
    for (int tick = 0; tick < 600; ++tick)
        scroll(w);
    QStringList inLanes;
    for (int tick = 0; tick < 800; ++tick) {
        scroll(w);
        for (const QStringList *lane : {&w->rollCall().listOne, &w->rollCall().listTwo, &w->rollCall().listThree})
            for (const QString &row : *lane)
                if (!row.isEmpty())
                    inLanes << RollCall::rowField(row, 1);
    }
    inLanes.removeDuplicates();
    EXPECT_EQ(inLanes, QStringList{s("S6")});

    // The register button released closes roll call; the base stops, the
    // table is on disk and reads back.
    QTest::mouseClick(part<ClickCanvas>(bar, "clkRegister0"), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmRegister::existing(), nullptr);
    EXPECT_FALSE(AppState::state().Registering);
    EXPECT_FALSE(part<ClickCanvas>(bar, "clkRegister0")->value());
    EXPECT_FALSE(part<ClickCanvas>(bar, "clkRegister1")->value());
    EXPECT_FALSE(m_sim->acceptingVotes());
    EXPECT_TRUE(QFileInfo::exists(SessionFolder::filePath(s("RemoteTranslation.csv"))));
    RemoteTranslation::resetForTests();
    for (const Student &st : room) {
        if (st.watching) {
            EXPECT_EQ(RemoteTranslation::studentForRemote(ZizozevChecksum::normalisedRemoteID(st.remote)), st.id);
        }
    }
}

// The bar's settings window sets the base up anew as it closes, which ends
// the acceptance the Retrieve Remote ID window had: roll call, opened after
// the visit or running through it, still makes the base take the students'
// presses.
TEST_F(RollCallRoadTest, RollCallTakesPressesAfterAndThroughAVisitToTheBarsSettings)
{
    frmCommand *bar = Wiring::commandBar();
    // The Retrieve Remote ID window waits for presses: the base takes votes.
    AppState::state().AssigningRemote = true;
    bar->startRemoteLookup();
    ASSERT_TRUE(m_sim->acceptingVotes());
    const frmPrefs::ButtonAction visits[] = {frmPrefs::Cancel, frmPrefs::SetForSession};
    for (const frmPrefs::ButtonAction action : visits) {
        SCOPED_TRACE(action);
        visitSettings(bar, action);
        heartbeat();
        EXPECT_TRUE(m_sim->acceptingVotes()) << "the look-up's acceptance begins again";
    }

    QList<Student> room{{s("S1"), 0x100001}, {s("S2"), 0x100002}, {s("S3"), 0x100003}, {s("S4"), 0x100004}};
    part<ClickCanvas>(bar, "clkRegister0")->push();
    frmRegister *w = frmRegister::existing();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isRunning());
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_GT(callTheRoll(w, room, 600), 0);
    expectBound(room);

    // A visit while roll call runs: it goes on taking presses.
    room << Student{s("S5"), 0x100005} << Student{s("S6"), 0x100006} << Student{s("S7"), 0x100007};
    visitSettings(bar, frmPrefs::SetForCourse);
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_TRUE(shownMessages().isEmpty());
    callTheRoll(w, room, 2000);
    expectBound(room);
}

// Roll call's end stops the base's acceptance; while the Retrieve Remote ID
// window waits for presses, the idle bar makes the base take them again.
TEST_F(RollCallRoadTest, RollCallsEndGivesTheRemoteLookUpItsPressesBack)
{
    frmCommand *bar = Wiring::commandBar();
    AppState::state().AssigningRemote = true;
    bar->startRemoteLookup();
    heartbeat();
    ASSERT_TRUE(m_sim->acceptingVotes());
    part<ClickCanvas>(bar, "clkRegister0")->push();
    ASSERT_NE(frmRegister::existing(), nullptr);
    ASSERT_TRUE(frmRegister::existing()->isRunning());

    QTest::mouseClick(part<ClickCanvas>(bar, "clkRegister0"), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frmRegister::existing(), nullptr);
    heartbeat();
    EXPECT_TRUE(m_sim->acceptingVotes());
    EXPECT_TRUE(shownMessages().isEmpty());
}

// The base unplugged and plugged back in while roll call runs: "Retry"
// finds it set up anew, which ended its acceptance, and roll call makes it
// take the students' presses again.
TEST_F(RollCallRoadTest, RollCallTakesPressesAgainOnceALostBaseIsBack)
{
    frmCommand *bar = Wiring::commandBar();
    part<ClickCanvas>(bar, "clkRegister0")->push();
    frmRegister *w = frmRegister::existing();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isRunning());
    ASSERT_TRUE(m_sim->acceptingVotes());

    AlertScript alerts;
    alerts.onAlert = [this](int) { m_sim->replug(); };
    alerts.queueAnswer(1); // "Retry"
    m_sim->unplug();
    heartbeat();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_TRUE(alerts.shown().constFirst().alert.message.startsWith(s("Lost connection to base!")));
    TestEnv::finishStep();
    EXPECT_TRUE(m_sim->acceptingVotes());

    QList<Student> room{{s("S1"), 0x100001}, {s("S2"), 0x100002}, {s("S3"), 0x100003}, {s("S4"), 0x100004}};
    EXPECT_GT(callTheRoll(w, room, 600), 0);
    expectBound(room);
    EXPECT_EQ(alerts.shown().size(), 1);
}

TEST_F(RollCallRoadTest, TheWarningsCloseButtonGoesOnWithRollCall)
{
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    // The warning is modal: while it waits, roll call has not started; its
    // Close button, pressed from within its wait, starts it.
    bool runningWhileWarned = true;
    bool warned = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *warning = qobject_cast<frmWarnBasecode *>(window); warning && warning->isVisible()) {
                warned = true;
                runningWhileWarned = frmRegister::existing()->isRunning();
                part<ClickCanvas>(warning, "clkClose")->push();
            }
        }
    });
    frmRegister *w = Wiring::rollCallWindow();
    EXPECT_TRUE(warned);
    EXPECT_FALSE(runningWhileWarned);
    EXPECT_TRUE(w->isRunning());
    EXPECT_TRUE(m_sim->acceptingVotes());
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<frmWarnBasecode *>(window) && window->isVisible());
}

// The program on its way out while roll call's warning waits (a quit's
// "SessionStop" script, waiting on a command, lets the warning's timer or its
// Close button run): roll call does not start, and the base takes no votes.
TEST_F(RollCallRoadTest, TheWarningStartsNoRollCallOnTheWayOut)
{
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    bool warned = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *warning = qobject_cast<frmWarnBasecode *>(window); warning && warning->isVisible()) {
                warned = true;
                frmCommand::existing()->stopVoteIntake();
                part<ClickCanvas>(warning, "clkClose")->push();
            }
        }
    });
    frmRegister *w = Wiring::rollCallWindow();
    EXPECT_TRUE(warned);
    EXPECT_FALSE(w->isRunning());
    EXPECT_FALSE(m_sim->acceptingVotes());
}

// A frequency-code warning still open when the lanes take their first step
// (one held up for a question) speaks of roll call and comes to the front.
TEST_F(RollCallRoadTest, AWarningStillOpenAsRollCallScrollsSpeaksOfRollCall)
{
    auto *warning = new frmWarnBasecode(Voting::CurrentSession(true)->newPoll(s("Q"), QString()));
    warning->open();
    QPointer<frmWarnBasecode> held(warning);
    frmRegister *w = Wiring::rollCallWindow(); // code "AA": no warning of its own
    ASSERT_TRUE(w->isRunning());
    EXPECT_EQ(part<QCheckBox>(warning, "chkWarn")->text(), s("Warn again on next question"));
    scroll(w);
    ASSERT_TRUE(held);
    EXPECT_EQ(part<QCheckBox>(warning, "chkWarn")->text(), s("Warn again on next roll call"));
    EXPECT_TRUE(warning->isVisible());
    delete warning;
}

TEST_F(RollCallRoadTest, PressesBeforeRollCallStartsAreNotItsOwn)
{
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    // The warning closed by its close box: roll call does not start.
    QTimer::singleShot(0, [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *warning = qobject_cast<frmWarnBasecode *>(window); warning && warning->isVisible())
                warning->close();
        }
    });
    frmRegister *w = Wiring::rollCallWindow();
    ASSERT_FALSE(w->isRunning());
    Voting::ProcessVote(0x100001, 1, false);
    EXPECT_EQ(w->rollCall().preregister.count(), 0);
    // Roll call started after all: the same press is roll call's.
    w->finishStartingRegistration();
    RollCall call = w->rollCall();
    call.listTwo[1] = s("S1") + QChar(0) + s("Smith Anne") + QChar(0) + s("A");
    w->resumeRollCall(call);
    Voting::ProcessVote(0x100001, 1, false);
    EXPECT_EQ(w->rollCall().preregister.value(ZizozevChecksum::normalisedRemoteID(0x100001)), s("S1"));
}
