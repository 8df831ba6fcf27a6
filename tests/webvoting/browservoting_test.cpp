// Browser voting during a class meeting against the stand-in: the web
// session, the question's announcement, the 2 s tick recording only what
// changed of the current question, the question's end at a save (once), the
// totals, and every fault of the service leaving the session file written.
#include "webvoting/browservoting.h"

#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/modgeneralfunctions.h"
#include "session/totalsposter.h"
#include "standin.h"
#include "support/appinfo.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "support/ticks.h"
#include "support/zizozevchecksum.h"
#include "testenv.h"
#include "waitfor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <limits>

using WebVoting::BrowserVoting;
using WebVoting::XmlElement;

namespace {

XmlElement voteElement(const QString &student, const QString &vote, const QString &idx, const QString &attempts)
{
    XmlElement e;
    e.name = QStringLiteral("V");
    e.attributes = {{QStringLiteral("Vote"), vote},
                    {QStringLiteral("IdX"), idx},
                    {QStringLiteral("StudentID"), student},
                    {QStringLiteral("Attempts"), attempts}};
    return e;
}

// The session save's seams as the program registers them.
class SaveSteps final : public StopPollingHandler, public TotalsPoster
{
public:
    explicit SaveSteps(BrowserVoting &voting)
        : m_voting(voting)
    {
    }
    void handleStopPolling() override { m_voting.handleStopPolling(); }
    void postTotals() override { m_voting.postTotals(); }

private:
    BrowserVoting &m_voting;
};

} // namespace

// Merging and recording without the network.
class BrowserVotesTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        AppInfo::setRootFolder(dirPath());
    }
    WebVoting::Client client;
    BrowserVoting voting{client};
};

TEST_F(BrowserVotesTest, MergeKeepsOneRecordPerStudentOfTheCurrentQuestion)
{
    XmlElement root;
    root.children = {voteElement(QStringLiteral(" Ann "), QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("1")),
                     voteElement(QStringLiteral("Bob"), QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("1")),
                     voteElement(QStringLiteral("Cy"), QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("1")),
                     voteElement(QStringLiteral("ANN"), QStringLiteral("C"), QStringLiteral(" 1 "), QStringLiteral("2"))};
    // Ann's two votes in one reply make one record, with the later vote.
    EXPECT_EQ(voting.mergeVotes(root, 1), 1);
    ASSERT_EQ(voting.studentWebPolling().size(), 1);
    const webpolling &ann = voting.studentWebPolling().first();
    EXPECT_EQ(ann.RemoteID, QStringLiteral("Ann")); // the first reply's spelling
    EXPECT_EQ(ann.Vote, QStringLiteral("C"));
    EXPECT_EQ(ann.nTries, QStringLiteral("2"));
    EXPECT_EQ(ann.QuestionIDX, 1);
    // A reply that brings nothing new changes nothing.
    root.children.removeFirst();
    EXPECT_EQ(voting.mergeVotes(root, 1), 0);
}

// A student's ID is taken when the session file keeps it: written as a
// row's ID and read back it is the same ID, student numbers of hexadecimal
// digits too. IDs a spreadsheet would run as a formula, and IDs written as a
// remote's, are refused all the same, and every refusal is counted and told.
TEST_F(BrowserVotesTest, StudentIDsAreTakenWhenTheSessionFileKeepsThem)
{
    using WebVoting::Refusal;
    const QString longMail = QStringLiteral("ann.") + QString(238, u'x') + QStringLiteral("@example.edu");
    ASSERT_EQ(longMail.size(), 254);
    const struct
    {
        QString id;
        std::optional<Refusal> refused;
    } cases[] = {
        {QStringLiteral("s1234"), std::nullopt},
        {QStringLiteral("ann.lee@example.edu"), std::nullopt},
        {QStringLiteral("M\u00fcller"), std::nullopt},
        {QStringLiteral("a=b+c-d"), std::nullopt},
        {QStringLiteral("a\tb"), std::nullopt},
        {longMail, std::nullopt},
        {QString(WebVoting::kMaxStudentID, u'y'), std::nullopt},
        {QStringLiteral("1234567"), std::nullopt},
        {QStringLiteral("17109295"), std::nullopt},
        {QStringLiteral("Ed"), std::nullopt},
        {QStringLiteral("#1234567"), std::nullopt},
        {QStringLiteral("#ABCDEF012"), std::nullopt},
        {QString(WebVoting::kMaxStudentID + 1, u'z'), Refusal::TooLong},
        {QStringLiteral("#17109295"), Refusal::LikeRemote},
        {QStringLiteral("#00a1b2c3"), Refusal::LikeRemote},
        {QStringLiteral("=1+2"), Refusal::Formula},
        {QStringLiteral("+4915"), Refusal::Formula},
        {QStringLiteral("-2"), Refusal::Formula},
        {QStringLiteral("@SUM(A1)"), Refusal::Formula},
        {QStringLiteral("a\"b"), Refusal::NotKept},
        {QStringLiteral("a,b"), Refusal::NotKept},
        {QStringLiteral("a\rb"), Refusal::NotKept},
        {QStringLiteral("a\x01" "b"), Refusal::NotKept},
        {QString(QChar(0xD800)) + QStringLiteral("b"), Refusal::NotKept},
        {QString(), Refusal::NoID},
    };
    Lecture session{QString()};
    session.newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
    XmlElement root;
    for (const auto &c : cases)
        root.children.append(voteElement(c.id, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1")));
    LogFileUtils::resetForTesting();
    voting.mergeVotes(root, 1);
    voting.recordChanges(session, 1);
    ASSERT_TRUE(session.save());

    // Written and read back: every ID taken is there as it was.
    const Lecture readBack{session.lectureID()};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.left(40).toStdString());
        EXPECT_EQ(WebVoting::refusalOf(c.id), c.refused);
        EXPECT_EQ(readBack.participants().contains(c.id), !c.refused.has_value());
    }
    EXPECT_EQ(readBack.participants().size(), 12);

    // What the file cannot keep would indeed have come back changed.
    Lecture unchecked{QString()};
    unchecked.newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
    for (const auto &c : cases) {
        if (c.refused == Refusal::NotKept)
            unchecked.recordVote(1, c.id, -1, -1);
    }
    ASSERT_TRUE(unchecked.save());
    const Lecture changed{unchecked.lectureID()};
    for (const auto &c : cases) {
        if (c.refused == Refusal::NotKept) {
            EXPECT_FALSE(changed.participants().contains(c.id)) << c.id.toStdString();
        }
    }

    // An ID written as a remote's would be that remote: one row, one record.
    Lecture merged{QString()};
    merged.newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
    merged.recordVote(2, ZizozevChecksum::normalisedRemoteID(0x171092), -1, -1);
    merged.recordVote(3, QStringLiteral("#17109295"), -1, -1);
    EXPECT_EQ(merged.participants().size(), 1);
    EXPECT_EQ(merged.poll(0)->uniqueVoteCount(), 1);

    // Told: counted by why, logged once, and the marker's words say so.
    EXPECT_EQ(voting.refusedStudents(Refusal::Formula), 4);
    EXPECT_EQ(voting.refusedStudents(Refusal::NotKept), 5);
    EXPECT_EQ(voting.refusedStudents(Refusal::TooLong), 1);
    EXPECT_EQ(voting.refusedStudents(Refusal::NoID), 1);
    EXPECT_EQ(voting.refusedStudents(Refusal::LikeRemote), 2);
    EXPECT_TRUE(voting.inTrouble());
    const QString told = voting.troubleText();
    EXPECT_TRUE(told.contains(QStringLiteral("the votes of 13 students are not taken"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("4 students have an ID beginning with =, +, - or @"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("2 students have an ID written like a remote's"))) << told.toStdString();
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("Browser votes refused for 13 more students"))) << log.toStdString();
    voting.mergeVotes(root, 1);
    EXPECT_EQ(LogFileUtils::RecentActions(QStringLiteral("\n")), log);
    EXPECT_EQ(voting.refusedStudents(Refusal::Formula), 4);
}

TEST_F(BrowserVotesTest, OnlyChangedVotesAreRecordedWithTheServicesAttempts)
{
    Lecture session{QString()};
    session.newPoll(QStringLiteral("Q1"), QStringLiteral("B"));
    XmlElement root;
    root.children = {voteElement(QStringLiteral("ann"), QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("1")),
                     voteElement(QStringLiteral("bob"), QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("3"))};
    voting.mergeVotes(root, 1);
    EXPECT_EQ(voting.recordChanges(session, 1), 2);
    EXPECT_EQ(voting.recordChanges(session, 1), 0); // a later tick: nothing new
    const std::shared_ptr<PollData> poll = session.poll(-1);
    EXPECT_EQ(poll->rawVoteCount(), 2);
    EXPECT_EQ(poll->participant(QStringLiteral("bob"))->NTries, 3);
    EXPECT_GE(poll->participant(QStringLiteral("bob"))->Time, 0.0); // now, not the attempts

    root.children = {voteElement(QStringLiteral("ANN"), QStringLiteral("D"), QStringLiteral("1"), QStringLiteral("2"))};
    voting.mergeVotes(root, 1);
    EXPECT_EQ(voting.recordChanges(session, 1), 1);
    EXPECT_EQ(poll->Counts[2], 0);
    EXPECT_EQ(poll->Counts[4], 1);
    EXPECT_EQ(poll->participant(QStringLiteral("ann"))->NTries, 2);
    EXPECT_EQ(session.participants().size(), 2);
}

// Numbers from a reply beyond the integers are made whole the checked way:
// an attempts count past the range is the largest count, not a wrapped one,
// and no question number out of range names a question.
TEST_F(BrowserVotesTest, NumbersOutOfRangeAreMadeWholeTheCheckedWay)
{
    const struct
    {
        const char *attempts;
        qint32 tries;
    } attempts[] = {
        {"2", 2},
        {"1e300", std::numeric_limits<qint32>::max()},
        {"3e9", std::numeric_limits<qint32>::max()},
        {"-1e300", 1}, // no count of the service's: this vote counts one
        {"x", 1},
    };
    for (const auto &a : attempts) {
        SCOPED_TRACE(a.attempts);
        BrowserVoting fresh{client};
        Lecture session{QString()};
        session.newPoll(QStringLiteral("Q1"), QStringLiteral("B"));
        XmlElement root;
        root.children = {voteElement(QStringLiteral("ann"), QStringLiteral("B"), QStringLiteral("1"),
                                     QString::fromLatin1(a.attempts))};
        fresh.mergeVotes(root, 1);
        ASSERT_EQ(fresh.recordChanges(session, 1), 1);
        EXPECT_EQ(session.poll(-1)->participant(QStringLiteral("ann"))->NTries, a.tries);
    }

    const struct
    {
        const char *idx;
        bool matches;
    } numbers[] = {{"1", true}, {" 1.0", true}, {"5e11", false}, {"4294967297", false}, {"-1e300", false}};
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.idx);
        EXPECT_EQ(WebVoting::VoteCollector(1).isQuestion(QString::fromLatin1(n.idx)), n.matches);
    }
}

TEST_F(BrowserVotesTest, PayloadsEscapeTheirValues)
{
    Lecture session{QString()};
    session.newPoll(QStringLiteral(" A&B <\"x\"> "), QStringLiteral("C"));
    const QString announce = BrowserVoting::announcementPayload(QStringLiteral(" WS1 "), session);
    EXPECT_TRUE(announce.startsWith(QStringLiteral("<Session ID =\"WS1\"><Poll IdX =\"1\" QuestionName =\" A&amp;B "
                                                   "&lt;&quot;x&quot;&gt; \" SessionPoints =\"")))
        << announce.toStdString();
    EXPECT_TRUE(announce.endsWith(QStringLiteral(" AnonPoll=\"FALSE\" QuestionText=\"\" CorrectChoice=\"C\"/></Session>")))
        << announce.toStdString();
    EXPECT_TRUE(announce.contains(QStringLiteral("  TimerMode =\"\" TimerVal =\"\"")));
    EXPECT_TRUE(WebVoting::parseXml(announce).has_value());

    session.recordVote(2, QStringLiteral("r1"), -1, -1);
    session.recordVote(3, QStringLiteral("r2"), -1, -1);
    EXPECT_EQ(BrowserVoting::totalsPayload(QStringLiteral("WS1"), session),
              QStringLiteral("<Session ID =\"WS1\"><Cd ID=\"WS1\" IdX=\"1\" qName=\" A&amp;B &lt;&quot;x&quot;&gt; \" "
                             "A=\"0\" B=\"1\" C=\"1\" D=\"0\" E=\"0\" CorrectAnswer=\"C\"/></Session>"));
    EXPECT_EQ(BrowserVoting::questionEndPayload(QStringLiteral("a\"b"), 12),
              QStringLiteral("<Session ID =\"a&quot;b\"><Poll IdX =\"12\"/></Session>"));
    EXPECT_TRUE(WebVoting::parseXml(BrowserVoting::sessionEndPayload(QStringLiteral("WS1"), QStringLiteral("<Bio>"))).has_value());
}

TEST_F(BrowserVotesTest, AnAnonymousPollIsAnnouncedSoAndPostsItsStoredTotals)
{
    // Both payloads ask the poll itself whether it is anonymous. A session
    // read back keeps the totals its file stated for an anonymous poll,
    // whose rows show no answer.
    writeFile(QStringLiteral("SessionData/L2612130900.csv"),
              "Scoring, Performance = -1, Participation = 1, Min Reply = 1, Min Correct = 0, \"\"\r\n"
              "Question, , ,\"Q\", Score, Final Answer Time, Number of Attempts, First Response, Time\r\n"
              "Start Time, , , 10:05:09, , , , , \r\n"
              "Stop Time, , ,10:06:00, , , , , \r\n"
              "Correct Answer, , ,C, , , , , \r\n"
              "Response A, , ,4,1, , , , ,\r\n"
              "Response B, , ,0,1, , , , ,\r\n"
              "Response C, , ,0,1, , , , ,\r\n"
              "Response D, , ,0,1, , , , ,\r\n"
              "Response E, , ,7,1, , , , ,\r\n"
              "#0012ABB9,\"\",1,X,1,7.250,1,X,7.250,\r\n");
    Lecture session{QStringLiteral("L2612130900")};
    ASSERT_EQ(session.pollCount(), 1);
    const std::shared_ptr<PollData> poll = session.poll(-1);
    ASSERT_TRUE(poll->AnonymousPolling);
    poll->AnonymousPolling = false;
    session.recordVote(2, QStringLiteral("r1"), -1, -1);
    const auto announced = [&] { return BrowserVoting::announcementPayload(QStringLiteral("WS1"), session); };
    const auto totals = [&] { return BrowserVoting::totalsPayload(QStringLiteral("WS1"), session); };
    EXPECT_TRUE(announced().contains(QStringLiteral(" AnonPoll=\"FALSE\" ")));
    EXPECT_TRUE(totals().contains(QStringLiteral("A=\"0\" B=\"1\" C=\"0\" D=\"0\" E=\"0\"")));
    poll->AnonymousPolling = true;
    EXPECT_TRUE(announced().contains(QStringLiteral(" AnonPoll=\"TRUE\" ")));
    EXPECT_TRUE(totals().contains(QStringLiteral("A=\"4\" B=\"0\" C=\"0\" D=\"0\" E=\"7\"")));
}

// The whole road against the stand-in.
class BrowserVotingTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!StandIn::nodeAvailable())
            GTEST_SKIP() << "node is not installed";
        ASSERT_TRUE(standIn.start()) << standIn.error().toStdString();
        AppInfo::setRootFolder(dirPath());
        standIn.writeConfig(dirPath(), QString(),
                            QStringLiteral("<InstDetails UserName=\"YWRhQGV4YW1wbGUuZWR1\" Pwd=\"cHc=\" AutoSave=\"True\"/>"));
        Preferences::PrefsSetValue(QStringLiteral("EnableWebVoting"), QStringLiteral("TRUE"));
        // No call the stand-in answers meets its time-out, however slowly
        // a loaded machine lets it answer; a test about a call that never
        // returns gives that call a short one (timingOut).
        client.setTimeout(kLongTimeout);
        // A step the service did not answer is asked again soon; the tests
        // wait for what it brings, never for the delay. An announcement
        // passes another question's call under way only where a test says
        // so, so that a slow machine keeps the order the tests read.
        voting.setRetryDelay(100);
        voting.setOvertakeDelay(3600000);
        steps = std::make_unique<SaveSteps>(voting);
        stopRegistered = std::make_unique<Seam<StopPollingHandler>::Scoped>(steps.get());
        totalsRegistered = std::make_unique<Seam<TotalsPoster>::Scoped>(steps.get());
    }

    // The calls that `start` makes end after a short time-out; the calls
    // after it keep the long one.
    template <class Start>
    void timingOut(Start start)
    {
        client.setTimeout(kShortTimeout);
        start();
        client.setTimeout(kLongTimeout);
    }

    void openWebSession()
    {
        ASSERT_TRUE(voting.startSession(QStringLiteral("<Session><Cd CourseName=\"Bio\"/></Session>")));
        ASSERT_TRUE(waitFor([&] { return voting.active(); }));
        EXPECT_EQ(voting.WsSessionID(), QStringLiteral("WS0001"));
    }

    // A row of a table starts anew: the service as it started, a new
    // session and a new web session.
    void openAfresh()
    {
        standIn.setMode(QStringLiteral("normal"));
        standIn.control(QStringLiteral("reset"));
        Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
        openWebSession();
    }

    std::shared_ptr<Lecture> startQuestion(const QString &name)
    {
        std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
        session->newPoll(name, QStringLiteral("B"));
        const int before = calls(QStringLiteral("StartPollingMAC"));
        voting.announceQuestion();
        EXPECT_TRUE(waitFor([&] { return calls(QStringLiteral("StartPollingMAC")) > before && client.callsInFlight() == 0; }));
        return session;
    }

    // The next question, announced while a call the service never answers
    // is under way.
    void announceBesideTheHangingCall(Lecture &session, const QString &name)
    {
        session.newPoll(name, QStringLiteral("A"));
        voting.announceQuestion();
        EXPECT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC %1").arg(session.pollCount())); }));
    }

    void browserVote(const QString &student, const QString &vote, int idx = 0) { standIn.vote(student, vote, idx); }

    // One tick whose fetch has ended; the votes the tick before it fetched.
    int tickAndFetch()
    {
        const int recorded = voting.tick();
        EXPECT_TRUE(waitFor([&] { return !voting.isThreadRunning(); }));
        return recorded;
    }

    int calls(const QString &method) { return standIn.calls(method); }

    QJsonObject webSession() { return standIn.state().value(QStringLiteral("sessions")).toArray().first().toObject(); }

    QStringList handledInOrder() { return standIn.handledInOrder(); }
    QStringList handledStepsInOrder() { return standIn.handledStepsInOrder(); }
    bool handled(const QString &call) { return handledInOrder().contains(call); }
    // Every step done (or given up) and no call under way.
    bool settled() { return voting.stepsWaiting() == 0 && client.callsInFlight() == 0; }

    static constexpr int kLongTimeout = 600000;
    static constexpr int kShortTimeout = 1500;

    StandIn standIn;
    WebVoting::Client client;
    BrowserVoting voting{client};
    std::unique_ptr<SaveSteps> steps;
    std::unique_ptr<Seam<StopPollingHandler>::Scoped> stopRegistered;
    std::unique_ptr<Seam<TotalsPoster>::Scoped> totalsRegistered;
};

TEST_F(BrowserVotingTest, TicksRecordTheCurrentQuestionsVotesOnce)
{
    openWebSession();
    EXPECT_EQ(standIn.state().value(QStringLiteral("calls")).toArray().first().toObject().value(QStringLiteral("params"))
                  .toObject().value(QStringLiteral("pVarInstEmail")).toString(),
              QStringLiteral("ada@example.edu"));
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    EXPECT_EQ(voting.WsPollingID(), QStringLiteral("WS0001-1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    browserVote(QStringLiteral("bob"), QStringLiteral("C"));
    browserVote(QStringLiteral("cy"), QStringLiteral("A"), 2); // another question's vote

    EXPECT_EQ(tickAndFetch(), 0);
    EXPECT_EQ(tickAndFetch(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tickAndFetch(), 0);
    const std::shared_ptr<PollData> poll = session->poll(-1);
    EXPECT_EQ(poll->rawVoteCount(), 2);
    EXPECT_EQ(poll->participant(QStringLiteral("cy")), nullptr);
    // A fetch leaves the question's ID alone.
    EXPECT_EQ(voting.WsPollingID(), QStringLiteral("WS0001-1"));

    browserVote(QStringLiteral("ann"), QStringLiteral("D"));
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 1);
    EXPECT_EQ(poll->Counts[4], 1);
    EXPECT_EQ(poll->participant(QStringLiteral("ann"))->NTries, 2);
}

TEST_F(BrowserVotingTest, EverySaveEndsTheQuestionOnceAndKeepsItsLastVotes)
{
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    // Not fetched by any tick: the question's end brings it.
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(waitFor([&] { return session->poll(-1)->participant(QStringLiteral("ann")) && client.callsInFlight() == 0; }));
    EXPECT_TRUE(voting.WsPollingID().isEmpty());
    // The save that the late votes brought wrote them into the file.
    EXPECT_TRUE(QFile(session->dataFile()).open(QIODevice::ReadOnly));
    QFile file(session->dataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("ann"));

    // More saves (the correct answer chosen, ...): no second end, no second
    // recording, and the totals go with every save.
    const int totalsBefore = calls(QStringLiteral("PostTotalMAC"));
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(waitFor([&] { return client.callsInFlight() == 0; }));
    EXPECT_EQ(calls(QStringLiteral("EndPollingMAC")), 1);
    EXPECT_EQ(calls(QStringLiteral("PostTotalMAC")), totalsBefore + 2);
    EXPECT_EQ(session->poll(-1)->rawVoteCount(), 1);
    const QJsonObject last = webSession().value(QStringLiteral("totals")).toArray().last().toObject();
    EXPECT_EQ(last.value(QStringLiteral("B")).toString(), QStringLiteral("1"));
    EXPECT_EQ(last.value(QStringLiteral("qName")).toString(), QStringLiteral("Q1"));
}

// A question the frequency-code warning holds back is put to nobody: it is
// not announced, no tick fetches or records for it, and a save meanwhile
// neither ends it at the service nor posts its totals. Once it starts it is
// announced, and its votes come with times within it.
TEST_F(BrowserVotingTest, AQuestionTheWarningHoldsBackIsPutToNobodyUntilItStarts)
{
    Ticks::FakeTicks ticks;
    openWebSession();
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    const std::shared_ptr<PollData> poll = session->newPoll(QStringLiteral("Q1"), QStringLiteral("B"));
    poll->startHeldBack = true;
    voting.announceQuestion();
    // A vote for that number reaching the service all the same.
    browserVote(QStringLiteral("ann"), QStringLiteral("B"), 1);
    EXPECT_EQ(voting.tick(), 0);
    EXPECT_EQ(voting.tick(), 0);
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(calls(QStringLiteral("StartPollingMAC")) + calls(QStringLiteral("EndPollingMAC"))
                  + calls(QStringLiteral("PostTotalMAC")) + calls(QStringLiteral("FetchVotesMAC")),
              0);
    EXPECT_EQ(poll->rawVoteCount(), 0);

    poll->startHeldBack = false;
    poll->start();
    voting.announceQuestion();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 1")) && settled(); }));
    ticks.advance(150);
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 1);
    ASSERT_NE(poll->participant(QStringLiteral("ann")), nullptr);
    EXPECT_DOUBLE_EQ(poll->participant(QStringLiteral("ann"))->Time, 2.5);
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));
    EXPECT_EQ(calls(QStringLiteral("EndPollingMAC")), 1);
}

TEST_F(BrowserVotingTest, EveryFaultLeavesTheSessionFileWritten)
{
    openWebSession();
    const char *modes[] = {"hang", "close-after-headers", "refuse", "http401", "http404", "http500", "bad-outer-xml",
                           "no-response-element", "empty-result", "bad-base64", "bad-inner-xml", "status-fail",
                           "status-fail-no-message", "redirect-reply", "not-xml", "cut-votes"};
    int question = 0;
    for (const char *mode : modes) {
        SCOPED_TRACE(mode);
        standIn.setMode(QStringLiteral("normal"));
        const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q%1").arg(++question));
        browserVote(QStringLiteral("ann"), QStringLiteral("B"));
        standIn.setMode(QString::fromLatin1(mode));
        // While the service answers no call, each ends at a short time-out.
        const bool hangs = qstrcmp(mode, "hang") == 0;
        if (hangs)
            client.setTimeout(kShortTimeout);
        voting.tick();
        session->recordVote(1, QStringLiteral("remote1"), -1, -1);
        ASSERT_TRUE(session->save());
        // Every step ends, asked again a few times at most.
        EXPECT_TRUE(waitFor([&] { return settled(); }, 120000));
        client.setTimeout(kLongTimeout);
        EXPECT_FALSE(voting.isThreadRunning());
        QFile file(session->dataFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("remote1"));
        EXPECT_TRUE(voting.inTrouble());
        EXPECT_TRUE(voting.troubleText().startsWith(QStringLiteral("Browser voting: "))) << voting.troubleText().toStdString();
        // The service back: the next save ends the question after all.
        standIn.setMode(QStringLiteral("normal"));
        ASSERT_TRUE(session->save());
        EXPECT_TRUE(waitFor([&] { return session->poll(-1)->participant(QStringLiteral("ann")) && settled(); }));
        EXPECT_FALSE(voting.inTrouble()) << voting.troubleText().toStdString();
    }
}

TEST_F(BrowserVotingTest, AFetchThatNeverAnswersDoesNotStopFetching)
{
    openWebSession();
    startQuestion(QStringLiteral("Q1"));
    standIn.setMode(QStringLiteral("hang"), QStringLiteral("FetchVotesMAC"));
    timingOut([&] { voting.tick(); });
    EXPECT_TRUE(voting.isThreadRunning());
    // The stand-in holds the call.
    ASSERT_TRUE(waitFor([&] { return calls(QStringLiteral("FetchVotesMAC")) == 1; }));
    const int before = 1;
    voting.tick(); // while one is under way, no second one
    ASSERT_TRUE(waitFor([&] { return !voting.isThreadRunning(); }));
    EXPECT_EQ(calls(QStringLiteral("FetchVotesMAC")), before);
    standIn.setMode(QStringLiteral("normal"));
    browserVote(QStringLiteral("ann"), QStringLiteral("E"));
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 1);
}

TEST_F(BrowserVotingTest, NothingGoesWithoutAQuestionOrAWebSession)
{
    // No web session: no announcement, tick, end or totals.
    Voting::CurrentSession(true)->newPoll(QStringLiteral("Q"), QString());
    voting.announceQuestion();
    EXPECT_EQ(voting.tick(), 0);
    voting.handleStopPolling();
    voting.postTotals();
    EXPECT_EQ(client.callsInFlight(), 0);

    openWebSession();
    Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    voting.postTotals();
    EXPECT_EQ(voting.tick(), 0);
    voting.handleStopPolling();
    EXPECT_EQ(client.callsInFlight(), 0);
    EXPECT_EQ(calls(QStringLiteral("PostTotalMAC")) + calls(QStringLiteral("FetchVotesMAC")), 0);
}

TEST_F(BrowserVotingTest, ANewSessionTakesNoVotesOfTheLastOne)
{
    openWebSession();
    startQuestion(QStringLiteral("Q1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    tickAndFetch();
    EXPECT_EQ(voting.studentWebPolling().size(), 1);
    // A new session's first question is number 1 as well.
    Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    const std::shared_ptr<Lecture> fresh = startQuestion(QStringLiteral("Q1"));
    standIn.control(QStringLiteral("reset"));
    EXPECT_EQ(voting.tick(), 0);
    EXPECT_EQ(fresh->poll(-1)->rawVoteCount(), 0);
}

TEST_F(BrowserVotingTest, TheSessionsEndTakesItsID)
{
    openWebSession();
    voting.endSession(QStringLiteral("Bio"));
    ASSERT_TRUE(waitFor([&] { return client.callsInFlight() == 0; }));
    EXPECT_FALSE(webSession().value(QStringLiteral("open")).toBool());
    EXPECT_EQ(voting.WsSessionID(), QStringLiteral("WS0001"));
    // Ended once: nothing more goes to it.
    EXPECT_FALSE(voting.active());
    voting.endSession(QStringLiteral("Bio"));
    EXPECT_EQ(client.callsInFlight(), 0);
    EXPECT_EQ(calls(QStringLiteral("EndSessionMAC")), 1);
}

TEST_F(BrowserVotesTest, AReplyDocumentIsMergedOnlyWhenWholeAndWellFormed)
{
    const QByteArray good = QByteArrayLiteral("<Votes>\n <V Vote=\"B\" IdX=\" 2 \" StudentID=\"ann\" Attempts=\"1\"/>\n"
                                        " <V Vote=\"C\" IdX=\"1\" StudentID=\"bob\" Attempts=\"1\"/>\n"
                                        " <V Vote=\"D\" IdX=\"2\" StudentID=\"a,b\" Attempts=\"1\"/></Votes>");
    EXPECT_EQ(voting.mergeVotes(good, 2), 1);
    ASSERT_EQ(voting.studentWebPolling().size(), 1);
    EXPECT_EQ(voting.studentWebPolling().first().RemoteID, QStringLiteral("ann"));

    const QByteArray cut = QByteArrayLiteral("<Votes><V Vote=\"E\" IdX=\"2\" StudentID=\"cy\" Attempts=\"1\"/><V Vote=");
    const QByteArray dtd = QByteArrayLiteral("<!DOCTYPE Votes [<!ENTITY x \"cy\">]><Votes><V Vote=\"E\" IdX=\"2\" StudentID=\"&x;\"/></Votes>");
    // Nested past the tree reader's bound: refused before the reader holds
    // what the nesting asks for.
    const QByteArray deep = "<Votes><V Vote=\"E\" IdX=\"2\" StudentID=\"cy\" Attempts=\"1\"/>"
        + QByteArray("<x>").repeated(WebVoting::kMaxXmlDepth) + QByteArray("</x>").repeated(WebVoting::kMaxXmlDepth)
        + "</Votes>";
    EXPECT_EQ(voting.mergeVotes(cut, 2), -1);
    EXPECT_EQ(voting.mergeVotes(dtd, 2), -1);
    EXPECT_EQ(voting.mergeVotes(deep, 2), -1);
    EXPECT_EQ(voting.studentWebPolling().size(), 1);
}

// However many students a reply names, the votes kept stay within the
// bound: later students are refused, counted and told.
TEST_F(BrowserVotesTest, StudentsPastTheBoundAreRefused)
{
    const auto reply = [](int from, int count) {
        QByteArray document = "<Votes>";
        for (int s = from; s < from + count; ++s)
            document += "<V Vote=\"A\" IdX=\"1\" StudentID=\"s" + QByteArray::number(s) + "\" Attempts=\"1\"/>";
        return document + "</Votes>";
    };
    const int bound = int(WebVoting::kMaxStudents);
    // Read off the window thread: the reply read holds no more either.
    WebVoting::VoteReply read;
    QString why;
    ASSERT_TRUE(WebVoting::readVoteReply(reply(0, bound + 3), 1, &read, &why));
    EXPECT_EQ(read.votes.size(), bound);
    ASSERT_EQ(read.refused.size(), 3);
    EXPECT_EQ(read.refused.first().why, WebVoting::Refusal::TooMany);
    EXPECT_EQ(voting.mergeVotes(reply(0, bound + 3), 1), bound);
    EXPECT_EQ(voting.refusedStudents(WebVoting::Refusal::TooMany), 3);
    // Later replies with new students add none either.
    EXPECT_EQ(voting.mergeVotes(reply(bound + 3, 2), 1), 0);
    EXPECT_EQ(voting.studentWebPolling().size(), bound);
    EXPECT_EQ(voting.refusedStudents(WebVoting::Refusal::TooMany), 5);
    EXPECT_TRUE(voting.troubleText().contains(QStringLiteral("5 students came after the first 20000 students")))
        << voting.troubleText().toStdString();
}

// The bound on a web session's students is on students new to it: one it
// holds is never refused for it, however many new students come before it
// in a reply, also once the bound is reached; new ones past it are refused
// as before.
TEST_F(BrowserVotesTest, AStudentTheWebSessionHoldsIsNeverRefusedForTheBound)
{
    const int bound = int(WebVoting::kMaxStudents);
    const auto vote = [](const QByteArray &student, const char *letter, int idx) {
        return "<V Vote=\"" + QByteArray(letter) + "\" IdX=\"" + QByteArray::number(idx) + "\" StudentID=\"" + student
            + "\" Attempts=\"1\"/>";
    };
    const auto votes = [](const QByteArray &children) { return "<Votes>" + children + "</Votes>"; };
    ASSERT_EQ(voting.mergeVotes(votes(vote("ann", "A", 1)), 1), 1);

    // Question 2: as many new students as the bound before her, one more
    // after her.
    QByteArray many;
    for (int s = 0; s < bound; ++s)
        many += vote("s" + QByteArray::number(s), "B", 2);
    EXPECT_EQ(voting.mergeVotes(votes(many + vote("ANN", "C", 2) + vote("late", "D", 2)), 2), bound);
    ASSERT_EQ(voting.studentWebPolling().size(), bound);
    const webpolling &ann = voting.studentWebPolling().first();
    EXPECT_EQ(ann.RemoteID, QStringLiteral("ann"));
    EXPECT_EQ(ann.Vote, QStringLiteral("C"));
    EXPECT_EQ(ann.QuestionIDX, 2);
    // The last of the many (the session's 20,001st) and the one after her.
    EXPECT_EQ(voting.refusedStudents(WebVoting::Refusal::TooMany), 2);

    // At the bound: she is still taken, a new student is not.
    EXPECT_EQ(voting.mergeVotes(votes(vote("newcomer", "A", 3) + vote("ann", "E", 3)), 3), 1);
    EXPECT_EQ(voting.studentWebPolling().first().Vote, QStringLiteral("E"));
    EXPECT_EQ(voting.refusedStudents(WebVoting::Refusal::TooMany), 3);
}

// Every student refused is counted, past the bound too: a class of 53,006
// browser students leaves 33,006 refused after the first 20,000, told as
// such, once however often they are fetched again; 3,000 more in a later
// question are told as more. What to do fits why: the students can mend an
// ID the session cannot keep, not a class past the bound.
TEST_F(BrowserVotesTest, EveryRefusedStudentIsCountedAndToldWhatFitsWhy)
{
    const auto votes = [](int question, int from, int to, const QByteArray &more = {}) {
        QByteArray document = "<Votes>";
        for (int s = from; s < to; ++s)
            document += "<V Vote=\"A\" IdX=\"" + QByteArray::number(question) + "\" StudentID=\"s" + QByteArray::number(s)
                + "\" Attempts=\"1\"/>";
        return document + more + "</Votes>";
    };
    const int bound = int(WebVoting::kMaxStudents);
    const QString usualID = QStringLiteral("Ask them to sign in to browser voting with their usual student ID.");
    const QString past = QStringLiteral("Tallix takes at most 20000 students into one web session, more than any class "
                                        "has: ask the web service's provider why the votes it sends name more.");
    const auto log = [] { return LogFileUtils::RecentActions(QStringLiteral("\n")); };

    const QByteArray first = votes(1, 0, 53006);
    EXPECT_EQ(voting.mergeVotes(first, 1), bound);
    EXPECT_EQ(voting.refusedStudents(WebVoting::Refusal::TooMany), 33006);
    QString told = voting.troubleText();
    EXPECT_TRUE(told.contains(QStringLiteral("the votes of 33006 students are not taken"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("33006 students came after the first 20000 students"))) << told.toStdString();
    EXPECT_TRUE(told.contains(past)) << told.toStdString();
    EXPECT_FALSE(told.contains(usualID)) << told.toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Browser votes refused for 33006 more students"))) << log().toStdString();

    // Fetched again: the same students, counted once.
    const QString logged = log();
    EXPECT_EQ(voting.mergeVotes(first, 1), 0);
    EXPECT_EQ(voting.refusedStudents(WebVoting::Refusal::TooMany), 33006);
    EXPECT_EQ(log(), logged);

    // Question 2: the same class, 3,000 more, and an ID a spreadsheet would
    // run.
    EXPECT_EQ(voting.mergeVotes(votes(2, 0, 56006, "<V Vote=\"B\" IdX=\"2\" StudentID=\"=1+1\" Attempts=\"1\"/>"), 2),
              bound);
    EXPECT_EQ(voting.studentWebPolling().size(), bound);
    EXPECT_EQ(voting.refusedStudents(WebVoting::Refusal::TooMany), 36006);
    EXPECT_EQ(voting.refusedStudents(WebVoting::Refusal::Formula), 1);
    told = voting.troubleText();
    EXPECT_TRUE(told.contains(QStringLiteral("the votes of 36007 students are not taken"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("36006 students came after the first 20000 students"))) << told.toStdString();
    EXPECT_TRUE(told.contains(past)) << told.toStdString();
    EXPECT_TRUE(told.contains(usualID)) << told.toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Browser votes refused for 3001 more students"))) << log().toStdString();
}

// Refused students are counted one by one up to kMaxRefusedCounted, far past
// what any reply names; a service that names new ones reply after reply
// cannot grow the count's memory past it, and the words then say "more
// than" rather than a number that is not the count.
TEST_F(BrowserVotesTest, PastWhatIsCountedTheWordsSayMoreThan)
{
    const qsizetype counted = WebVoting::kMaxRefusedCounted;
    WebVoting::VoteReply reply;
    reply.question = 1;
    reply.refused.reserve(counted + 5);
    for (qsizetype s = 0; s < counted + 5; ++s)
        reply.refused.append({WebVoting::refusalFingerprint(QString::number(s)), WebVoting::Refusal::NotKept});
    voting.mergeVotes(reply);
    EXPECT_EQ(voting.refusedStudents(WebVoting::Refusal::NotKept), counted);
    const QString told = voting.troubleText();
    EXPECT_TRUE(told.contains(QStringLiteral("the votes of more than %1 students are not taken").arg(counted)))
        << told.left(300).toStdString();
    const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
    EXPECT_EQ(log.count(QStringLiteral("no longer counted")), 1) << log.toStdString();

    // A reply that names more than it counts says so too.
    WebVoting::BrowserVoting other{client};
    WebVoting::VoteReply more;
    more.question = 1;
    more.refused.append({WebVoting::refusalFingerprint(QStringLiteral("=x")), WebVoting::Refusal::Formula});
    more.moreRefused = true;
    other.mergeVotes(more);
    EXPECT_TRUE(other.troubleText().contains(QStringLiteral("the votes of more than 1 student are not taken")))
        << other.troubleText().toStdString();
}

TEST_F(BrowserVotingTest, ASlowServiceHoldsNothingUp)
{
    openWebSession();
    standIn.setMode(QStringLiteral("delay"), QString(), 0, 3000);
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    session->newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
    // Each step returns with its call still under way.
    voting.announceQuestion();
    EXPECT_EQ(client.callsInFlight(), 1);
    voting.tick();
    EXPECT_EQ(client.callsInFlight(), 2);
    session->recordVote(1, QStringLiteral("remote1"), -1, -1);
    ASSERT_TRUE(session->save());
    // The question's end and the totals wait for the announcement, in turn.
    EXPECT_EQ(client.callsInFlight(), 2);
    EXPECT_EQ(voting.stepsWaiting(), 3);
    QFile file(session->dataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("remote1"));
    EXPECT_TRUE(waitFor([&] { return client.callsInFlight() == 0; }));
    // They all came through in the end.
    EXPECT_FALSE(voting.inTrouble());
    const QJsonObject question = webSession().value(QStringLiteral("questions")).toArray().first().toObject();
    EXPECT_EQ(question.value(QStringLiteral("ended")).toInt(), 1);
}

// The question's end reaches the service only after the next question has
// started (a slow service, a quick instructor): the last votes it brings go
// into the poll of the question that ended, which is saved and whose totals
// are posted again; the question now running is left alone.
TEST_F(BrowserVotingTest, AQuestionsLastVotesAreKeptWhenTheNextHasStarted)
{
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 1);
    // Two late votes that no tick fetches.
    browserVote(QStringLiteral("bob"), QStringLiteral("B"));
    browserVote(QStringLiteral("cy"), QStringLiteral("B"));
    ASSERT_TRUE(session->save());
    // Play again at once: the next question starts before the end's reply.
    startQuestion(QStringLiteral("Q2"));
    ASSERT_TRUE(waitFor([&] { return client.callsInFlight() == 0; }));

    const std::shared_ptr<PollData> first = session->poll(0);
    EXPECT_EQ(first->Counts[2], 3);
    EXPECT_NE(first->participant(QStringLiteral("cy")), nullptr);
    EXPECT_EQ(session->poll(1)->rawVoteCount(), 0);
    QFile file(session->dataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("bob") && written.contains("cy"));
    const QJsonObject web = webSession();
    const QJsonObject totals = web.value(QStringLiteral("totals")).toArray().last().toObject();
    EXPECT_EQ(totals.value(QStringLiteral("IdX")).toString(), QStringLiteral("1"));
    EXPECT_EQ(totals.value(QStringLiteral("B")).toString(), QStringLiteral("3"));
    // The question now running was not ended by that save.
    EXPECT_EQ(calls(QStringLiteral("EndPollingMAC")), 1);
    const QJsonArray questions = web.value(QStringLiteral("questions")).toArray();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions.at(1).toObject().value(QStringLiteral("open")).toBool());
}

// A well-formed envelope around a votes document cut short is a failed
// fetch like any other: the marker shows once fetches keep failing.
TEST_F(BrowserVotingTest, AnUnreadableVotesDocumentIsAFailedFetch)
{
    openWebSession();
    startQuestion(QStringLiteral("Q1"));
    standIn.setMode(QStringLiteral("cut-votes"), QStringLiteral("FetchVotesMAC"));
    tickAndFetch();
    tickAndFetch();
    EXPECT_TRUE(voting.inTrouble());
    const QString told = voting.troubleText();
    EXPECT_TRUE(told.contains(QStringLiteral("Fetching the browser votes failed (2 calls in a row)"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("its reply could not be read (malformed votes")))
        << told.toStdString();
    EXPECT_TRUE(voting.studentWebPolling().isEmpty());
    standIn.setMode(QStringLiteral("normal"));
    tickAndFetch();
    EXPECT_FALSE(voting.inTrouble());
}

// A web session that cannot be opened at Start is told once, in plain words
// saying why and what to do; the marker stays and says the same.
TEST_F(BrowserVotingTest, AWebSessionNotOpenedAtStartIsTold)
{
    const QString goodConfig = readFile(QStringLiteral("Web_Voting_Config.Xml"));
    // The same service with its Basic login switched on.
    const QByteArray withLogin = goodConfig.toUtf8().replace(
        "wsNameSpace=", "AuthFlag=\"TRUE\" AuthUsr=\"dQ==\" AuthPwd=\"cA==\" wsNameSpace=");
    const struct
    {
        const char *what;
        const char *mode;   // of the stand-in's session start, or null
        QByteArray config;  // written in place of the good one, or empty
        const char *told;
    } rows[] = {
        // The reason is told where the instructor reads it.
        {"configuration file broken", nullptr, "<WebVoting><Service wsHost=\"http://127.0.0.1/\"",
         "Web_Voting_Config.Xml cannot be read: it is not well-formed XML: line 1: "},
        {"no reply", "refuse", {}, "The web service did not answer ("},
        {"refused login", "status-fail", {}, "The web service refused the request (\"Stand-in refusal\")"},
        // No login was sent: the service asks for one.
        {"login asked for", "http401", {},
         "The web service asks for a login (HTTP 401 Unauthorized), and Tallix sent none: "
         "Web_Voting_Config.Xml does not switch the login on (AuthFlag)."},
        {"refused Basic login", "http401", withLogin,
         "The web service refused this program's login (HTTP 401 Unauthorized). Check the user name and password "
         "(AuthUsr, AuthPwd)"},
        {"unreadable reply", "bad-base64", {}, "its reply could not be read"},
        // An error status is an answer of its own, not a reply misread.
        {"HTTP error", "http500", {}, "The web service answered HTTP 500 Internal Server Error instead of a reply."},
        {"credentials held back", nullptr,
         "<WebVoting><Service wsHost=\"http://192.0.2.1:9/service\" wsNameSpace=\"urn:x\"/>"
         "<InstDetails UserName=\"YWRhQGV4YW1wbGUuZWR1\" Pwd=\"cHc=\"/></WebVoting>",
         "The password was held back"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        writeFile(QStringLiteral("Web_Voting_Config.Xml"), row.config.isEmpty() ? goodConfig.toUtf8() : row.config);
        standIn.setMode(QStringLiteral("normal"));
        if (row.mode)
            standIn.setMode(QString::fromLatin1(row.mode), QStringLiteral("StartSessionMAC"));
        DialogUtils::ScriptedPresenter presenter;
        presenter.expectMessage();
        ASSERT_TRUE(voting.startSession(QStringLiteral("<Session/>")));
        ASSERT_TRUE(waitFor([&] { return client.callsInFlight() == 0; }));
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown().first().alert.message, QStringLiteral("Browser votes cannot be taken in this session"));
        const QString explained = presenter.shown().first().explanation;
        EXPECT_TRUE(explained.contains(QString::fromUtf8(row.told))) << explained.toStdString();
        EXPECT_TRUE(explained.contains(QStringLiteral("start the session again"))) << explained.toStdString();
        EXPECT_FALSE(voting.active());
        EXPECT_TRUE(voting.inTrouble());
        EXPECT_TRUE(voting.troubleText().contains(QString::fromUtf8(row.told))) << voting.troubleText().toStdString();
    }
    // Opened after all: nothing to tell, and the marker goes.
    writeFile(QStringLiteral("Web_Voting_Config.Xml"), goodConfig.toUtf8());
    standIn.setMode(QStringLiteral("normal"));
    openWebSession();
    EXPECT_FALSE(voting.inTrouble());
}

// The calls that change what the service holds reach it one after another,
// in the order they were asked for, whatever runs beside them: a question's
// end, its last fetch, its totals with the votes that fetch brought, and
// only then the next question's announcement.
TEST_F(BrowserVotingTest, AQuestionsCallsReachTheServiceInTheirOrder)
{
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    // A fetch under way when the question stops.
    standIn.setMode(QStringLiteral("hang"), QStringLiteral("FetchVotesMAC"), 1);
    timingOut([&] { voting.tick(); });
    ASSERT_TRUE(waitFor([&] { return calls(QStringLiteral("FetchVotesMAC")) == 1; }));
    ASSERT_TRUE(session->save());
    // The next question starts at once.
    session->newPoll(QStringLiteral("Q2"), QStringLiteral("A"));
    voting.announceQuestion();
    ASSERT_TRUE(waitFor([&] {
        return handled(QStringLiteral("StartPollingMAC 2")) && handled(QStringLiteral("PostTotalMAC 1")) && settled();
    }));

    EXPECT_EQ(handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("EndPollingMAC 1"), QStringLiteral("PostTotalMAC 1"),
                           QStringLiteral("StartPollingMAC 2")}));
    // The last fetch came between the end and the totals.
    const QStringList all = handledInOrder();
    EXPECT_EQ(all.indexOf(QStringLiteral("EndPollingMAC 1")) + 1, all.indexOf(QStringLiteral("FetchVotesMAC")));
    EXPECT_NE(session->poll(0)->participant(QStringLiteral("ann")), nullptr);
    const QJsonObject totals = webSession().value(QStringLiteral("totals")).toArray().last().toObject();
    EXPECT_EQ(totals.value(QStringLiteral("B")).toString(), QStringLiteral("1"));
}

// Another question's trouble holds the next announcement back only briefly:
// while the last question's end is under way without an answer, the
// announcement goes beside it once that call has run for the overtaking
// delay; the end, asked again, still goes before that question's totals.
TEST_F(BrowserVotingTest, AnotherQuestionsTroubleHoldsTheNextAnnouncementBackBriefly)
{
    voting.setOvertakeDelay(300);
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    // The service holds every end without answering.
    standIn.setMode(QStringLiteral("hang"), QStringLiteral("EndPollingMAC"));
    ASSERT_TRUE(session->save());
    session->newPoll(QStringLiteral("Q2"), QStringLiteral("A"));
    voting.announceQuestion();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 2")); }));
    EXPECT_FALSE(handled(QStringLiteral("EndPollingMAC 1")));
    EXPECT_FALSE(handled(QStringLiteral("PostTotalMAC 1")));
    EXPECT_GE(voting.stepsWaiting(), 2);

    standIn.setMode(QStringLiteral("normal"));
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));
    const QStringList steps = handledStepsInOrder();
    EXPECT_LT(steps.indexOf(QStringLiteral("EndPollingMAC 1")), steps.indexOf(QStringLiteral("PostTotalMAC 1")));
    EXPECT_NE(session->poll(0)->participant(QStringLiteral("ann")), nullptr);
    const QJsonArray questions = webSession().value(QStringLiteral("questions")).toArray();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions.at(1).toObject().value(QStringLiteral("open")).toBool());
}

// A question announced while the service is away is announced when it
// answers again, before that question's end.
TEST_F(BrowserVotingTest, AnAnnouncementLostInAnOutageGoesWhenTheServiceAnswersAgain)
{
    openWebSession();
    standIn.setMode(QStringLiteral("refuse"));
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    session->newPoll(QStringLiteral("Q1"), QStringLiteral("B"));
    voting.announceQuestion();
    tickAndFetch();
    ASSERT_TRUE(waitFor([&] { return voting.inTrouble(); }));
    const QString told = voting.troubleText();
    EXPECT_TRUE(told.contains(QStringLiteral("Announcing the question failed"))) << told.toStdString();

    standIn.setMode(QStringLiteral("normal"));
    browserVote(QStringLiteral("ann"), QStringLiteral("C"), 1);
    tickAndFetch();
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && client.callsInFlight() == 0; }));

    EXPECT_EQ(handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("EndPollingMAC 1"), QStringLiteral("PostTotalMAC 1")}));
    const QJsonArray questions = webSession().value(QStringLiteral("questions")).toArray();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().toObject().value(QStringLiteral("announcement")).toObject()
                  .value(QStringLiteral("QuestionName")).toString(),
              QStringLiteral("Q1"));
    EXPECT_NE(session->poll(-1)->participant(QStringLiteral("ann")), nullptr);
    EXPECT_FALSE(voting.inTrouble()) << voting.troubleText().toStdString();
}

// The service takes a question's end but answers after the client gave up,
// and the next question has started: the end and the last votes are asked
// for again, and the late votes go into that question's poll and file.
TEST_F(BrowserVotingTest, AQuestionWhoseEndIsAnsweredLateKeepsItsLastVotes)
{
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 1);
    // A late vote that no tick fetches.
    browserVote(QStringLiteral("bob"), QStringLiteral("C"));
    standIn.setMode(QStringLiteral("late"), QStringLiteral("EndPollingMAC"), 1);
    bool saved = false;
    timingOut([&] { saved = session->save(); });
    ASSERT_TRUE(saved);
    session->newPoll(QStringLiteral("Q2"), QStringLiteral("A"));
    voting.announceQuestion();
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 2")) && settled(); }));

    EXPECT_NE(session->poll(0)->participant(QStringLiteral("bob")), nullptr);
    EXPECT_EQ(session->poll(0)->Counts[3], 1);
    EXPECT_EQ(session->poll(1)->rawVoteCount(), 0);
    QFile file(session->dataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("bob"));
    const QJsonObject web = webSession();
    const QJsonObject totals = web.value(QStringLiteral("totals")).toArray().last().toObject();
    EXPECT_EQ(totals.value(QStringLiteral("IdX")).toString(), QStringLiteral("1"));
    EXPECT_EQ(totals.value(QStringLiteral("C")).toString(), QStringLiteral("1"));
    // The end asked again after the client gave up; the announcement went
    // while the end waited to be asked again.
    const QStringList steps = handledStepsInOrder();
    EXPECT_EQ(steps.count(QStringLiteral("EndPollingMAC 1")), 2);
    EXPECT_LT(steps.indexOf(QStringLiteral("EndPollingMAC 1")), steps.indexOf(QStringLiteral("StartPollingMAC 2")));
    EXPECT_LT(steps.lastIndexOf(QStringLiteral("EndPollingMAC 1")), steps.indexOf(QStringLiteral("PostTotalMAC 1")));
}

// A call the service keeps refusing, or answers unusably, is asked again a
// few times at most and then given up, logged and told; the question's last
// votes are still fetched when only its end fails, its totals are posted and
// the next question is announced. Once the service takes such calls again
// the marker goes.
TEST_F(BrowserVotingTest, ACallTheServiceKeepsFailingIsGivenUpAndHoldsNothingUp)
{
    const struct
    {
        const char *mode;
        const char *method;
        int endCalls;      // EndPollingMAC calls of the first save
        int lastFetches;   // the end's last FetchVotesMAC calls
        bool annFetched;   // the end's last fetch brought ann's vote
        const char *given; // what is told as given up
        const char *logged;
    } rows[] = {
        {"http500", "EndPollingMAC", 3, 1, true, "the end of question 1", "after 3 calls: the service answered HTTP 500"},
        {"status-fail", "EndPollingMAC", 1, 1, true, "the end of question 1", "after 1 call: the service refused it"},
        {"http403", "FetchVotesMAC", 1, 1, false, "the last browser votes of question 1",
         "after 1 call: the service refused the login (HTTP 403"},
        {"cut-votes", "FetchVotesMAC", 1, 3, false, "the last browser votes of question 1",
         "after 3 calls: the reply could not be read"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        LogFileUtils::resetForTesting();
        openAfresh();
        const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
        browserVote(QStringLiteral("ann"), QStringLiteral("B"));
        session->recordVote(1, QStringLiteral("remote1"), -1, -1);
        // Every call of that method, from now on.
        standIn.setMode(QString::fromLatin1(row.mode), QString::fromLatin1(row.method));
        const int fetchesBefore = calls(QStringLiteral("FetchVotesMAC"));
        ASSERT_TRUE(session->save());
        session->newPoll(QStringLiteral("Q2"), QStringLiteral("A"));
        voting.announceQuestion();
        ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 2")) && settled(); }));

        EXPECT_EQ(calls(QStringLiteral("EndPollingMAC")), row.endCalls);
        EXPECT_EQ(calls(QStringLiteral("FetchVotesMAC")) - fetchesBefore, row.lastFetches);
        EXPECT_EQ(session->poll(0)->participant(QStringLiteral("ann")) != nullptr, row.annFetched);
        EXPECT_TRUE(handled(QStringLiteral("PostTotalMAC 1")));
        QFile file(session->dataFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("remote1"));
        EXPECT_TRUE(voting.inTrouble());
        const QString told = voting.troubleText();
        EXPECT_TRUE(told.contains(QStringLiteral("Given up, never to reach the service: %1.").arg(QLatin1String(row.given))))
            << told.toStdString();
        const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
        EXPECT_TRUE(log.contains(QStringLiteral("Browser voting gave up %1 %2").arg(QLatin1String(row.given), QLatin1String(row.logged))))
            << log.toStdString();

        // The service takes such calls again (the next question's end): the
        // marker goes; the action log keeps what was given up.
        standIn.setMode(QStringLiteral("normal"));
        ASSERT_TRUE(session->save());
        ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 2")) && settled(); }));
        EXPECT_FALSE(voting.inTrouble()) << voting.troubleText().toStdString();
    }
}

// After a question stops, its end and totals going through do not take the
// marker away while fetches still fail: it follows what still fails.
TEST_F(BrowserVotingTest, TheMarkerFollowsWhatStillFails)
{
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    // The two ticks' fetches and the first try of the question's last fetch
    // fail; its next try waits at the service until the test lets it go, so
    // the marker is read while that fetch has failed after the end went
    // through, however slowly the machine gets there.
    standIn.setMode(QStringLiteral("http500"), QStringLiteral("FetchVotesMAC"), 3);
    standIn.setMode(QStringLiteral("hold"), QStringLiteral("FetchVotesMAC"), 1);
    tickAndFetch();
    tickAndFetch();
    ASSERT_TRUE(voting.inTrouble());
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("EndPollingMAC 1")) && calls(QStringLiteral("FetchVotesMAC")) == 4; }));
    EXPECT_TRUE(voting.inTrouble());
    const QString told = voting.troubleText();
    EXPECT_TRUE(told.contains(QStringLiteral("Fetching the browser votes failed ("))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Ending the question"))) << told.toStdString();

    standIn.control(QStringLiteral("release"));
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && client.callsInFlight() == 0; }));
    EXPECT_NE(session->poll(0)->participant(QStringLiteral("ann")), nullptr);
    EXPECT_FALSE(voting.inTrouble()) << voting.troubleText().toStdString();
}

// The web session's end goes after the steps asked for before it, and the
// program's end waits for all of them.
TEST_F(BrowserVotingTest, TheSessionsEndComesLast)
{
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    ASSERT_TRUE(session->save());
    voting.endSession(QStringLiteral("Bio"));
    voting.finishSteps(60000);
    EXPECT_TRUE(settled());
    EXPECT_EQ(handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("EndPollingMAC 1"), QStringLiteral("PostTotalMAC 1"),
                           QStringLiteral("EndSessionMAC")}));
}

// One question's call that the service never answers (its end, or its last
// fetch) holds up that question's later steps only: the next question is
// announced, and its end, last votes and totals go while the call still
// hangs. Once it ends, its own question's steps follow in their order.
TEST_F(BrowserVotingTest, ACallThatNeverReturnsHoldsUpOnlyItsOwnQuestion)
{
    voting.setOvertakeDelay(300);
    for (const char *method : {"EndPollingMAC", "FetchVotesMAC"}) {
        SCOPED_TRACE(method);
        openAfresh();
        const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
        browserVote(QStringLiteral("ann"), QStringLiteral("B"));
        // The first such call, question 1's, is never answered.
        standIn.setMode(QStringLiteral("hang"), QString::fromLatin1(method), 1);
        ASSERT_TRUE(session->save());
        ASSERT_TRUE(waitFor([&] { return calls(QString::fromLatin1(method)) == 1; }));

        announceBesideTheHangingCall(*session, QStringLiteral("Q2"));
        browserVote(QStringLiteral("bob"), QStringLiteral("C"));
        ASSERT_TRUE(session->save());
        ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 2")); }));
        EXPECT_TRUE(handled(QStringLiteral("EndPollingMAC 2")));
        EXPECT_NE(session->poll(1)->participant(QStringLiteral("bob")), nullptr);
        EXPECT_FALSE(handled(QStringLiteral("PostTotalMAC 1")));
        EXPECT_EQ(session->poll(0)->participant(QStringLiteral("ann")), nullptr);

        // The service lets the call go: question 1's steps follow.
        standIn.setMode(QStringLiteral("normal"));
        ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));
        const QStringList steps = handledStepsInOrder();
        EXPECT_LT(steps.indexOf(QStringLiteral("EndPollingMAC 1")), steps.indexOf(QStringLiteral("PostTotalMAC 1")));
        EXPECT_NE(session->poll(0)->participant(QStringLiteral("ann")), nullptr);
        voting.endSession(QStringLiteral("Bio"));
        voting.finishSteps(60000);
    }
}

// At the program's end a call the service never answers is cut where the
// calls it keeps time for still have theirs, and no later. A question's end
// keeps its reserve for its last fetch: cut, its last fetch still goes and
// brings the votes, then the totals and the web session's end; the ends,
// sent and never answered, are told as such, not as not taken. A last fetch
// keeps none: it may take all that is left, and the totals and the web
// session's end, which only report, are then never sent and told as not
// taken; they never reach the service, however late the cut and the end's
// wait come on a busy machine.
TEST_F(BrowserVotingTest, TheProgramsEndGivesACallThatNeverReturnsOnlyWhatTheCallsAfterItDoNotNeed)
{
    voting.setOvertakeDelay(300);
    // Far longer than any answered call needs.
    voting.setFinishingReserve(10000);
    const struct
    {
        const char *method;
        int bound;
        bool votesFetched; // the last fetches brought the late votes
        bool reported;     // the totals and the web session's end went
        QStringList notTaken;
        QStringList unconfirmed;
        QStringList votesMissing;
    } rows[] = {
        {"EndPollingMAC", 20000, true, true, {},
         {QStringLiteral("the end of question 1 (no whole reply within "),
          QStringLiteral("the end of question 2 (no whole reply within ")},
         {}},
        {"FetchVotesMAC", 10000, false, false,
         {QStringLiteral("the answer totals of question 1 (no time left to send it)"),
          QStringLiteral("the answer totals of question 2 (no time left to send it)"),
          QStringLiteral("the end of the web session (no time left to send it)")},
         {},
         {QStringLiteral("the last browser votes of question 1 (no whole reply within "),
          QStringLiteral("the last browser votes of question 2 (no whole reply within ")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.method);
        openAfresh();
        standIn.setMode(QStringLiteral("hang"), QString::fromLatin1(row.method));
        const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
        browserVote(QStringLiteral("ann"), QStringLiteral("B"));
        ASSERT_TRUE(session->save());
        announceBesideTheHangingCall(*session, QStringLiteral("Q2"));
        browserVote(QStringLiteral("bob"), QStringLiteral("C"));
        ASSERT_TRUE(session->save());
        // Both questions' calls hang, one beside the other.
        ASSERT_TRUE(waitFor([&] { return calls(QString::fromLatin1(row.method)) == 2; }));

        voting.endSession(QStringLiteral("Bio"));
        BrowserVoting::Unfinished unfinished = voting.finishSteps(row.bound);
        EXPECT_EQ(client.callsInFlight(), 0);
        const QStringList steps = handledStepsInOrder();
        EXPECT_EQ(steps.contains(QStringLiteral("PostTotalMAC 1")), row.reported) << steps.join(u' ').toStdString();
        EXPECT_EQ(steps.contains(QStringLiteral("PostTotalMAC 2")), row.reported) << steps.join(u' ').toStdString();
        EXPECT_EQ(steps.last() == QStringLiteral("EndSessionMAC"), row.reported) << steps.join(u' ').toStdString();
        // What is told as not taken never reached the service.
        EXPECT_EQ(calls(QStringLiteral("PostTotalMAC")), row.reported ? 2 : 0);
        EXPECT_EQ(calls(QStringLiteral("EndSessionMAC")), row.reported ? 1 : 0);
        EXPECT_EQ(session->poll(0)->participant(QStringLiteral("ann")) != nullptr, row.votesFetched);
        EXPECT_EQ(session->poll(1)->participant(QStringLiteral("bob")) != nullptr, row.votesFetched);
        for (auto [told, expected] : {std::pair{unfinished.notTaken, row.notTaken},
                                      std::pair{unfinished.unconfirmed, row.unconfirmed},
                                      std::pair{unfinished.votesMissing, row.votesMissing}}) {
            ASSERT_EQ(told.size(), expected.size()) << told.join(u'\n').toStdString();
            told.sort(); // as the rows name them
            for (qsizetype i = 0; i < told.size(); ++i)
                EXPECT_TRUE(told.at(i).startsWith(expected.at(i))) << told.join(u'\n').toStdString();
        }
    }
}

// At the program's end a report the service takes but never answers (its
// answer lost on the way) is cut like any call; it is told as sent and not
// answered, never as not taken. The web session's end after it still goes.
TEST_F(BrowserVotingTest, AtTheProgramsEndACallTakenButNotAnsweredIsNotToldAsNotTaken)
{
    // Far longer than any answered call needs.
    voting.setFinishingReserve(10000);
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    standIn.setMode(QStringLiteral("late"), QStringLiteral("PostTotalMAC"), 1);
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")); }));

    voting.endSession(QStringLiteral("Bio"));
    const BrowserVoting::Unfinished unfinished = voting.finishSteps(20000);
    EXPECT_TRUE(unfinished.notTaken.isEmpty()) << unfinished.notTaken.join(u'\n').toStdString();
    ASSERT_EQ(unfinished.unconfirmed.size(), 1);
    EXPECT_TRUE(unfinished.unconfirmed.first().startsWith(
        QStringLiteral("the answer totals of question 1 (no whole reply within ")))
        << unfinished.unconfirmed.first().toStdString();
    EXPECT_EQ(handledStepsInOrder().last(), QStringLiteral("EndSessionMAC"));
    EXPECT_NE(session->poll(0)->participant(QStringLiteral("ann")), nullptr);
}

// Another call answered ends the wait of a step that reached no service,
// which is likely to be reached now too, but not of one the service
// answered with an error: that one keeps its gap, so its tries stay apart.
TEST_F(BrowserVotingTest, AnotherCallAnsweredEndsOnlyTheWaitOfAStepThatReachedNoService)
{
    // A gap far longer than any wait of the test.
    voting.setRetryDelay(3600000);
    voting.setOvertakeDelay(0);
    const struct
    {
        const char *mode;
        int endCalls; // EndPollingMAC calls once the next question is announced
    } rows[] = {
        {"http500", 1},
        {"hang", 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        openAfresh();
        const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
        standIn.setMode(QString::fromLatin1(row.mode), QStringLiteral("EndPollingMAC"), 1);
        bool saved = false;
        timingOut([&] { saved = session->save(); });
        ASSERT_TRUE(saved);
        ASSERT_TRUE(waitFor([&] { return voting.retryPending(); }));
        session->newPoll(QStringLiteral("Q2"), QStringLiteral("A"));
        voting.announceQuestion();
        ASSERT_TRUE(waitFor([&] {
            return handled(QStringLiteral("StartPollingMAC 2")) && client.callsInFlight() == 0
                && calls(QStringLiteral("EndPollingMAC")) >= row.endCalls;
        }));
        EXPECT_EQ(calls(QStringLiteral("EndPollingMAC")), row.endCalls);
        EXPECT_EQ(voting.retryPending(), row.endCalls == 1);
        // What is left goes, so the next row begins with nothing queued.
        voting.endSession(QStringLiteral("Bio"));
        voting.finishSteps(60000);
        EXPECT_TRUE(settled());
    }
}

// The web session ends (the program's end) while a step waits to be asked
// again: what is left goes at once, each step once more and the session's
// end last, without waiting for the gap; nothing is asked again after that.
TEST_F(BrowserVotingTest, AnEndInTheRetryGapSendsWhatIsLeftAtOnce)
{
    // A gap far longer than any wait of the test.
    voting.setRetryDelay(3600000);
    for (const bool serviceBack : {true, false}) {
        SCOPED_TRACE(serviceBack ? "the service answers again" : "the service keeps failing");
        openAfresh();
        const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
        browserVote(QStringLiteral("ann"), QStringLiteral("B"));
        if (serviceBack)
            standIn.setMode(QStringLiteral("http500"), QStringLiteral("EndPollingMAC"), 1);
        else
            standIn.setMode(QStringLiteral("http500"));
        ASSERT_TRUE(session->save());
        ASSERT_TRUE(waitFor([&] { return voting.retryPending(); }));
        EXPECT_EQ(client.callsInFlight(), 0);

        voting.endSession(QStringLiteral("Bio"));
        voting.finishSteps(60000);
        EXPECT_TRUE(settled());
        EXPECT_EQ(calls(QStringLiteral("EndPollingMAC")), 2);
        EXPECT_EQ(calls(QStringLiteral("EndSessionMAC")), 1);
        EXPECT_EQ(calls(QStringLiteral("PostTotalMAC")), 1);
        if (serviceBack) {
            EXPECT_EQ(handledStepsInOrder(),
                      (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                                   QStringLiteral("EndPollingMAC 1"), QStringLiteral("PostTotalMAC 1"),
                                   QStringLiteral("EndSessionMAC")}));
            EXPECT_NE(session->poll(0)->participant(QStringLiteral("ann")), nullptr);
            EXPECT_FALSE(webSession().value(QStringLiteral("open")).toBool());
        }
    }
}

// A question started before the service has answered the web session's
// start is announced once it has, before its end and totals; so is one
// started after "Stop Nimbra Session" and a new Start, in the new web session.
TEST_F(BrowserVotingTest, AQuestionStartedWhileTheSessionOpensIsAnnouncedOnceItIsOpen)
{
    standIn.setMode(QStringLiteral("hold"), QStringLiteral("StartSessionMAC"), 1);
    ASSERT_TRUE(voting.startSession(QStringLiteral("<Session><Cd CourseName=\"Bio\"/></Session>")));
    ASSERT_TRUE(waitFor([&] { return calls(QStringLiteral("StartSessionMAC")) == 1; }));
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    session->newPoll(QStringLiteral("Q1"), QStringLiteral("B"));
    voting.announceQuestion();
    EXPECT_EQ(voting.tick(), 0);
    session->recordVote(1, QStringLiteral("remote1"), -1, -1);
    ASSERT_TRUE(session->save());
    EXPECT_EQ(voting.stepsWaiting(), 3);
    EXPECT_FALSE(handled(QStringLiteral("StartSessionMAC")));

    standIn.control(QStringLiteral("release"));
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));
    EXPECT_EQ(handledStepsInOrder(),
              (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1"),
                           QStringLiteral("EndPollingMAC 1"), QStringLiteral("PostTotalMAC 1")}));

    // Stopped, and started again while the next question is about to run.
    voting.endSession(QStringLiteral("Bio"));
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("EndSessionMAC")) && settled(); }));
    standIn.setMode(QStringLiteral("hold"), QStringLiteral("StartSessionMAC"), 1);
    ASSERT_TRUE(voting.startSession(QStringLiteral("<Session><Cd CourseName=\"Bio\"/></Session>")));
    session->newPoll(QStringLiteral("Q2"), QStringLiteral("A"));
    voting.announceQuestion();
    ASSERT_TRUE(waitFor([&] { return calls(QStringLiteral("StartSessionMAC")) == 2; }));
    standIn.control(QStringLiteral("release"));
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("StartPollingMAC 2")) && settled(); }));
    const QJsonArray sessions = standIn.state().value(QStringLiteral("sessions")).toArray();
    ASSERT_EQ(sessions.size(), 2);
    const QJsonArray second = sessions.at(1).toObject().value(QStringLiteral("questions")).toArray();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.first().toObject().value(QStringLiteral("idx")).toInt(), 2);
    EXPECT_EQ(voting.WsSessionID(), QStringLiteral("WS0002"));
}

// A start the service never answers takes the steps that waited for it
// along: nothing of that session is sent.
TEST_F(BrowserVotingTest, AStartThatFailsSendsNothingThatWaitedForIt)
{
    standIn.setMode(QStringLiteral("hang"), QStringLiteral("StartSessionMAC"), 1);
    DialogUtils::ScriptedPresenter presenter;
    presenter.expectMessage();
    bool started = false;
    timingOut([&] { started = voting.startSession(QStringLiteral("<Session/>")); });
    ASSERT_TRUE(started);
    // Asked for before the event loop runs: the start cannot have ended.
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    session->newPoll(QStringLiteral("Q1"), QStringLiteral("B"));
    voting.announceQuestion();
    ASSERT_EQ(voting.stepsWaiting(), 1);
    // The client gives the held start up after its time-out.
    ASSERT_TRUE(waitFor([&] { return !presenter.shown().isEmpty() && settled(); }));
    EXPECT_EQ(calls(QStringLiteral("StartPollingMAC")), 0);
    EXPECT_FALSE(voting.active());
}

// A course folder moved away (or its configuration file removed) while a
// web session is open: the session goes on with what it read at its start,
// the question's end, last fetch and totals go, the next question is
// announced and fetched, the web session ends, and the file's absence is
// told in the marker and the action log.
TEST_F(BrowserVotingTest, AWebSessionGoesOnWhenItsConfigurationFileIsGone)
{
    LogFileUtils::resetForTesting();
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    tickAndFetch();
    ASSERT_TRUE(QFile::remove(dirPath() + QStringLiteral("/Web_Voting_Config.Xml")));
    // Fetched, not yet recorded: the save takes it.
    EXPECT_EQ(tickAndFetch(), 1);
    EXPECT_TRUE(voting.active());
    EXPECT_TRUE(voting.inTrouble());
    EXPECT_TRUE(voting.troubleText().contains(QStringLiteral("Web_Voting_Config.Xml is no longer in the course folder")))
        << voting.troubleText().toStdString();
    EXPECT_TRUE(LogFileUtils::RecentActions(QStringLiteral("\n")).contains(QStringLiteral("the web session goes on")));
    browserVote(QStringLiteral("bob"), QStringLiteral("C"));
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));
    EXPECT_NE(session->poll(0)->participant(QStringLiteral("bob")), nullptr);

    const std::shared_ptr<Lecture> same = startQuestion(QStringLiteral("Q2"));
    browserVote(QStringLiteral("cy"), QStringLiteral("A"));
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 1);
    voting.endSession(QStringLiteral("Bio"));
    voting.finishSteps(60000);
    EXPECT_TRUE(handled(QStringLiteral("EndSessionMAC")));
    EXPECT_FALSE(webSession().value(QStringLiteral("open")).toBool());
}

// A browser vote's time lies within its question: seconds since its start
// while it runs, and the question's length for a vote that reaches Tallix
// after the stop (the question's end's last fetch).
TEST_F(BrowserVotingTest, ABrowserVotesTimeLiesWithinItsQuestion)
{
    Ticks::FakeTicks ticks;
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    const std::shared_ptr<PollData> poll = session->poll(0);
    poll->start();
    ticks.advance(120);
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 1);
    browserVote(QStringLiteral("bob"), QStringLiteral("C"));
    ticks.advance(240);
    poll->stop();
    // Fetched 41 s later, by the end's last fetch.
    ticks.advance(2460);
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(waitFor([&] { return poll->participant(QStringLiteral("bob")) && settled(); }));
    EXPECT_DOUBLE_EQ(poll->participant(QStringLiteral("ann"))->Time, 2.0);
    EXPECT_DOUBLE_EQ(poll->participant(QStringLiteral("bob"))->Time, 6.0);
    const Lecture stored(session->lectureID());
    ASSERT_EQ(stored.pollCount(), 1);
    ASSERT_NE(stored.poll(0)->participant(QStringLiteral("bob")), nullptr);
    EXPECT_DOUBLE_EQ(stored.poll(0)->participant(QStringLiteral("bob"))->Time, 6.0);
}

// A fetch of the ticks answered after its question's stop, or once the next
// question has started, brings votes no tick records: they go into that
// question's poll and file as they come, and its totals are posted again,
// so the marker's "Votes already fetched are kept in the session file"
// holds even when the question's last fetch is then refused every time.
TEST_F(BrowserVotingTest, VotesAFetchBringsAfterTheStopAreSavedThoughTheLastFetchFails)
{
    for (const bool nextStarted : {false, true}) {
        SCOPED_TRACE(nextStarted ? "answered once the next question has started" : "answered after the stop");
        LogFileUtils::resetForTesting();
        openAfresh();
        const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
        browserVote(QStringLiteral("ann"), QStringLiteral("B"));
        // The tick's fetch is answered after 2 s; every fetch after it is
        // refused.
        standIn.setMode(QStringLiteral("delay"), QStringLiteral("FetchVotesMAC"), 1, 2000);
        standIn.setMode(QStringLiteral("http500"), QStringLiteral("FetchVotesMAC"));
        voting.tick();
        // Stopped and saved before that answer can come.
        session->poll(0)->stop();
        ASSERT_TRUE(session->save());
        if (nextStarted) {
            session->newPoll(QStringLiteral("Q2"), QStringLiteral("A"));
            voting.announceQuestion();
        }
        ASSERT_TRUE(waitFor([&] {
            return calls(QStringLiteral("FetchVotesMAC")) == 1 + BrowserVoting::kMaxTries && !voting.isThreadRunning()
                && settled();
        }));

        EXPECT_NE(session->poll(0)->participant(QStringLiteral("ann")), nullptr);
        if (nextStarted) {
            EXPECT_EQ(session->poll(1)->rawVoteCount(), 0);
        }
        const Lecture stored(session->lectureID());
        ASSERT_GE(stored.pollCount(), 1);
        EXPECT_NE(stored.poll(0)->participant(QStringLiteral("ann")), nullptr);
        const QJsonObject totals = webSession().value(QStringLiteral("totals")).toArray().last().toObject();
        EXPECT_EQ(totals.value(QStringLiteral("IdX")).toString(), QStringLiteral("1"));
        EXPECT_EQ(totals.value(QStringLiteral("B")).toString(), QStringLiteral("1"));
        const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
        EXPECT_TRUE(log.contains(QStringLiteral("Browser voting gave up the last browser votes of question 1 after 3 "
                                                "calls")))
            << log.toStdString();
    }
}

// A session resumed at a service that keeps the votes cast in it: a save
// that is no question's stop (a correct answer chosen on the chart) neither
// ends nor fetches a question this web session did not announce, and the
// votes the file holds keep their answer, time and attempts.
TEST_F(BrowserVotingTest, AResumedSessionsSaveLeavesItsBrowserVotesAsCast)
{
    Ticks::FakeTicks ticks;
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    session->poll(0)->start();
    ticks.advance(247);
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 1);
    ticks.advance(233);
    session->poll(0)->stop();
    ASSERT_TRUE(session->save());
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC 1")) && settled(); }));
    voting.endSession(QStringLiteral("Bio"));
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("EndSessionMAC")) && settled(); }));
    const Lecture cast(session->lectureID());
    const PollData::Participant *asCast = cast.poll(0)->participant(QStringLiteral("ann"));
    ASSERT_NE(asCast, nullptr);
    EXPECT_NEAR(asCast->Time, 247 / 60.0, 0.001);
    EXPECT_EQ(asCast->NTries, 1);

    // Resume, and a new web session to which the service gives the same ID,
    // with ann's vote of question 1 still in it.
    const auto resumed = std::make_shared<Lecture>(session->lectureID());
    Voting::SetCurrentSession(resumed);
    standIn.setMode(QStringLiteral("reopen"), QStringLiteral("StartSessionMAC"), 1);
    ASSERT_TRUE(voting.startSession(QStringLiteral("<Session><Cd CourseName=\"Bio\"/></Session>")));
    ASSERT_TRUE(waitFor([&] { return voting.active() && settled(); }));
    ASSERT_EQ(voting.WsSessionID(), QStringLiteral("WS0001"));
    ASSERT_EQ(webSession().value(QStringLiteral("votes")).toArray().size(), 1);
    const int fetches = calls(QStringLiteral("FetchVotesMAC"));

    resumed->poll(0)->setCorrectAnswer(2);
    resumed->poll(0)->showAnswer = true;
    ASSERT_TRUE(resumed->save());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(calls(QStringLiteral("EndPollingMAC")), 1);
    EXPECT_EQ(calls(QStringLiteral("FetchVotesMAC")), fetches);
    const Lecture saved(session->lectureID());
    for (const Lecture *now : {static_cast<const Lecture *>(resumed.get()), &saved}) {
        const PollData::Participant *ann = now->poll(0)->participant(QStringLiteral("ann"));
        ASSERT_NE(ann, nullptr);
        EXPECT_EQ(ann->Vote, asCast->Vote);
        EXPECT_EQ(ann->Time, asCast->Time);
        EXPECT_EQ(ann->NTries, asCast->NTries);
        EXPECT_EQ(now->poll(0)->rawVoteCount(), 1);
    }
    EXPECT_EQ(saved.poll(0)->correctAnswer(), 2);
}

// Browser students are told apart as the session tells its rows apart: by
// their letters on whole characters, without regard to case. KIM.LEE is
// kim.lee, and so are IDs of letters beyond the Basic Multilingual Plane in
// any case (Deseret, Osage, Warang Citi, Adlam); yılmaz.e (a dotless i) is
// not yilmaz.e, nor is weiß.anna weiss.anna, nor İpek ipek. The whole road
// of a class of two days: the fetch into the poll, the session file read
// back, and in the session resumed from it the next day's question, fetched
// in a new web session, where the first student may spell the ID in yet
// another case; each student keeps a row and a vote of their own.
TEST_F(BrowserVotingTest, BrowserStudentsAreToldApartByTheirLettersWithoutRegardToCase)
{
    const struct
    {
        const char *first;
        const char *second;
        bool one;                    // one student
        const char *later = nullptr; // the first student's ID the next day, when spelt otherwise
    } rows[] = {
        {"kim.lee", "KIM.LEE", true},
        {"\u00e4rztin.b", "\u00c4RZTIN.B", true},
        {"yilmaz.e", "y\u0131lmaz.e", false},
        {"YILMAZ.E", "y\u0131lmaz.e", false},
        {"weiss.anna", "wei\u00df.anna", false},
        {"WEISS.ANNA", "wei\u00df.anna", false},
        {"\u0130pek", "ipek", false},
        {"STRA\u1e9eE.K", "stra\u00dfe.k", true},
        {"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3", "\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c2", true},
        {"\u01c4ura.m", "\u01c6ura.m", true, "\u01c5ura.m"},
        {"\uff2b\uff29\uff2d", "\uff4b\uff49\uff4d", true},
        {"\U00010400\U00010401.x", "\U00010428\U00010429.x", true, "\U00010400\U00010429.x"},
        {"\U000104B0\U000104B1.o", "\U000104D8\U000104D9.o", true},
        {"\U000118A0\U000118A1.w", "\U000118C0\U000118C1.w", true},
        {"\U0001E900\U0001E901.a", "\U0001E922\U0001E923.a", true, "\U0001E922\U0001E901.a"},
        {"\U00010400.x", "\U00010401.x", false},
    };
    for (const auto &row : rows) {
        const QString first = QString::fromUtf8(row.first);
        const QString second = QString::fromUtf8(row.second);
        const QString later = row.later ? QString::fromUtf8(row.later) : first;
        SCOPED_TRACE((first + u'/' + second + u'/' + later).toStdString());
        // Each student's vote of each day (B, C; then D, E): one student
        // holds the later one.
        const auto expectRows = [&](const Lecture &session, int polls) {
            EXPECT_EQ(session.participants().size(), row.one ? 1 : 2) << session.participants().join(u' ').toStdString();
            for (int p = 0; p < polls; ++p) {
                SCOPED_TRACE(p);
                const PollData::Participant *a = session.poll(p)->participant(first);
                const PollData::Participant *b = session.poll(p)->participant(second);
                ASSERT_NE(a, nullptr);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->Vote, 3 + 2 * p);
                EXPECT_EQ(a == b, row.one);
                if (!row.one) {
                    EXPECT_EQ(a->Vote, 2 + 2 * p);
                }
                EXPECT_EQ(session.poll(p)->uniqueVoteCount(), row.one ? 1 : 2);
            }
        };
        // The session file's rows, one per student.
        const auto expectFileRows = [&](const Lecture &session) {
            QFile file(session.dataFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = file.readAll().split('\n');
            ASSERT_GE(lines.size(), 11);
            // Ten header lines, then the rows, each ending in a line end.
            EXPECT_EQ(lines.size() - 11, row.one ? 1 : 2) << lines.mid(10).join('\n').toStdString();
        };
        const auto dayOfVotes = [&](const std::shared_ptr<Lecture> &session, const QString &name, const char *a,
                                    const char *b) {
            startQuestion(name);
            browserVote(session->pollCount() == 1 ? first : later, QString::fromLatin1(a));
            browserVote(second, QString::fromLatin1(b));
            tickAndFetch();
            tickAndFetch();
            ASSERT_TRUE(session->save());
            ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("PostTotalMAC %1").arg(session->pollCount())) && settled(); }));
            voting.endSession(QStringLiteral("Bio"));
            ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("EndSessionMAC")) && settled(); }));
        };

        openAfresh();
        const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
        ASSERT_NO_FATAL_FAILURE(dayOfVotes(session, QStringLiteral("Q1"), "B", "C"));
        expectRows(*session, 1);
        expectFileRows(*session);
        const QString id = session->lectureID();
        const auto resumed = std::make_shared<Lecture>(id);
        expectRows(*resumed, 1);

        // The next day: resumed, a new web session, its question 2.
        Voting::SetCurrentSession(resumed);
        standIn.control(QStringLiteral("reset"));
        openWebSession();
        ASSERT_NO_FATAL_FAILURE(dayOfVotes(resumed, QStringLiteral("Q2"), "D", "E"));
        expectRows(*resumed, 2);
        expectFileRows(*resumed);
        expectRows(Lecture(id), 2);
        EXPECT_FALSE(voting.inTrouble()) << voting.troubleText().toStdString();
    }
}

// A web session started anew while a question runs, at a service that keeps
// the votes cast before: a vote the poll holds already is not taken again,
// so its time and attempts stay as they were cast; a changed vote is taken.
TEST_F(BrowserVotingTest, AVoteThePollHoldsIsNotTakenAgainInANewWebSession)
{
    Ticks::FakeTicks ticks;
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    const std::shared_ptr<PollData> poll = session->poll(0);
    poll->start();
    ticks.advance(120);
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 1);
    voting.endSession(QStringLiteral("Bio"));
    ASSERT_TRUE(waitFor([&] { return handled(QStringLiteral("EndSessionMAC")) && settled(); }));
    ASSERT_TRUE(voting.startSession(QStringLiteral("<Session><Cd CourseName=\"Bio\"/></Session>")));
    ASSERT_TRUE(waitFor([&] { return voting.active() && calls(QStringLiteral("StartPollingMAC")) == 2 && settled(); }));

    // The service has ann's vote in the new web session as well.
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    ticks.advance(240);
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 0);
    EXPECT_DOUBLE_EQ(poll->participant(QStringLiteral("ann"))->Time, 2.0);
    EXPECT_EQ(poll->participant(QStringLiteral("ann"))->NTries, 1);
    EXPECT_EQ(poll->rawVoteCount(), 1);

    browserVote(QStringLiteral("ann"), QStringLiteral("C"));
    tickAndFetch();
    EXPECT_EQ(tickAndFetch(), 1);
    EXPECT_EQ(poll->participant(QStringLiteral("ann"))->Vote, 3);
    EXPECT_DOUBLE_EQ(poll->participant(QStringLiteral("ann"))->Time, 6.0);
    EXPECT_EQ(poll->participant(QStringLiteral("ann"))->NTries, 2);
}

// A slow service at the program's end: the question's end and last fetch,
// which bring the votes cast in the question's last seconds, take the time
// they need first, so those votes reach the file. So too when the quit
// comes while the question runs and the bound is counted from before its
// last save; the totals and the web session's end, which only report, go
// with what is left and are told when they could not.
TEST_F(BrowserVotingTest, AtTheProgramsEndASlowServiceStillGivesAQuestionsLastVotes)
{
    const struct
    {
        const char *what;
        int delay;             // each call of the service, in ms
        int reserve;           // what a call keeps for each one after it
        int bound;             // the program's end's bound, in ms
        bool fromBeforeTheSave; // the quit stops the question
        bool totalsTaken;
    } rows[] = {
        // An even share of the bound (a quarter) is less than a call takes.
        {"a quit after the question's stop", 2000, 200, 7500, false, true},
        // Were the reports' reserves kept from the calls that bring the
        // votes, these would get only an even share of the bound, less than
        // a call takes.
        {"a quit while the question runs", 3000, 20000, 11500, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        openAfresh();
        const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
        // Cast in the question's last seconds: no tick fetched it.
        browserVote(QStringLiteral("ann"), QStringLiteral("B"));
        standIn.setMode(QStringLiteral("delay"), QString(), 0, row.delay);
        voting.setFinishingReserve(row.reserve);
        if (row.fromBeforeTheSave)
            voting.beginFinishing(row.bound);
        ASSERT_TRUE(session->save());
        voting.endSession(QStringLiteral("Bio"));
        const BrowserVoting::Unfinished unfinished = voting.finishSteps(row.bound);

        const QStringList all = handledInOrder();
        EXPECT_EQ(all.indexOf(QStringLiteral("EndPollingMAC 1")) + 1, all.lastIndexOf(QStringLiteral("FetchVotesMAC")))
            << all.join(u' ').toStdString();
        EXPECT_NE(session->poll(0)->participant(QStringLiteral("ann")), nullptr);
        const Lecture stored(session->lectureID());
        ASSERT_EQ(stored.pollCount(), 1);
        EXPECT_NE(stored.poll(0)->participant(QStringLiteral("ann")), nullptr);
        for (const QString &lost : unfinished.notTaken + unfinished.unconfirmed + unfinished.votesMissing) {
            EXPECT_TRUE((!row.totalsTaken && lost.startsWith(QStringLiteral("the answer totals of question 1 (")))
                        || lost.startsWith(QStringLiteral("the end of the web session (")))
                << lost.toStdString();
        }
        // What is told as not taken never reached the service, however
        // slowly it answers what did.
        for (const QString &lost : unfinished.notTaken) {
            const QString method = lost.startsWith(QStringLiteral("the answer totals")) ? QStringLiteral("PostTotalMAC")
                                                                                         : QStringLiteral("EndSessionMAC");
            EXPECT_EQ(calls(method), 0) << lost.toStdString();
        }
    }
}

// The program's end counts its bound from the quit's start, before its last
// save: a save that took the whole bound leaves nothing more to send, and
// what is left is told as not taken.
TEST_F(BrowserVotingTest, TheProgramsEndCountsItsBoundFromTheQuitsStart)
{
    openWebSession();
    const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q1"));
    browserVote(QStringLiteral("ann"), QStringLiteral("B"));
    voting.beginFinishing(0);
    ASSERT_TRUE(session->save());
    voting.endSession(QStringLiteral("Bio"));
    const BrowserVoting::Unfinished unfinished = voting.finishSteps(60000);
    EXPECT_TRUE(unfinished.unconfirmed.isEmpty());
    EXPECT_EQ(unfinished.notTaken, (QStringList{QStringLiteral("the end of question 1 (no time left to send it)"),
                                     QStringLiteral("the answer totals of question 1 (no time left to send it)"),
                                     QStringLiteral("the end of the web session (no time left to send it)")}));
    EXPECT_EQ(unfinished.votesMissing,
              (QStringList{QStringLiteral("the last browser votes of question 1 (no time left to fetch them)")}));
    EXPECT_EQ(handledStepsInOrder(), (QStringList{QStringLiteral("StartSessionMAC"), QStringLiteral("StartPollingMAC 1")}));
    EXPECT_EQ(client.callsInFlight(), 0);
}

// A box that waits for the instructor on the way out holds the program's
// end's bound for as long as it is up, whenever it came up: a call under way
// then is cut by no bound (only its own time-out), a call asked for then
// goes however long the box has been up, and once the box closes the bound
// goes on with what was left of it, a call under way cut at it.
TEST_F(BrowserVotingTest, ABoxWaitingForTheInstructorHoldsTheProgramsEndsBound)
{
    constexpr int kBound = 1000;
    voting.setFinishingReserve(100);
    const struct
    {
        const char *what;
        bool boxFirst;     // the box is up before the program's end begins
        bool endHangs;     // the service never answers the web session's end
        bool endAskedFirst; // asked for before the box came up
    } rows[] = {
        {"a call under way as the box comes up", false, true, true},
        {"a call asked for while the box is up", false, false, false},
        {"the program's end begun under the box", true, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        openAfresh();
        if (row.endHangs)
            standIn.setMode(QStringLiteral("hang"), QStringLiteral("EndSessionMAC"));
        QElapsedTimer sinceTheEndsStart;
        QDeadlineTimer wholeBound;
        if (row.boxFirst)
            voting.holdFinishing(true);
        voting.beginFinishing(kBound);
        wholeBound = QDeadlineTimer(kBound);
        if (row.endAskedFirst) {
            sinceTheEndsStart.start();
            voting.endSession(QStringLiteral("Bio"));
        }
        voting.holdFinishing(true);
        // The box stays up past the whole bound.
        ASSERT_TRUE(waitFor([&] { return wholeBound.hasExpired(); }));
        if (!row.endAskedFirst) {
            sinceTheEndsStart.start();
            voting.endSession(QStringLiteral("Bio"));
        }
        ASSERT_TRUE(waitFor([&] { return calls(QStringLiteral("EndSessionMAC")) == 1; }));
        if (row.endHangs) {
            EXPECT_EQ(client.callsInFlight(), 1) << "cut while the box was up";
        } else {
            ASSERT_TRUE(waitFor([&] { return settled(); }));
        }
        const qint64 upTo = sinceTheEndsStart.elapsed();
        voting.holdFinishing(false);
        const BrowserVoting::Unfinished unfinished = voting.finishSteps(kLongTimeout);
        EXPECT_EQ(client.callsInFlight(), 0);
        EXPECT_TRUE(unfinished.notTaken.isEmpty()) << unfinished.notTaken.join(u'\n').toStdString();
        if (!row.endHangs) {
            EXPECT_TRUE(unfinished.isEmpty()) << unfinished.unconfirmed.join(u'\n').toStdString();
            EXPECT_EQ(handledStepsInOrder().last(), QStringLiteral("EndSessionMAC"));
            continue;
        }
        // Cut once what was left of the bound when the box came up had
        // passed again after it closed.
        ASSERT_EQ(unfinished.unconfirmed.size(), 1);
        static const QRegularExpression within(QStringLiteral("^the end of the web session \\(no whole reply within (\\d+) ms\\)$"));
        const QRegularExpressionMatch cut = within.match(unfinished.unconfirmed.first());
        ASSERT_TRUE(cut.hasMatch()) << unfinished.unconfirmed.first().toStdString();
        EXPECT_GT(cut.captured(1).toLongLong(), upTo + kBound / 2) << unfinished.unconfirmed.first().toStdString();
    }
}
