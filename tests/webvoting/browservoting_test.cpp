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
#include "support/preferences.h"
#include "testenv.h"
#include "waitfor.h"

#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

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
    EXPECT_EQ(voting.mergeVotes(root, 1), 2);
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

TEST_F(BrowserVotesTest, StudentIDsFromRepliesAreChecked)
{
    const struct
    {
        QString id;
        bool ok;
    } cases[] = {
        {QStringLiteral("s1234"), true},
        {QStringLiteral("ann.lee@example.edu"), true},
        {QStringLiteral("M\u00fcller"), true},
        {QString(), false},
        {QStringLiteral("a\"b"), false},
        {QStringLiteral("a,b"), false},
        {QStringLiteral("a\rb"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("a\x01" "b"), false},
        {QString(BrowserVoting::kMaxStudentID, u'x'), true},
        {QString(BrowserVoting::kMaxStudentID + 1, u'x'), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BrowserVoting::acceptableStudentID(c.id), c.ok) << c.id.toStdString();

    XmlElement root;
    root.children = {voteElement(QStringLiteral("x,\"=1"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1")),
                     voteElement(QStringLiteral("good"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"))};
    EXPECT_EQ(voting.mergeVotes(root, 1), 1);
    EXPECT_EQ(voting.studentWebPolling().first().RemoteID, QStringLiteral("good"));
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
        client.setTimeout(2000);
        steps = std::make_unique<SaveSteps>(voting);
        stopRegistered = std::make_unique<Seam<StopPollingHandler>::Scoped>(steps.get());
        totalsRegistered = std::make_unique<Seam<TotalsPoster>::Scoped>(steps.get());
    }

    void openWebSession()
    {
        ASSERT_TRUE(voting.startSession(QStringLiteral("<Session><Cd CourseName=\"Bio\"/></Session>")));
        ASSERT_TRUE(waitFor([&] { return !voting.WsSessionID().isEmpty(); }));
        EXPECT_EQ(voting.WsSessionID(), QStringLiteral("WS0001"));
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

    void browserVote(const QString &student, const QString &vote, int idx = 0)
    {
        QString query = QStringLiteral("student=%1&vote=%2").arg(student, vote);
        if (idx > 0)
            query += QStringLiteral("&idx=%1").arg(idx);
        standIn.control(QStringLiteral("vote"), query);
    }

    // One tick whose fetch has ended; the votes the tick before it fetched.
    int tickAndFetch()
    {
        const int recorded = voting.tick();
        EXPECT_TRUE(waitFor([&] { return !voting.isThreadRunning(); }));
        return recorded;
    }

    int calls(const QString &method)
    {
        int n = 0;
        for (const QJsonValue &c : standIn.state().value(QStringLiteral("calls")).toArray())
            n += c.toObject().value(QStringLiteral("method")).toString() == method;
        return n;
    }

    QJsonObject webSession() { return standIn.state().value(QStringLiteral("sessions")).toArray().first().toObject(); }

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

TEST_F(BrowserVotingTest, EveryFaultLeavesTheSessionFileWritten)
{
    openWebSession();
    const char *modes[] = {"hang", "close-after-headers", "refuse", "http401", "http404", "http500", "bad-outer-xml",
                           "no-response-element", "empty-result", "bad-base64", "bad-inner-xml", "status-fail",
                           "status-fail-no-message"};
    int question = 0;
    for (const char *mode : modes) {
        SCOPED_TRACE(mode);
        standIn.setMode(QStringLiteral("normal"));
        const std::shared_ptr<Lecture> session = startQuestion(QStringLiteral("Q%1").arg(++question));
        browserVote(QStringLiteral("ann"), QStringLiteral("B"));
        standIn.setMode(QString::fromLatin1(mode));
        voting.tick();
        session->recordVote(1, QStringLiteral("remote1"), -1, -1);
        ASSERT_TRUE(session->save());
        EXPECT_TRUE(waitFor([&] { return client.callsInFlight() == 0; }));
        EXPECT_FALSE(voting.isThreadRunning());
        QFile file(session->dataFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("remote1"));
        EXPECT_TRUE(voting.inTrouble());
        // The service back: the next save ends the question after all.
        standIn.setMode(QStringLiteral("normal"));
        ASSERT_TRUE(session->save());
        EXPECT_TRUE(waitFor([&] { return session->poll(-1)->participant(QStringLiteral("ann")) && client.callsInFlight() == 0; }));
        EXPECT_FALSE(voting.inTrouble());
    }
}

TEST_F(BrowserVotingTest, AFetchThatNeverAnswersDoesNotStopFetching)
{
    openWebSession();
    startQuestion(QStringLiteral("Q1"));
    standIn.setMode(QStringLiteral("hang"), QStringLiteral("FetchVotesMAC"));
    voting.tick();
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
    EXPECT_EQ(voting.mergeVotes(cut, 2), -1);
    EXPECT_EQ(voting.mergeVotes(dtd, 2), -1);
    EXPECT_EQ(voting.studentWebPolling().size(), 1);
}

TEST_F(BrowserVotingTest, ASlowServiceHoldsNothingUp)
{
    openWebSession();
    standIn.setMode(QStringLiteral("delay"), QString(), 0, 3000);
    client.setTimeout(10000);
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    session->newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
    // Each step returns with its call still under way.
    voting.announceQuestion();
    EXPECT_EQ(client.callsInFlight(), 1);
    voting.tick();
    EXPECT_EQ(client.callsInFlight(), 2);
    session->recordVote(1, QStringLiteral("remote1"), -1, -1);
    ASSERT_TRUE(session->save());
    EXPECT_EQ(client.callsInFlight(), 4); // the question's end and the totals
    QFile file(session->dataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("remote1"));
    EXPECT_TRUE(waitFor([&] { return client.callsInFlight() == 0; }));
    // They all came through in the end.
    EXPECT_FALSE(voting.inTrouble());
    const QJsonObject question = webSession().value(QStringLiteral("questions")).toArray().first().toObject();
    EXPECT_EQ(question.value(QStringLiteral("ended")).toInt(), 1);
}
