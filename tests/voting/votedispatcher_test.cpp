// The vote dispatcher: the instructor's remote, the Retrieve Remote ID
// display, student votes during a question, and the frequency reminder.
#include "basestation/protocol.h"
#include "voting/rollcallvotes.h"
#include "voting/votedispatcher.h"
#include "basestation/linkfixture.h"

#include "fakeseams.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/modgeneralfunctions.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"

#include <gtest/gtest.h>

using Voting::ProcessVote;

namespace {

// Matches the InstructorRemote setting "#12ABCD74" that SetUp writes. The WhoCountsAsTheInstructor
// rows show that only the six remote digits are compared: "#12ABCD00" and "12abcd74" match as
// well.
constexpr qint32 kInstructor = 0x12ABCD;
// A remote that never matches the instructor setting unless a test names it. In the grid and in a
// poll's participants it appears as "#0F0F0F0F".
constexpr qint32 kStudent = 0x0F0F0F;

} // namespace

// Every dispatcher test starts with kInstructor as the instructor, so its presses go to instructor
// actions and kStudent's go to the poll.
class DispatcherTest : public LinkTest
{
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs first, so the setting written next lands in the test's
        // settings. WhoCountsAsTheInstructor clears it again with TestEnv::resetSettings.
        LinkTest::SetUp();
        Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#12ABCD74"));
    }
    // The poll has an empty correct answer and is started, so ProcessVote treats the session as
    // asking a question. The returned poll lets a test read counts and participants.
    std::shared_ptr<PollData> startQuestion()
    {
        auto poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QString());
        poll->start();
        return poll;
    }
};

TEST_F(DispatcherTest, InstructorButtons)
{
    const struct
    {
        int answer;
        bool question;
        int mode;
        QStringList calls;
    } cases[] = {
        {1, false, -1, {QStringLiteral("pushPlay 1")}},
        {1, false, 0, {QStringLiteral("pushOK")}},
        {1, false, 1, {}},
        {1, true, 1, {QStringLiteral("pushPlay 1")}},
        {2, false, -1, {QStringLiteral("pushGraph 1")}},
        {2, true, 1, {QStringLiteral("pushGraph 1")}},
        {3, false, -1, {QStringLiteral("key 0 124 down"), QStringLiteral("key 0 124 up")}},
        {4, true, 1, {QStringLiteral("key 0 123 down"), QStringLiteral("key 0 123 up")}},
        {5, true, 1, {QStringLiteral("pushInc")}},
        {6, false, -1, {}},
        {0, true, 1, {}},
    };
    // The page stays 1 for all rows; only mode and whether a question runs vary.
    m_ui.page = 1;
    // Each row first drops the current session, so only c.question decides whether a poll exists.
    // Example: answer 1 plays with no question in mode -1, answers OK in mode 0, does nothing in
    // mode 1, and plays again in mode 1 once a question runs.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer << " question " << c.question << " mode " << c.mode);
        Voting::SetCurrentSession(nullptr);
        if (c.question)
            startQuestion();
        m_ui.mode = c.mode;
        m_ui.calls.clear();
        ProcessVote(kInstructor, c.answer, false);
        TestEnv::finishStep();
        EXPECT_EQ(m_ui.calls, c.calls);
        // poll(-1) can be null when no question was started, hence the 0 fallback. With a
        // question, the instructor's press must not show up as a unique vote.
        EXPECT_EQ(Voting::CurrentSession(true)->poll(-1) ? Voting::CurrentSession(true)->poll(-1)->uniqueVoteCount() : 0, 0)
            << "the instructor's presses are no votes";
    }
    // VoteCount counts every ProcessVote call, even a press that led to no action. The 11 rows
    // give 11.
    EXPECT_EQ(Voting::state().VoteCount, int(std::size(cases)));
}

// Answer 3 is used because the instructor's 3 turns into key calls, so any UI call marks the press
// as taken for the instructor's.
TEST_F(DispatcherTest, WhoCountsAsTheInstructor)
{
    const struct
    {
        // A null pointer leaves the preference unset, which differs from the empty-string row.
        const char *setting; // nullptr: no setting
        qint32 remote;
        bool instructor;
    } cases[] = {
        {nullptr, kInstructor, false},
        {nullptr, 0, false},
        {"#00000000", 0, false},
        {"", 0, false},
        {"#12ABCD00", kInstructor, true}, // wrong check digits still match
        {"12abcd74", kInstructor, true},
        {"#12ABCD74", kStudent, false},
    };
    // Rows: no setting never matches, even kInstructor. Remote 0 matches neither "#00000000" nor
    // "". A matching setting still refuses kStudent.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "no setting");
        // Clears the setting SetUp wrote, so the rows with no setting really have none.
        TestEnv::resetSettings();
        if (c.setting)
            Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QString::fromLatin1(c.setting));
        m_ui.calls.clear();
        ProcessVote(c.remote, 3, false);
        TestEnv::finishStep();
        EXPECT_EQ(!m_ui.calls.isEmpty(), c.instructor);
    }
}

// The script handler records each raised event and returns true, meaning the script took the
// press.
TEST_F(DispatcherTest, InstructorScriptTakesThePressUnlessTheScriptSentIt)
{
    struct Raised
    {
        QString name;
        QStringList args;
        qint32 ticks;
    };
    QList<Raised> raised;
    FakeScriptEvents scripts([&raised](const QString &name, const QStringList &args, qint32 ticks) {
        raised.append({name, args, ticks});
        return true;
    });
    // A real press (third argument false) raises "instructorVote" with the remote ID without '#'
    // and the letter C for answer 3. Because the handler returned true, no built-in action runs.
    ProcessVote(kInstructor, 3, false);
    TestEnv::finishStep();
    EXPECT_TRUE(m_ui.calls.isEmpty());
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].name, QStringLiteral("instructorVote"));
    EXPECT_EQ(raised[0].args, (QStringList{QStringLiteral("votingRemote"), QStringLiteral("12ABCD74"),
                                           QStringLiteral("receivedVote"), QStringLiteral("C")}));
    EXPECT_EQ(raised[0].ticks, 0);

    // An injected vote (true) raises no event and goes straight to the built-in key action for 3.
    ProcessVote(kInstructor, 3, true);

    TestEnv::finishStep();
    EXPECT_EQ(raised.size(), 1) << "an injected vote raises no event";
    EXPECT_EQ(m_ui.calls, (QStringList{QStringLiteral("key 0 124 down"), QStringLiteral("key 0 124 up")}));

    // A script that does not run leaves the press to the built-in action.
    scripts.setHandler([](const QString &, const QStringList &, qint32) { return false; });
    m_ui.calls.clear();
    ProcessVote(kInstructor, 4, false);
    TestEnv::finishStep();
    // Two calls: the key down and key up for answer 4.
    EXPECT_EQ(m_ui.calls.size(), 2);
}

// The question is stopped, so E steps the correct answer. Example: the first press only shows the
// answer (stays 0, no save). Presses 2 to 6 set 1 to 5, saving each time. Press 7 wraps to 0, for
// 6 saves.
TEST_F(DispatcherTest, InstructorEStepsTheCorrectAnswerAfterAQuestion)
{
    const auto poll = startQuestion();
    poll->stop();
    const struct
    {
        bool show;
        int correct;
        int saves;
    } steps[] = {{true, 0, 0}, {true, 1, 1}, {true, 2, 2}, {true, 3, 3}, {true, 4, 4}, {true, 5, 5}, {true, 0, 6}};
    int n = 0;
    for (const auto &s : steps) {
        // n is raised before the checks, so at the check below it counts the presses so far: every
        // press updates the chart once.
        SCOPED_TRACE(n++);
        ProcessVote(kInstructor, 5, false);
        TestEnv::finishStep();
        EXPECT_EQ(poll->showAnswer, s.show);
        EXPECT_EQ(poll->correctAnswer(), s.correct);
        EXPECT_EQ(m_session.totals, s.saves) << "each step after the first saves the session";
        EXPECT_EQ(m_session.chartUpdates, n);
    }
}

// The poll is anonymous and was never started. One E clears its correct answer C (3) to 0, saves
// nothing and leaves the chart alone.
TEST_F(DispatcherTest, InstructorEAfterAnAnonymousQuestionOnlyClearsTheAnswer)
{
    const auto poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("C"));
    poll->showAnswer = true;
    poll->AnonymousPolling = true;
    ProcessVote(kInstructor, 5, false);
    TestEnv::finishStep();
    EXPECT_EQ(poll->correctAnswer(), 0);
    EXPECT_EQ(m_session.totals, 0);
    EXPECT_EQ(m_session.chartUpdates, 0);
}

TEST_F(DispatcherTest, InstructorEWithNoQuestionStartedYetIsNotAnonymous)
{
    const auto poll = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("C"));
    // QuestionIDX 0 means no question was started, so the poll's AnonymousPolling flag is not
    // consulted. The first E only shows the answer and keeps 3.
    ASSERT_EQ(Voting::CurrentSession(true)->QuestionIDX, 0);
    ProcessVote(kInstructor, 5, false);
    TestEnv::finishStep();
    EXPECT_TRUE(poll->showAnswer);
    EXPECT_EQ(poll->correctAnswer(), 3);

    // And with no poll at all nothing happens.
    Voting::SetCurrentSession(nullptr);
    ProcessVote(kInstructor, 5, false);
    TestEnv::finishStep();
    // With no session there is no poll, so the count stays at the one update from the first press.
    EXPECT_EQ(m_session.chartUpdates, 1);
}

// After a Resume the current poll is the session's first, and the question
// counter stands after the last: whether the last question asked was
// anonymous decides, as before the quit. E then sets no correct answer on
// any question and saves nothing; an anonymous first poll never gets one
// either, and with no anonymous question E steps as always.
TEST_F(DispatcherTest, InstructorEAfterAResumeHeedsTheLastQuestionsAnonymity)
{
    const struct
    {
        const char *what;
        bool firstAnonymous;
        bool lastAnonymous;
        qint32 firstAfter; // the first poll's correct answer after E E E
        int saves;
    } rows[] = {
        {"the last question anonymous", false, true, 3, 0},
        {"the first question anonymous", true, false, 0, 0},
        {"no question anonymous", false, false, 5, 2},
    };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The two-digit suffix from n gives each row its own session file, so rows cannot read
        // each other's saves.
        const QString id = QStringLiteral("L26121209%1").arg(n++, 2, 10, QLatin1Char('0'));
        {
            // The scope ends before the resume, so the resumed Lecture reads only what save()
            // wrote.
            Lecture before(id);
            for (const bool anonymous : {row.firstAnonymous, row.lastAnonymous}) {
                const auto poll = before.newPoll(QStringLiteral("Q"), anonymous ? QString() : QStringLiteral("C"));
                poll->AnonymousPolling = anonymous;
                poll->start();
                // Each poll gets one student vote of B (2) at 1.5 s while it runs.
                before.recordVote(2, ZizozevChecksum::normalisedRemoteID(kStudent), 1.5, -1);
                poll->stop();
            }
            ASSERT_TRUE(before.save());
        }
        const auto resumed = std::make_shared<Lecture>(id);
        Voting::SetCurrentSession(resumed);
        // A resumed session starts on poll 0, with the question counter after both asked
        // questions. arrAnonymousPolling(1) is read back from the file.
        ASSERT_EQ(resumed->pollIndex(), 0);
        ASSERT_EQ(resumed->QuestionIDX, 2);
        ASSERT_EQ(resumed->arrAnonymousPolling(1), row.lastAnonymous);
        // Kept so the rows that expect no save can check that the file is byte-for-byte unchanged.
        const QByteArray file = resumed->fileBytes();
        // Reset so only saves caused by E are counted, not those of setting up the file.
        m_session.totals = 0;
        for (int press = 0; press < 3; ++press) {
            ProcessVote(kInstructor, 5, false);
            TestEnv::finishStep();
        }
        // In the row with no anonymous question, E steps 3 as before. The first press only shows
        // the answer; then 3 goes to 4 and 4 goes to 5, which is two saves.
        EXPECT_EQ(resumed->poll(0)->correctAnswer(), row.firstAfter);
        // The last poll is never stepped, because E acts on the current poll 0. An anonymous last
        // poll was created with an empty answer, hence 0.
        EXPECT_EQ(resumed->poll(1)->correctAnswer(), row.lastAnonymous ? 0 : 3);
        EXPECT_EQ(m_session.totals, row.saves);
        if (row.saves == 0) {
            EXPECT_EQ(Lecture(id).fileBytes(), file) << "the file as it was";
        }
    }
}

// A question the frequency-code warning holds back has not been asked: E
// neither reveals its answer nor steps or saves it.
TEST_F(DispatcherTest, InstructorELeavesAQuestionTheWarningHoldsBack)
{
    const auto held = Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("C"));
    // Mode 1 with the question held back by the frequency-code warning.
    m_ui.mode = 1;
    m_ui.heldBack = true;
    for (int press = 0; press < 3; ++press) {
        ProcessVote(kInstructor, 5, false);
        TestEnv::finishStep();
    }
    EXPECT_FALSE(held->showAnswer);
    EXPECT_EQ(held->correctAnswer(), 3);
    EXPECT_EQ(m_session.totals, 0);
    EXPECT_EQ(m_session.chartUpdates, 0);
    // Not even the show-answer step reaches the UI.
    EXPECT_TRUE(m_ui.calls.isEmpty());
}

TEST_F(DispatcherTest, StudentVotesDuringAQuestionAreRecordedAndGridded)
{
    // With no question the student's press leaves no record.
    ProcessVote(kStudent, 2, false);
    TestEnv::finishStep();
    EXPECT_TRUE(m_ui.calls.isEmpty()) << "no question: no record";

    const auto poll = startQuestion();
    ProcessVote(kStudent, 2, false);
    TestEnv::finishStep();
    ProcessVote(kStudent, 4, false);
    TestEnv::finishStep();
    // A second remote; its six digits become "#01020300" in normalised form.
    ProcessVote(0x010203, 1, false);
    TestEnv::finishStep();
    EXPECT_EQ(m_ui.gridVotes(), (QStringList{QStringLiteral("B #0F0F0F0F"), QStringLiteral("D #0F0F0F0F"),
                                             QStringLiteral("A #01020300")}));
    // Two remotes give two unique votes; all three presses count as raw votes. kStudent's
    // participant keeps its last answer, D (4), after two tries.
    EXPECT_EQ(poll->uniqueVoteCount(), 2);
    EXPECT_EQ(poll->rawVoteCount(), 3);
    ASSERT_NE(poll->participant(QStringLiteral("#0F0F0F0F")), nullptr);
    EXPECT_EQ(poll->participant(QStringLiteral("#0F0F0F0F"))->Vote, 4);
    EXPECT_EQ(poll->participant(QStringLiteral("#0F0F0F0F"))->NTries, 2);
}

TEST_F(DispatcherTest, RemoteIdsAreTheNormalisedForm)
{
    startQuestion();
    // Edge cases include the smallest remotes, one below kInstructor (still a student), 0x800000
    // and the 24-bit top.
    const qint32 remotes[] = {1, 7, 0xA0B1, 0x0F0F0F, 0x010203, 0x12ABCC, 0x800000, 0xFFFFFF};
    for (qint32 r : remotes)
        ProcessVote(r, 1, false);
    // One step after all eight presses; the grid keeps them in press order.
    TestEnv::finishStep();
    const QStringList grid = m_ui.gridVotes();
    ASSERT_EQ(grid.size(), int(std::size(remotes)));
    for (int i = 0; i < grid.size(); ++i) {
        SCOPED_TRACE(remotes[i]);
        EXPECT_EQ(grid[i], QStringLiteral("A ") + ZizozevChecksum::normalisedRemoteID(remotes[i]));
    }
    // Pins one value so the test does not rest only on normalisedRemoteID agreeing with itself:
    // short remotes are zero-padded to six digits.
    EXPECT_EQ(grid[2], QStringLiteral("A #00A0B111"));
}

TEST_F(DispatcherTest, ANewInstructorSettingCountsFromTheNextPress)
{
    ProcessVote(kStudent, 3, false);
    TestEnv::finishStep();
    EXPECT_TRUE(m_ui.calls.isEmpty());
    // The new setting makes kStudent the instructor from the next press on, so answer 3 then gives
    // a key down and a key up.
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#0F0F0F0F"));
    ProcessVote(kStudent, 3, false);
    TestEnv::finishStep();
    EXPECT_EQ(m_ui.calls.size(), 2);
}

TEST_F(DispatcherTest, StudentPressesAToEGoToRollCallWhileItRuns)
{
    struct RollCallPresses final : RollCallVotes
    {
        void processVote(qint32 answer, const QString &remoteID) override
        {
            presses << QStringLiteral("%1 %2").arg(answer).arg(remoteID);
        }
        QStringList presses;
        // The scoped seam installs this object as the roll-call handler for the struct's lifetime.
        Seam<RollCallVotes>::Scoped installed{this};
    } rollCall;

    ProcessVote(kStudent, 2, false);

    TestEnv::finishStep();
    EXPECT_TRUE(rollCall.presses.isEmpty()) << "no roll call";

    AppState::state().Registering = true;
    // Answers 1 and 5 are forwarded; 0, 6 and 7 are not. The instructor's press below still runs
    // its key action instead of going to roll call.
    for (qint32 answer : {1, 5, 0, 6, 7})
        ProcessVote(kStudent, answer, false);
    TestEnv::finishStep();
    ProcessVote(kInstructor, 3, false);
    TestEnv::finishStep();
    ProcessVote(0x010203, 4, true); // a script's vote counts as a press
    TestEnv::finishStep();
    EXPECT_EQ(rollCall.presses,
              (QStringList{QStringLiteral("1 #0F0F0F0F"), QStringLiteral("5 #0F0F0F0F"), QStringLiteral("4 #01020300")}));
    EXPECT_EQ(m_ui.calls, (QStringList{QStringLiteral("key 0 124 down"), QStringLiteral("key 0 124 up")}));
}

class AssignDisplayTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        DispatcherTest::SetUp();
        // Assigning is on and a base is connected, so a press can be shown on the window and on
        // the base display.
        AppState::state().AssigningRemote = true;
        m_base = connectBase();
    }
    TdxPtr m_base;
};

TEST_F(AssignDisplayTest, ShowsTheFirstPressOnTheWindowAndTheBase)
{
    // The on-base box is ticked, so the press also goes to the base display.
    m_ui.onBase = true;
    ProcessVote(kStudent, 2, false);
    TestEnv::finishStep();
    EXPECT_EQ(m_ui.calls, (QStringList{QStringLiteral("restartTimer"), QStringLiteral("txtRemote #0F0F0F0F"),
                                       QStringLiteral("instruction 0"), QStringLiteral("txtButton B")}));
    // Both lines blanked, line 2 first, then the ID and the letter.
    const auto line = [](const char *text, int n) {
        // The expected bytes for one display line: text written to line n, in the hex form sent()
        // uses.
        return hexOf(BaseProtocol::displayCommand(QString::fromLatin1(text), n));
    };
    EXPECT_EQ(sent(), (std::vector<std::string>{line("", 2), line("", 1), line("#0F0F0F0F", 1), line("B", 2)}));
    // Base display lines are padded to 16 characters.
    EXPECT_EQ(m_sim->displayLine(1), QStringLiteral("#0F0F0F0F       "));
    EXPECT_EQ(m_sim->displayLine(2), QStringLiteral("B               "));

    // While the ID is on show every other press is dropped.
    m_ui.calls.clear();
    // Clears the bytes already sent, so sent() below holds only the second press's.
    m_sim->clearReceived();
    ProcessVote(0x010203, 1, false);
    TestEnv::finishStep();
    EXPECT_TRUE(m_ui.calls.isEmpty());
    EXPECT_TRUE(sent().empty());
}

TEST_F(AssignDisplayTest, ButtonLOrUntickedBoxLeavesLinesBlank)
{
    const struct
    {
        int answer;
        bool onBase;
        const char *button;
        const char *line1;
        const char *line2;
    } cases[] = {
        {6, true, "", "#0F0F0F0F       ", "                "},
        {5, false, "E", "                ", "                "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // With m_ui.timerEnabled off, the second row's press is taken right after the first row's
        // was shown.
        m_ui.timerEnabled = false;
        m_ui.onBase = c.onBase;
        m_ui.calls.clear();
        ProcessVote(kStudent, c.answer, false);
        TestEnv::finishStep();
        EXPECT_EQ(m_ui.calls.last(), QStringLiteral("txtButton ") + QString::fromLatin1(c.button));
        EXPECT_EQ(m_sim->displayLine(1), QString::fromLatin1(c.line1));
        EXPECT_EQ(m_sim->displayLine(2), QString::fromLatin1(c.line2));
    }
}

TEST_F(AssignDisplayTest, WithoutABaseTheWindowStillShowsThePress)
{
    // The base is unknown since the last reset and none is connected.
    ZizozevExtensions::ResetBase();
    m_sim->unplug();
    m_ui.onBase = true;
    ProcessVote(kStudent, 1, false);
    TestEnv::finishStep();
    EXPECT_EQ(m_ui.calls.last(), QStringLiteral("txtButton A"));
    EXPECT_TRUE(m_presenter->shown().isEmpty());
}

TEST_F(AssignDisplayTest, NothingIsShownWhileNotAssigning)
{
    // With AssigningRemote off, a student's press neither shows anything nor sends to the base.
    AppState::state().AssigningRemote = false;
    ProcessVote(kStudent, 1, false);
    TestEnv::finishStep();
    EXPECT_TRUE(m_ui.calls.isEmpty());
    EXPECT_TRUE(sent().empty());
}

TEST_F(LinkTest, WarnBaseCode)
{
    const struct
    {
        bool shouldWarn;
        const char *first;
        const char *second;
        bool warn;
    } cases[] = {
        {true, nullptr, nullptr, false}, {true, "A", "B", true}, {true, "a", "a", false},
        {false, "A", "B", false},        {true, "C", "A", true},
    };
    // Rows: no frequency codes never warn; differing codes (A/B, C/A) warn; equal ones do not;
    // ShouldWarn false silences any pair.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shouldWarn << (c.first ? c.first : "-") << (c.second ? c.second : "-"));
        TestEnv::resetSettings();
        Voting::state().ShouldWarn = c.shouldWarn;
        // The table always gives both codes or neither, so Frequency2 is set only together with
        // Frequency1.
        if (c.first) {
            Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QString::fromLatin1(c.first));
            Preferences::PrefsSetValue(QStringLiteral("Frequency2"), QString::fromLatin1(c.second));
        }
        EXPECT_EQ(Voting::WarnBaseCode(), c.warn);
    }
}
