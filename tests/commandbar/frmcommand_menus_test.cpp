// The bar's function and question menus and the windows its internal
// commands open.
#include "barfixture.h"
#include "gatedbase.h"
#include "waitfor.h"
#include "widgetpart.h"

#include "basestation/baselink.h"
#include "basestation/protocol.h"
#include "basestation/zizozevextensions.h"
#include "support/logfileutils.h"
#include "voting/votedispatcher.h"
#include "commandbar/frmcommand.h"
#include "commandbar/webvotinglink.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "session/questions.h"
#include "settings/frmprefs.h"
#include "shell/winonthefly.h"
#include "support/preferences.h"
#include "uikit/clickcanvas.h"
#include "uikit/dictionarycontrols.h"
#include "webvoting/modgeneralfunctions.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Gathers each entry's text in menu order, so tests can compare a menu with a plain list of
// strings and ignore its tags and tick marks.
QStringList texts(const QList<MenuEntry> &entries)
{
    QStringList out;
    for (const MenuEntry &e : entries)
        out << e.text;
    return out;
}

// Returns the first visible settings window among the top-level widgets. A hidden one counts as
// absent, so a nullptr result also means the window was closed.
frmPrefs *openSettingsWindow()
{
    // The if-with-initializer casts and checks visibility in one step; windows of other types cast
    // to nullptr and are skipped.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *prefs = qobject_cast<frmPrefs *>(w); prefs && prefs->isVisible())
            return prefs;
    return nullptr;
}

} // namespace

// A web session opened or not, as the browser-voting client would say.
class FakeWebSession final : public WebVotingLink
{
public:
    // Reports the open field as the web session's state, so a test can flip it between calls and
    // watch the function menu follow.
    bool inWebSession() override { return open; }
    bool open = false;
};

class FrmCommandMenusTest : public BarTest
{
};

TEST_F(FrmCommandMenusTest, TheFunctionMenuOffersBrowserVotingOnlyInAWebSession)
{
    frmCommand *bar = openBar();
    const QStringList fixed{QStringLiteral("Loan/Register Zizozevs"), QStringLiteral("Question On The Fly"),
                            QStringLiteral("Settings and Preferences")};
    // With no web link registered, the menu has three fixed entries followed by Anonymous Polling,
    // four in all.
    EXPECT_EQ(texts(bar->funcMenuEntries()), fixed + QStringList(QStringLiteral("Anonymous Polling")));

    FakeWebSession web;
    Seam<WebVotingLink>::Scoped registered(&web);
    // Registered but with its session closed, the link adds nothing: the count stays at four.
    EXPECT_EQ(bar->funcMenuEntries().size(), 4);

    web.open = true;
    const QList<MenuEntry> entries = bar->funcMenuEntries();
    // An open session puts its two entries between Settings and Anonymous Polling, giving six.
    const QStringList all = fixed + QStringList{QStringLiteral("Student Login Status"),
                                                QStringLiteral("Stop Nimbra Session"),
                                                QStringLiteral("Anonymous Polling")};
    EXPECT_EQ(texts(entries), all);
    // Tags are collected in the same order as the texts, because cmmFuncAction is driven by the
    // tag and not by the visible text.
    QStringList tags;
    for (const MenuEntry &e : entries)
        tags << e.tag;
    EXPECT_EQ(tags, (QStringList{QStringLiteral("Register"), QStringLiteral("On The Fly"), QStringLiteral("Settings"),
                                 QStringLiteral("Log"), QStringLiteral("StopSession"), QStringLiteral("Anonymous")}));
}

TEST_F(FrmCommandMenusTest, AnonymousPollingTogglesWithItsTickAndMarker)
{
    frmCommand *bar = openBar();
    bar->show();
    // The fake menu is set to choose the entry with this text each time it pops up; every shown
    // menu is recorded in m_menus.shown.
    m_menus.pickText(QStringLiteral("Anonymous Polling"));
    part<ClickCanvas>(bar, "clkFuncMenu0")->push();
    EXPECT_TRUE(modGeneralFunctions::state().blnAnonymousPolling);
    EXPECT_TRUE(part<QLabel>(bar, "lblMsg")->isVisible());
    // The first menu is recorded before the toggle, so its Anonymous Polling entry (the last one)
    // is still unticked.
    EXPECT_FALSE(m_menus.shown.at(0).last().checked);

    part<ClickCanvas>(bar, "clkFuncMenu0")->push();
    // The second menu shows the tick set by the first pick, and picking it again turns anonymous
    // polling off and hides lblMsg.
    EXPECT_TRUE(m_menus.shown.at(1).last().checked);
    EXPECT_FALSE(modGeneralFunctions::state().blnAnonymousPolling);
    EXPECT_FALSE(part<QLabel>(bar, "lblMsg")->isVisible());

    // Dismissing the menu changes nothing.
    m_menus.pick = {};
    part<ClickCanvas>(bar, "clkFuncMenu0")->push();
    EXPECT_FALSE(modGeneralFunctions::state().blnAnonymousPolling);
}

TEST_F(FrmCommandMenusTest, TagsAreReadTrimmedInAnyCase)
{
    frmCommand *bar = openBar();
    // Leading and trailing blanks and mixed case still match the Anonymous tag.
    bar->cmmFuncAction(QStringLiteral("  aNoNyMoUs "));
    EXPECT_TRUE(modGeneralFunctions::state().blnAnonymousPolling);
    bar->cmmFuncAction(QStringLiteral("REGISTER"));
    EXPECT_EQ(m_rollCall.calls, QStringList{QStringLiteral("open")});
    // Register opens the roll call once and also leaves clkRegister0 pressed.
    EXPECT_TRUE(part<ClickCanvas>(bar, "clkRegister0")->value());
    // An unknown tag does nothing. With no web session, StopSession and Log open no roll call and
    // leave anonymous polling as it is; the size check below shows this.
    bar->cmmFuncAction(QStringLiteral("nothing like it"));
    bar->cmmFuncAction(QStringLiteral("StopSession"));
    bar->cmmFuncAction(QStringLiteral("Log"));
    EXPECT_EQ(m_rollCall.calls.size(), 1);
    EXPECT_TRUE(modGeneralFunctions::state().blnAnonymousPolling);
}

TEST_F(FrmCommandMenusTest, StudentLoginStatusAsksForItsWindowOnce)
{
    frmCommand *bar = openBar();
    int asked = 0;
    // The signal is counted with a lambda connected in the bar's own context, so the count ends
    // when the bar is gone.
    QObject::connect(bar, &frmCommand::loginStatusRequested, bar, [&asked] { ++asked; });
    bar->cmmFuncAction(QStringLiteral(" log "));
    EXPECT_EQ(asked, 1);
    bar->cmmFuncAction(QStringLiteral("StopSession"));
    // StopSession must not raise the login-status signal; only the Log tag does.
    EXPECT_EQ(asked, 1);
}

TEST_F(FrmCommandMenusTest, OnTheFlyOpensOneWindowAndEmptiesItsAnswerEachTime)
{
    frmCommand *bar = openBar();
    part<QLineEdit>(bar, "txtAnswer")->setText(QStringLiteral("C"));
    bar->cmmFuncAction(QStringLiteral("On The Fly"));
    // QPointer becomes null if the window is deleted, which lets the checks below tell reuse from
    // recreation.
    QPointer<winOnTheFly> fly = qobject_cast<winOnTheFly *>(bar->onTheFlyWindow());
    ASSERT_TRUE(fly);
    EXPECT_TRUE(fly->isVisible());
    // The bar's own answer "C" is not carried over: the window opens with an empty answer.
    EXPECT_EQ(part<QLineEdit>(fly, "txtAnswer")->text(), QString());
    part<QLineEdit>(fly, "txtAnswer")->setText(QStringLiteral("D"));
    bar->cmmFuncAction(QStringLiteral("On The Fly"));
    // A second request reuses the same window and clears the "D" typed into it.
    EXPECT_EQ(bar->onTheFlyWindow(), fly.data());
    EXPECT_EQ(part<QLineEdit>(fly, "txtAnswer")->text(), QString());

    // Closed by its own close box: the bar shows and forgets it.
    fly->close();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->onTheFlyWindow(), nullptr);
    bar->cmmFuncAction(QStringLiteral("On The Fly"));
    EXPECT_NE(bar->onTheFlyWindow(), nullptr);
    // After its own close a new window is made, and its address differs from the old one.
    EXPECT_NE(bar->onTheFlyWindow(), fly.data());
}

TEST_F(FrmCommandMenusTest, SettingsOpenWithTheBarAsOpenerAndBringItBackInTheChosenSize)
{
    frmCommand *bar = openBar();
    bar->show();
    // Cleared first so that only closing the settings window can turn the warning switch on.
    Voting::state().ShouldWarn = false;
    bar->cmmFuncAction(QStringLiteral("Settings"));
    EXPECT_FALSE(bar->isVisible());
    frmPrefs *prefs = openSettingsWindow();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->opener(), bar);

    Preferences::PrefsSetValue(QStringLiteral("CommandBarSize"), QStringLiteral("Large"));
    // Changing Frequency2 here is what turns ShouldWarn back on below; the second round changes no
    // code and leaves it off.
    Preferences::PrefsSetValue(QStringLiteral("Frequency2"), QStringLiteral("E"));
    prefs->HandleButtonAction(frmPrefs::SetForSession);
    // Runs the pending deleteLater calls, so the settings window is really gone before the checks.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bar->isVisible());
    // The Large size chosen for the session gives a bar of 253 by 43, shown on page 1.
    EXPECT_EQ(bar->size(), QSize(253, 43));
    EXPECT_EQ(bar->visiblePage(), 1);
    EXPECT_TRUE(Voting::state().ShouldWarn);
    EXPECT_EQ(openSettingsWindow(), nullptr);

    // Unchanged code: the warning's switch stays as it was.
    Voting::state().ShouldWarn = false;
    bar->cmmFuncAction(QStringLiteral("Settings"));
    openSettingsWindow()->HandleButtonAction(frmPrefs::SetForSession);
    EXPECT_FALSE(Voting::state().ShouldWarn);
}

TEST_F(FrmCommandMenusTest, SettingsClosedDuringAQuestionLetTheBaseTakeVotesUntilTheQuestionStops)
{
    frmCommand *bar = openBar();
    bar->show();
    pump();
    // Before any change the base runs on code "AA".
    ASSERT_EQ(m_sim->frequencyCode(), QStringLiteral("AA"));
    play();
    const auto poll = currentPoll();
    ASSERT_TRUE(poll && poll->running());

    bar->cmmFuncAction(QStringLiteral("Settings"));
    frmPrefs *prefs = openSettingsWindow();
    ASSERT_NE(prefs, nullptr);
    // Picks "C" as the first frequency letter; the new code "CA" is checked at the end.
    prefs->findChild<DictionaryRadioButton *>(QStringLiteral("optPref_2"))->click(); // "C"
    prefs->HandleButtonAction(frmPrefs::SetForSession);
    EXPECT_TRUE(bar->isVisible());

    // The question goes on: the base still takes its votes, on the old code.
    m_sim->press(0x12ABCD, 2);
    pump();
    EXPECT_TRUE(m_sim->acceptingVotes());
    // The vote pressed after the settings closed counts in the still-running question.
    EXPECT_EQ(poll->uniqueVoteCount(), 1);
    EXPECT_EQ(m_sim->frequencyCode(), QStringLiteral("AA"));

    // Once it stops, the base is set up with the new code.
    play();
    EXPECT_FALSE(poll->running());
    // The comma expression pumps events before each check, and the macro retries for up to 20000
    // ms until the base reports "CA".
    QTRY_VERIFY_WITH_TIMEOUT((pump(), m_sim->frequencyCode() == QStringLiteral("CA")), 20000);
}

// A new course's settings file has no "Timer": the settings window shows
// "00:30" for it, and a question after "Count down from" is committed runs
// that long, votes and all, instead of ending at its first step.
TEST_F(FrmCommandMenusTest, ACountDownChosenForAFreshCourseRunsTheTimeTheSettingsShowed)
{
    frmCommand *bar = openBar();
    bar->show();
    bar->cmmFuncAction(QStringLiteral("Settings"));
    frmPrefs *prefs = openSettingsWindow();
    ASSERT_NE(prefs, nullptr);
    // A fresh course shows 00:30 in the timer field even though its settings file has no "Timer"
    // value.
    ASSERT_EQ(prefs->findChild<DictionaryEditField *>(QStringLiteral("txtPref_1"))->text(), QStringLiteral("00:30"));
    prefs->findChild<DictionaryRadioButton *>(QStringLiteral("optPref_13"))->click(); // "Count down from"
    prefs->HandleButtonAction(frmPrefs::SetForCourse);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    play();
    const auto poll = currentPoll();
    ASSERT_TRUE(poll && poll->running());
    m_sim->press(0x12ABCD, 2);
    pump();
    // After 1740 ticks the question must still be running; 61 more (1801 in all) must end it. The
    // countdown's end therefore falls between these two steps, and each pumpOnce lets the bar read
    // the clock once.
    m_ticks.advance(29 * 60);
    bar->pumpOnce();
    EXPECT_TRUE(poll->running());
    EXPECT_EQ(bar->currentMode(), frmCommand::Mode::Running);
    m_ticks.advance(61);
    bar->pumpOnce();
    EXPECT_FALSE(poll->running());
    // The vote pressed before the countdown ran out is kept in the question.
    EXPECT_EQ(poll->uniqueVoteCount(), 1);
}

// With the link on its own thread, as the program runs it: the settings
// window closes while the base is still answering the start of the remote
// look-up's acceptance. The reset waits for that answer, then sets the base
// up anew and the look-up's acceptance begins again; no start is reported
// as failed.
TEST_F(FrmCommandMenusTest, SettingsClosedWhileTheBaseAnswersAStartResetItOnceTheAnswerIsIn)
{
    // Runs the link on its own thread, behind a gate that can hold a job while it is under way.
    GatedLinkThread threaded(m_sim->deviceManager());
    Gate &gate = threaded.gate;
    BaseStation::Link &link = threaded.link;
    frmCommand *bar = openBar();
    ASSERT_NE(ZizozevExtensions::ZizozevBase(true), nullptr);
    ASSERT_TRUE(link.waitIdle(30000));
    AppState::state().AssigningRemote = true;

    bar->cmmFuncAction(QStringLiteral("Settings"));
    frmPrefs *prefs = openSettingsWindow();
    ASSERT_NE(prefs, nullptr);
    // Shutting the gate holds the look-up's start on the link's thread, so the settings window can
    // close while that start is still in progress.
    gate.shut();
    bar->startRemoteLookup();
    ASSERT_TRUE(gate.holding()) << "the start is under way on the link's thread";
    // Clears what the base has received so far, so setUpAnew sees only commands sent after the
    // cancel.
    m_sim->clearReceived();
    prefs->HandleButtonAction(frmPrefs::Cancel);
    gate.open();
    const auto setUpAnew = [this] {
        // The base counts as set up anew once it has received a block that begins with CommandLead
        // followed by Status.
        for (const BaseSim::Block &block : m_sim->commands())
            if (block[0] == BaseProtocol::CommandLead && block[1] == BaseProtocol::Status)
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] {
        // All four must hold together: new setup sent, no acceptance change pending, no queued
        // link jobs, and the base taking votes.
        return setUpAnew() && !ZizozevExtensions::changingAcceptance() && link.jobsWaiting() == 0
               && m_sim->acceptingVotes();
    }));
    EXPECT_FALSE(LogFileUtils::RecentActions(QStringLiteral("\n")).contains(QStringLiteral("Couldn't start")));
    // Cleared, and the link drained and reset, so that no thread or state remains after the test.
    AppState::state().AssigningRemote = false;
    ASSERT_TRUE(link.waitIdle(30000));
    link.reset();
}

TEST_F(FrmCommandMenusTest, TheResultsButtonShowsAndHidesTheChart)
{
    frmCommand *bar = openBar();
    // These stand-alone canvases exist only to get the reference icons for each button state.
    const ClickCanvas hide(QStringLiteral("Hide"), nullptr);
    const ClickCanvas display(QStringLiteral("Display"), nullptr);
    const ClickCanvas hideBig(QStringLiteral("HideBig"), nullptr);
    part<ClickCanvas>(bar, "clkGraph0")->push();
    EXPECT_TRUE(AppState::state().ShowingGraph);
    EXPECT_EQ(part<ClickCanvas>(bar, "clkGraph0")->icon(), hide.icon());
    EXPECT_EQ(m_results.calls, QStringList{QStringLiteral("updateChart")});
    part<ClickCanvas>(bar, "clkGraph1")->push();
    EXPECT_FALSE(AppState::state().ShowingGraph);
    // Only the pressed button's icon follows.
    EXPECT_EQ(part<ClickCanvas>(bar, "clkGraph0")->icon(), hide.icon());
    part<ClickCanvas>(bar, "clkGraph0")->push();
    part<ClickCanvas>(bar, "clkGraph0")->push();
    // Two more pushes turn the chart on and then off, so clkGraph0 shows Display.
    EXPECT_EQ(part<ClickCanvas>(bar, "clkGraph0")->icon(), display.icon());
    part<ClickCanvas>(bar, "clkGraph1")->push();
    // The small and large buttons have their own icon sets: the large one shows HideBig when the
    // chart is on.
    EXPECT_EQ(part<ClickCanvas>(bar, "clkGraph1")->icon(), hideBig.icon());
}

TEST_F(FrmCommandMenusTest, TheQuestionMenuListsThePreparedQuestions)
{
    // The third row has an empty title and the answer " d ". Its entry is the bare "Q3", and its
    // answer is trimmed to "d" when picked.
    writeFile(QStringLiteral("QuestionList.csv"), "First,A\r\nSecond,B\r\n, d \r\n");
    Preferences::PrefsSetValue(QStringLiteral("ShowQuestionBox"), true);
    frmCommand *bar = openBar();
    play();
    m_menus.pickText(QStringLiteral("Q3"));
    part<ClickCanvas>(bar, "clkMenu")->push();
    EXPECT_EQ(texts(m_menus.shown.at(0)),
              (QStringList{QStringLiteral("Q1. First"), QStringLiteral("Q2. Second"), QStringLiteral("Q3")}));
    // Indexes start at zero: Q3 is index 2.
    EXPECT_EQ(Questions::state().questionIndex, 2);
    EXPECT_EQ(part<QLineEdit>(bar, "txtQuestion")->text(), QStringLiteral("Q3"));
    EXPECT_EQ(part<QLineEdit>(bar, "txtAnswer")->text(), QStringLiteral("d"));

    m_menus.pickText(QStringLiteral("Q1. First"));
    part<ClickCanvas>(bar, "clkMenu")->push();
    EXPECT_EQ(Questions::state().questionIndex, 0);
    EXPECT_EQ(part<QLineEdit>(bar, "txtQuestion")->text(), QStringLiteral("First"));
    // The next box takes the question after the chosen one.
    part<ClickCanvas>(bar, "clkCancel")->push();
    play();
    EXPECT_EQ(part<QLineEdit>(bar, "txtQuestion")->text(), QStringLiteral("Second"));
}

TEST_F(FrmCommandMenusTest, WithoutAListTheMenuOffersTheBoxsOwnTitle)
{
    frmCommand *bar = openBar();
    const auto session = Voting::CurrentSession(true);
    // Four polls already in the session make the next question number 5 (index 4).
    for (int i = 0; i < 4; ++i)
        session->newPoll(QStringLiteral("Q"), QString());
    struct Case
    {
        const char *title;
        const char *entry;
        const char *after;
    };
    for (const Case &c : {Case{"Question 5", "Q5. Question 5", "Question 5"}, Case{"", "Q5. ", ""}}) {
        SCOPED_TRACE(c.entry);
        part<QLineEdit>(bar, "txtQuestion")->setText(QString::fromLatin1(c.title));
        part<QLineEdit>(bar, "txtAnswer")->setText(QStringLiteral("B"));
        m_menus.shown.clear();
        // The fake menu always picks the first, and only, entry.
        m_menus.pick = [](const QList<MenuEntry> &) { return 0; };
        bar->popupQuestionMenu();
        EXPECT_EQ(texts(m_menus.shown.at(0)), QStringList{QString::fromLatin1(c.entry)});
        EXPECT_EQ(Questions::state().questionIndex, 4);
        // Picking the entry clears the answer but leaves the box's own title as it was; an empty
        // title gives the entry "Q5. ".
        EXPECT_EQ(part<QLineEdit>(bar, "txtAnswer")->text(), QString());
        EXPECT_EQ(part<QLineEdit>(bar, "txtQuestion")->text(), QString::fromLatin1(c.after));
    }
}

TEST_F(FrmCommandMenusTest, MenuEntriesAreReadBackToTheirPlaceAndTitle)
{
    struct Case
    {
        const char *entry;
        qint32 index;
        const char *title;
    };
    // The number after Q gives the index minus one. The title is the trimmed text after ". ", and
    // when no ". " follows the number, the whole entry becomes the title, as "Q3" and "Q1.5 odd"
    // show.
    const Case cases[] = {{"Q12. Capitals", 11, "Capitals"},
                          {"Q3", 2, "Q3"},
                          {"Q2.  padded  ", 1, "padded"},
                          {"Q7. ", 6, ""},
                          {"Q1.5 odd", 0, "Q1.5 odd"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        const Questions::MenuChoice choice = Questions::menuChoice(QString::fromLatin1(c.entry));
        EXPECT_EQ(choice.index, c.index);
        EXPECT_EQ(choice.title, QString::fromLatin1(c.title));
    }
}
