#include "session/appstate.h"
#include "session/atomicwrite.h"
#include "session/currentsession.h"
#include "session/foldedkey.h"
#include "session/lecture.h"
#include "session/remotetranslation.h"
#include "session/sessionclock.h"
#include "session/sessionfolder.h"
#include "sessiontestenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

const QString kR1 = QStringLiteral("#00A1B2C3");
const QString kR2 = QStringLiteral("#0012ABB9");

class LectureTest : public SessionTest
{
};

} // namespace

TEST_F(LectureTest, PollsAndTheCurrentIndex)
{
    Lecture s{QString()};
    EXPECT_EQ(s.poll(-1), nullptr);
    EXPECT_FALSE(s.runningPoll());
    auto p0 = s.newPoll(QStringLiteral("One"), QString());
    EXPECT_EQ(s.pollIndex(), 0);
    auto p1 = s.newPoll(QStringLiteral("Two"), QString());
    s.newPoll(QStringLiteral("Three"), QString());
    EXPECT_EQ(s.pollIndex(), 2);
    EXPECT_EQ(s.poll(0), p0);
    EXPECT_EQ(s.poll(1), p1);
    EXPECT_EQ(s.poll(-7), s.poll(2));
    EXPECT_EQ(s.poll(3), nullptr);
    EXPECT_EQ(s.pollCount(), 3);
    s.poll(-1)->start();
    EXPECT_TRUE(s.runningPoll());
}

TEST_F(LectureTest, VotesGoToTheCurrentPollAndParticipantsOnce)
{
    Lecture s{QString()};
    // No poll yet: logged and dropped, and the remote does not become a
    // participant with a row of empty answers.
    s.recordVote(1, kR1, 1, -1);
    EXPECT_TRUE(s.participants().isEmpty());
    EXPECT_FALSE(s.hasData());

    s.newPoll(QStringLiteral("One"), QString());
    s.recordVote(1, kR2, 1, 5); // a browser vote: the service counted 5 attempts
    s.recordVote(2, kR1, 2, -1);
    s.recordVote(3, QStringLiteral("#0012abb9"), 3, -1);
    EXPECT_EQ(s.participants(), (QStringList{kR2, kR1}));
    // ... and the remote's own press counts one more.
    EXPECT_EQ(s.poll(-1)->participant(kR2)->NTries, 6);
    EXPECT_TRUE(s.hasData());
}

TEST_F(LectureTest, NameAndDate)
{
    Lecture s(QStringLiteral("L0910281208"));
    const QDateTime d = s.lectureDate();
    EXPECT_EQ(d.date(), QDate(2009, 10, 28));
    EXPECT_EQ(d.time().hour(), 12);
    EXPECT_EQ(d.time().minute(), 8);
    EXPECT_FALSE(s.hasName());
    EXPECT_TRUE(s.lectureName().contains(QStringLiteral("09")));
    EXPECT_FALSE(s.lectureName().contains(QStringLiteral("2009")));
    s.setLectureName(QStringLiteral("Biology, week 3"));
    EXPECT_EQ(s.lectureName(), QStringLiteral("Biology week 3"));
    EXPECT_TRUE(s.hasName());
    s.setLectureName(QStringLiteral("   "));
    EXPECT_FALSE(s.hasName());

    // The deleted mark is no part of the date.
    Lecture deleted(QStringLiteral("xL0910281208"));
    EXPECT_EQ(deleted.lectureDate().date(), QDate(2009, 10, 28));
    EXPECT_TRUE(deleted.Deleted());
    EXPECT_TRUE(Lecture(QStringLiteral("XL0910281208")).Deleted());
    EXPECT_FALSE(s.Deleted());
}

TEST_F(LectureTest, NewSessionTakesTheNextFreeMinute)
{
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 59, 30)));
    writeSessionFile(QStringLiteral("L2603141059.csv"), "other session\r\n");
    writeSessionFile(QStringLiteral("xL2603141100.csv"), "a deleted one\r\n");
    Lecture first{QString()};
    EXPECT_EQ(first.lectureID(), QStringLiteral("L2603141101"));
    EXPECT_EQ(first.dataFile(), sessionPath(QStringLiteral("L2603141101.csv")));
    // A second new session in the same minute never shares the ID.
    Lecture second{QString()};
    EXPECT_EQ(second.lectureID(), QStringLiteral("L2603141102"));
    EXPECT_EQ(first.lectureID(), QStringLiteral("L2603141101")); // stable
    EXPECT_EQ(readSessionFile(QStringLiteral("L2603141059.csv")), QByteArray("other session\r\n"));
}

TEST_F(LectureTest, ANewSessionClaimsItsIDOnDiskUntilItSaves)
{
    // Another program on the same folder knows nothing of this run's IDs:
    // only a file on disk keeps it from taking the same one.
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 59, 30)));
    const QString claimed = QStringLiteral("L2603141059.csv");
    {
        Lecture first{QString()};
        ASSERT_EQ(first.lectureID(), QStringLiteral("L2603141059"));
        const QFileInfo file(sessionPath(claimed));
        ASSERT_TRUE(file.exists());
        EXPECT_EQ(file.size(), 0);
        // Made exclusively: a second claim of the name fails.
        EXPECT_EQ(SessionFolder::claim(claimed), EEXIST);
        // An empty claim is no stored session.
        EXPECT_TRUE(Lecture::availableIDs().isEmpty());
    }
    // Ended without a save: no empty file stays behind.
    EXPECT_FALSE(QFileInfo::exists(sessionPath(claimed)));
    QString savedFile;
    {
        Lecture saved{QString()};
        saved.newPoll(QStringLiteral("Q"), QString());
        saved.recordVote(2, QStringLiteral("#00A1B2C3"), 1.5, -1);
        ASSERT_TRUE(QFileInfo::exists(saved.dataFile()));
        ASSERT_TRUE(saved.save());
        savedFile = saved.dataFile();
    }
    EXPECT_GT(QFileInfo(savedFile).size(), 0);
}

TEST_F(LectureTest, StoredSessionsAreListedByName)
{
    // A whole session file without polls, for the two that are read.
    const QByteArray whole = "Scoring, Performance = -1, Participation = 1, Min Reply = 0, Min Correct = 0, \"\"\r\n"
                             "Question, , ,\r\nStart Time, , , \r\nStop Time, , ,\r\nCorrect Answer, , ,\r\n"
                             "Response A, , ,\r\nResponse B, , ,\r\nResponse C, , ,\r\nResponse D, , ,\r\nResponse E, , ,\r\n";
    writeSessionFile(QStringLiteral("L1001051000.csv"), whole);
    writeSessionFile(QStringLiteral("L0910281208.csv"), whole);
    writeSessionFile(QStringLiteral("xL0910281208.csv"), "x");
    writeSessionFile(QStringLiteral("L091028120.csv"), "x");
    writeSessionFile(QStringLiteral("L0911011000.csv"), "");
    writeSessionFile(QStringLiteral("notes.txt"), "x");
    EXPECT_EQ(Lecture::availableIDs(), (QStringList{QStringLiteral("L0910281208"), QStringLiteral("L1001051000")}));
    EXPECT_EQ(Lecture::mostRecentID(), QStringLiteral("L1001051000"));
    auto recent = Lecture::mostRecentLecture();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->lectureID(), QStringLiteral("L1001051000"));
    EXPECT_EQ(Lecture::fromFile(QStringLiteral("/some/where/L0910281208_C1.jpg"))->lectureID(),
              QStringLiteral("L0910281208"));
}

TEST_F(LectureTest, NoStoredSessionGivesNone)
{
    EXPECT_TRUE(Lecture::availableIDs().isEmpty());
    EXPECT_EQ(Lecture::mostRecentID(), QString());
    EXPECT_EQ(Lecture::mostRecentLecture(), nullptr);
}

TEST_F(LectureTest, MarkingDeletedSavesUnderTheNewIDBeforeRemovingTheOld)
{
    Lecture s(QStringLiteral("L2603141005"));
    s.newPoll(QStringLiteral("One"), QStringLiteral("A"));
    s.recordVote(1, kR1, 1, -1);
    ASSERT_TRUE(s.save());
    s.setChart(0, QByteArray("jpeg bytes"));
    const QByteArray saved = readSessionFile(QStringLiteral("L2603141005.csv"));

    s.setDeleted(false); // the current value: nothing happens
    EXPECT_TRUE(QFile::exists(sessionPath(QStringLiteral("L2603141005.csv"))));

    // A failing save keeps the ID and the old file.
    {
        AtomicWrite::FailAfter fail(10);
        m_presenter->expectMessage(); // "Error saving lecture data"
        s.setDeleted(true);
    }
    EXPECT_EQ(s.lectureID(), QStringLiteral("L2603141005"));
    EXPECT_EQ(readSessionFile(QStringLiteral("L2603141005.csv")), saved);
    EXPECT_FALSE(QFile::exists(sessionPath(QStringLiteral("xL2603141005.csv"))));

    s.setDeleted(true);
    EXPECT_EQ(s.lectureID(), QStringLiteral("xL2603141005"));
    EXPECT_FALSE(QFile::exists(sessionPath(QStringLiteral("L2603141005.csv"))));
    EXPECT_EQ(readSessionFile(QStringLiteral("xL2603141005.csv")), saved);
    EXPECT_EQ(s.chart(0), QByteArray("jpeg bytes")); // pictures move with the ID
    EXPECT_TRUE(Lecture::availableIDs().isEmpty());

    s.setDeleted(false);
    EXPECT_EQ(s.lectureID(), QStringLiteral("L2603141005"));
    EXPECT_FALSE(QFile::exists(sessionPath(QStringLiteral("xL2603141005.csv"))));
    EXPECT_EQ(Lecture::availableIDs(), QStringList{QStringLiteral("L2603141005")});
}

TEST_F(LectureTest, RemotesAndStudents)
{
    writeSessionFile(QStringLiteral("RemoteTranslation.csv"), "12ABB9,s200\r\n");
    writeSessionFile(QStringLiteral("L2603141005.csv"),
                     "Scoring, Performance = -1, Participation = 1, Min Reply = 0, Min Correct = 0, \"\"\r\n"
                     "Question, , ,\"Q\", Score, Final Answer Time, Number of Attempts, First Response, Time\r\n"
                     "Start Time, , , , , , , , \r\nStop Time, , ,, , , , , \r\nCorrect Answer, , ,?, , , , , \r\n"
                     "Response A, , ,0,0, , , , ,\r\nResponse B, , ,0,0, , , , ,\r\nResponse C, , ,0,0, , , , ,\r\n"
                     "Response D, , ,0,0, , , , ,\r\nResponse E, , ,0,0, , , , ,\r\n"
                     "#00A1B2C3,\"s100\",0,,,,,,,\r\n");
    Lecture s(QStringLiteral("L2603141005"));
    EXPECT_EQ(s.studentForRemote(kR1), QStringLiteral("s100"));    // the loan
    EXPECT_EQ(s.studentForRemote(kR2), QStringLiteral("s200"));    // the course table
    EXPECT_EQ(s.studentForRemote(QStringLiteral("#00000101")), QString());
    EXPECT_EQ(s.remoteForStudent(QStringLiteral("S100")), kR1);
    EXPECT_EQ(s.remoteForStudent(QStringLiteral("s200")), kR2);
    EXPECT_EQ(s.remoteID(QStringLiteral("#00A1B2C3")), kR1);
    EXPECT_EQ(s.remoteID(QStringLiteral("s100")), kR1);
    EXPECT_EQ(s.remoteID(QStringLiteral("abcd")), QStringLiteral("#0000abcd"));

    s.setLoanRemote(kR2, QStringLiteral("s300"));
    EXPECT_EQ(s.studentForRemote(kR2), QStringLiteral("s300"));
    s.setLoanRemote(kR2, QString());
    EXPECT_EQ(s.studentForRemote(kR2), QStringLiteral("s200"));
}

// IDs are told apart letter by letter on whole characters, each letter
// folded on its own and never into two: the session keeps one row for all
// spellings of one ID that differ only in case, in the Basic Multilingual
// Plane and beyond it, and two for IDs that differ in a letter. A surrogate
// that is not half of a pair is a character of its own.
TEST_F(LectureTest, IDsAreToldApartLetterByLetterOnWholeCharacters)
{
    const struct
    {
        const char16_t *a;
        const char16_t *b;
        bool one;        // one ID
        bool kept = true; // a session file can keep it (no lone surrogate)
    } cases[] = {
        {u"kim.lee", u"KIM.LEE", true},
        {u"yilmaz.e", u"y\u0131lmaz.e", false},
        {u"weiss.anna", u"wei\u00df.anna", false},
        {u"\u0130pek", u"ipek", false},
        {u"\u0130PEK", u"i\u0307pek", false},
        {u"stra\u1e9ee", u"STRA\u00dfE", true},
        {u"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3", u"\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c2", true},
        {u"\u01c4", u"\u01c6", true},
        {u"\u01c5", u"\u01c6", true},
        {u"\uff2b\uff29\uff2d", u"\uff4b\uff49\uff4d", true},
        {u"\uff2b\uff29\uff2d", u"kim", false},
        {u"\U00010400\U00010401.x", u"\U00010428\U00010429.x", true},
        {u"\U00010400\U00010429.x", u"\U00010428\U00010401.X", true},
        {u"\U00010400.x", u"\U00010401.x", false},
        {u"\U000104b0\U000104b1", u"\U000104d8\U000104d9", true},
        {u"\U000118a0\U000118a1", u"\U000118c0\U000118c1", true},
        {u"\U0001e900\U0001e901", u"\U0001e922\U0001e923", true},
        // Alike in their first unit, different letters.
        {u"\U00010400", u"\U00010401", false},
        {u"a\xd801", u"A\xd801", true, false},
        {u"\xd801x", u"\xd801X", true, false},
        {u"\xdc00", u"\xdc28", false, false},
        {u"\xd801\xdc00", u"\xdc00\xd801", false, false},
        {u"\U00010400", u"\xd801\xdc28", true},
        {u"\U00010428", u"\xd801z", false, false},
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        SCOPED_TRACE(a.toStdString() + " / " + b.toStdString());
        EXPECT_EQ(FoldedKey::equal(a, b), c.one);
        EXPECT_EQ(FoldedKey::equal(b, a), c.one);
        EXPECT_EQ(FoldedKey::folded(a) == FoldedKey::folded(b), c.one);
        EXPECT_TRUE(FoldedKey::equal(a, FoldedKey::folded(a)));
        EXPECT_EQ(FoldedKey::hash(a), FoldedKey::hash(FoldedKey::folded(a)));
        if (c.one) {
            EXPECT_EQ(FoldedKey::hash(a), FoldedKey::hash(b));
        }
        if (!c.kept)
            continue;

        // A vote from each spelling in a question of its own, saved and
        // read back as a Resume reads it.
        Lecture s{QString()};
        s.newPoll(QStringLiteral("Q1"), QString());
        s.recordVote(2, a, 1, -1);
        s.newPoll(QStringLiteral("Q2"), QString());
        s.recordVote(3, b, 2, -1);
        ASSERT_TRUE(s.save());
        const QList<QByteArray> lines = readSessionFile(s.lectureID() + QStringLiteral(".csv")).split('\n');
        EXPECT_EQ(lines.size() - 11, c.one ? 1 : 2); // ten header lines, then the rows
        const Lecture back(s.lectureID());
        for (const Lecture *session : {static_cast<const Lecture *>(&s), &back}) {
            EXPECT_EQ(session->participants().size(), c.one ? 1 : 2);
            ASSERT_NE(session->poll(0)->participant(a), nullptr);
            ASSERT_NE(session->poll(1)->participant(b), nullptr);
            EXPECT_EQ(session->poll(0)->participant(a)->Vote, 2);
            EXPECT_EQ(session->poll(1)->participant(b)->Vote, 3);
            EXPECT_EQ(session->poll(0)->participant(b) != nullptr, c.one);
            EXPECT_EQ(session->poll(1)->participant(a) != nullptr, c.one);
        }
    }
}

// Folding never takes a character into or out of the Basic Multilingual
// Plane, nor makes a surrogate: so texts of another length in UTF-16 are
// never one ID, and a surrogate alone never folds into half of a pair.
TEST(FoldedKeyTest, FoldingKeepsEveryCharacterWithinItsPlane)
{
    int moved = 0;
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        const char32_t f = FoldedKey::fold(c);
        const bool surrogate = c >= 0xd800 && c <= 0xdfff;
        if (QChar::requiresSurrogates(c) != QChar::requiresSurrogates(f) || (surrogate ? f != c : QChar::isSurrogate(f))) {
            ADD_FAILURE() << "U+" << std::hex << quint32(c) << " folds to U+" << quint32(f);
            if (++moved == 10)
                break;
        }
    }
}

TEST_F(LectureTest, PollPictures)
{
    Lecture s(QStringLiteral("L2603141005"));
    s.newPoll(QStringLiteral("One"), QString());
    s.newPoll(QStringLiteral("Two"), QString());
    EXPECT_FALSE(s.hasChart(-1));
    EXPECT_EQ(s.chart(1), QByteArray());
    s.setChart(-1, QByteArray("chart"));
    EXPECT_EQ(s.pollPicFile(QStringLiteral("C"), -1), sessionPath(QStringLiteral("L2603141005_C1.jpg")));
    EXPECT_EQ(s.pollPicFile(QStringLiteral("%1"), 7), sessionPath(QStringLiteral("L2603141005_%17.jpg")));
    EXPECT_TRUE(s.hasChart(1));
    EXPECT_EQ(s.chart(1), QByteArray("chart"));
    EXPECT_FALSE(s.hasScreenCap(1));
    s.setScreenCap(1, QByteArray("screen"));
    EXPECT_EQ(s.screenCap(-1), QByteArray("screen"));

    s.setChart(1, QByteArray()); // removes the stored chart
    EXPECT_FALSE(QFile::exists(sessionPath(QStringLiteral("L2603141005_C1.jpg"))));
    writeSessionFile(QStringLiteral("L2603141005_C0.jpg"), QByteArray());
    EXPECT_FALSE(s.hasChart(0)); // an empty file holds no picture

    const QString pic = writeSessionFile(QStringLiteral("pic.jpg"), "x");
    const QString companion = writeSessionFile(QStringLiteral("pic.jpg") + QChar(0x13), "y");
    Lecture::cleanUpQuickTimesMess(pic);
    EXPECT_FALSE(QFile::exists(pic));
    EXPECT_FALSE(QFile::exists(companion));
    Lecture::cleanUpQuickTimesMess(QStringLiteral("/"));
    Lecture::cleanUpQuickTimesMess(QString());
}

TEST_F(LectureTest, CurrentSessionAndInQuestion)
{
    EXPECT_EQ(Voting::CurrentSession(false), nullptr);
    EXPECT_FALSE(AppState::InQuestion()); // makes an empty session
    auto s = Voting::CurrentSession(false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Voting::CurrentSession(true), s);
    EXPECT_EQ(s->pollCount(), 0);
    s->newPoll(QStringLiteral("Q"), QString())->start();
    EXPECT_TRUE(AppState::InQuestion());

    auto other = std::make_shared<Lecture>(QStringLiteral("L2603141005"));
    Voting::SetCurrentSession(other);
    EXPECT_EQ(Voting::CurrentSession(false), other);
    EXPECT_FALSE(AppState::InQuestion());
    EXPECT_TRUE(QDir(Lecture::lectureLogsFolder()).isEmpty()); // the replaced one was not saved
}

TEST_F(LectureTest, TransferVotesMovesARemotesRowToAnother)
{
    Lecture s(QStringLiteral("L2603141005"));
    s.newPoll(QStringLiteral("One"), QStringLiteral("A"));
    s.recordVote(1, kR1, 1, -1);
    s.recordVote(2, kR2, 2, -1);
    s.transferVotes(QStringLiteral("A1B2C3"), QStringLiteral("#00C0FFEE"));
    EXPECT_EQ(s.participants(), (QStringList{kR2, QStringLiteral("#00C0FFEE")}));
    ASSERT_NE(s.poll(0)->participant(QStringLiteral("#00C0FFEE")), nullptr);
    EXPECT_EQ(s.poll(0)->participant(QStringLiteral("#00C0FFEE"))->Vote, 1);
    EXPECT_EQ(s.poll(0)->participant(kR1), nullptr);
}
