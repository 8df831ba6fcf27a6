// The session data file: the writer's exact layout (golden file), the reader
// back to a byte-identical save, and saves that fail part-way.
#include "session/atomicwrite.h"
#include "session/modgeneralfunctions.h"
#include "session/lecture.h"
#include "session/sessionclock.h"
#include "sessiontestenv.h"

#include <QDir>
#include <QFile>

namespace {

const QString kID = QStringLiteral("L2603141005");
const QString kFile = kID + QStringLiteral(".csv");
const QString kRaw = kID + QStringLiteral(".raw");
// kR1 and kR2 are remote IDs in their written '#' form, and kR2 sorts before kR1, which is why
// participant lists below put kR2 first.
const QString kR1 = QStringLiteral("#00A1B2C3");
const QString kR2 = QStringLiteral("#0012ABB9");

// Gives fixed timestamps so start and stop times are reproducible; only the time of day reaches
// the file, which is why the read-back test gets the fake clock's day instead of this one.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2026, 3, 14), QTime(h, m, s));
}

// Adds a shared two-poll session builder and a listing of the session folder to the points
// fixture.
class SessionFileTest : public PointsSessionTest
{
protected:
    // Two polls: a deleted one without a correct answer and an anonymous
    // one; each remote skipped one of them; one remote is on loan.
    void buildTwoPolls(Lecture &s)
    {
        s.setLectureName(QStringLiteral("Week 3"));
        auto warmUp = s.newPoll(QStringLiteral("Warm-up"), QString());
        warmUp->StartDate = at(10, 5, 9);
        warmUp->StopDate = at(10, 6, 0);
        warmUp->Deleted = true;
        // recordVote's first argument is the answer number (1 for A, 2 for B and so on), and the
        // vote goes to the newest poll; kR1 answers twice, so it reads back with FirstVote 1 at
        // 1.5 s, Vote 2 at 4.125 s and NTries 2.
        s.recordVote(1, kR1, 1.5, -1);
        s.recordVote(2, kR1, 4.125, -1);
        auto which = s.newPoll(QStringLiteral("Which, of these?"), QStringLiteral("C"));
        which->AnonymousPolling = true;
        which->StartDate = at(10, 7, 30);
        which->StopDate = at(10, 8, 15);
        s.recordVote(3, kR2, 7.25, -1);
        // The loan name holds a comma, so it must survive as a single quoted cell.
        s.setLoanRemote(kR1, QStringLiteral("Doe, Jane"));
    }

    QStringList sessionFolderEntries() const
    {
        // Hidden entries are included so that a leftover temporary file would show up in the
        // before-and-after comparison.
        return QDir(Lecture::lectureLogsFolder()).entryList(QDir::Files | QDir::Hidden);
    }
};

} // namespace

TEST_F(SessionFileTest, WritesTheGoldenLayout)
{
    Lecture s(kID);
    buildTwoPolls(s);
    ASSERT_TRUE(s.save());
    const QByteArray golden = fixture(QStringLiteral("two-polls.csv"));
    ASSERT_FALSE(golden.isEmpty());
    // The CSV is compared line by line, while the .raw copy must match the fixture byte for byte.
    EXPECT_TRUE(sameLines(golden, readSessionFile(kFile)));
    EXPECT_EQ(readSessionFile(kRaw), golden);
    // A single successful save counts exactly one call of the totals hook.
    EXPECT_EQ(m_hooks.totals, 1);
    EXPECT_EQ(s.participants(), (QStringList{kR2, kR1})); // left sorted
}

TEST_F(SessionFileTest, ReadsTheGoldenFileBackToAnIdenticalSave)
{
    // The file stores only times of day, so the reader dates them with the clock's day: 10:05:09
    // comes back on 10 December instead of the day buildTwoPolls used.
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 12, 10), QTime(8, 0, 0)));
    const QByteArray golden = fixture(QStringLiteral("two-polls.csv"));
    writeSessionFile(kFile, golden);
    Lecture s(kID);

    ASSERT_EQ(s.pollCount(), 2);
    EXPECT_EQ(s.pollIndex(), 0);
    const auto warmUp = s.poll(0);
    EXPECT_EQ(warmUp->Name, QStringLiteral("Warm-up"));
    EXPECT_TRUE(warmUp->Deleted);
    // A poll written without a correct answer reads back as 0, while the second poll's "C" reads
    // as 3, because letters count from A = 1.
    EXPECT_EQ(warmUp->correctAnswer(), 0);
    EXPECT_EQ(warmUp->StartDate, QDateTime(QDate(2026, 12, 10), QTime(10, 5, 9)));
    const auto which = s.poll(1);
    EXPECT_EQ(which->Name, QStringLiteral("Which, of these?"));
    EXPECT_TRUE(which->AnonymousPolling);
    EXPECT_EQ(which->correctAnswer(), 3);
    ASSERT_NE(which->participant(kR2), nullptr);
    EXPECT_EQ(which->participant(kR2)->Vote, 7);
    const auto *r1 = warmUp->participant(kR1);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->FirstVote, 1);
    EXPECT_DOUBLE_EQ(r1->FirstTime, 1.5);
    EXPECT_EQ(r1->Vote, 2);
    EXPECT_DOUBLE_EQ(r1->Time, 4.125);
    EXPECT_EQ(r1->NTries, 2);
    EXPECT_EQ(s.participants(), (QStringList{kR2, kR1}));
    EXPECT_EQ(s.loanRemotes().value(kR1).toString(), QStringLiteral("Doe, Jane"));
    EXPECT_EQ(s.lectureName(), QStringLiteral("Week 3"));
    // The value -1 is the "Performance = -1" setting carried in the scoring line.
    EXPECT_DOUBLE_EQ(s.maximumPerformancePoints(), -1);
    EXPECT_FALSE(s.arrAnonymousPolling(0));
    EXPECT_TRUE(s.arrAnonymousPolling(1));
    // QuestionIDX equals the number of polls read, here 2, and 1205 in the large test below.
    EXPECT_EQ(s.QuestionIDX, 2);
    ASSERT_EQ(s.RecordResponses().size(), 2);
    // kR2's single C vote on the anonymous poll is kept in the stored totals even though its
    // answer is masked.
    EXPECT_EQ(s.RecordResponses().at(1).ResponseC, 1);

    // Saving what was read must reproduce the golden lines.
    ASSERT_TRUE(s.save());
    EXPECT_TRUE(sameLines(golden, readSessionFile(kFile)));
}

TEST_F(SessionFileTest, AnInterruptedSaveLeavesThePreviousFilesIntact)
{
    Lecture s(kID);
    buildTwoPolls(s);
    ASSERT_TRUE(s.save());
    const QByteArray before = readSessionFile(kFile);
    const QStringList filesBefore = sessionFolderEntries();
    s.recordVote(1, QStringLiteral("#00000101"), 9, -1);
    // This is the size of the text the next save would write, including the vote just added, so
    // the failure points below span the whole write.
    const qint64 size = s.fileBytes().size();

    // The write fails before the first byte, after one byte, halfway, one byte short of the end,
    // and after the last byte; in each case both files must stay as they were, so even a write
    // that got every byte through must not replace them.
    for (qint64 failAfter : {qint64(0), qint64(1), size / 2, size - 1, size}) {
        SCOPED_TRACE(failAfter);
        // Resetting here means each failure point counts only its own messages and hook calls.
        m_presenter->clear();
        m_hooks.totals = 0;
        {
            // FailAfter is scoped to this block, so the save after the loop runs without a
            // simulated failure.
            AtomicWrite::FailAfter fail(failAfter);
            m_presenter->expectMessage();
            EXPECT_FALSE(s.save());
        }
        EXPECT_EQ(readSessionFile(kFile), before);
        EXPECT_EQ(readSessionFile(kRaw), before);
        EXPECT_EQ(m_hooks.totals, 0);
        EXPECT_EQ(sessionFolderEntries(), filesBefore); // no temporary left
        ASSERT_EQ(m_presenter->messages().size(), 1);
        EXPECT_TRUE(m_presenter->messages().first().startsWith(QStringLiteral("Error saving lecture data\n\nCouldn't open ")));
        // Why, and that keeping the votes elsewhere failed as well (every
        // write fails here).
        const QString message = m_presenter->messages().first();
        EXPECT_TRUE(message.contains(QStringLiteral(" for writing (simulated write failure).\n\n"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("failed too"))) << message.toStdString();
    }
    // Once the failures stop, the same session saves normally, and the extra vote changes the
    // file.
    EXPECT_TRUE(s.save());
    EXPECT_NE(readSessionFile(kFile), before);
}

TEST_F(SessionFileTest, ALargeSessionIsSavedAsItsTextIsMade)
{
    // Several hundred kilobytes, and a title longer than any piece the
    // file is written in: the file and its backup are the text whole.
    Lecture s(kID);
    // Poll 0, with the long title, gets no votes; polls 1 to 39 get 400 votes each.
    s.newPoll(QString(300 * 1024, u't') + QStringLiteral("end"), QStringLiteral("A"));
    for (int p = 1; p < 40; ++p) {
        s.newPoll(QStringLiteral("Question %1").arg(p + 1), QStringLiteral("B"));
        // The IDs are 0x100000 + r·7919 written as eight lowercase hex digits, so r = 0 gives
        // "#00100000" and r = 1 gives "#00101eef"; answers cycle through 1 to 5, and times run
        // from 1.5 s to 17.5 s.
        for (int r = 0; r < 400; ++r)
            s.recordVote(1 + (r + p) % 5, QStringLiteral("#%1").arg(0x100000 + r * 7919, 8, 16, QLatin1Char('0')),
                         1.5 + r % 17, -1);
    }
    ASSERT_TRUE(s.save());
    const QByteArray text = s.fileBytes();
    // Guards that the generated text really exceeds half a megabyte, so the large-write path is
    // exercised.
    ASSERT_GT(text.size(), 512 * 1024);
    EXPECT_TRUE(sameLines(text, readSessionFile(kFile)));
    // After a save, the .raw copy matches the .csv; backup() then rewrites the .raw copy with
    // exactly the generated text.
    EXPECT_EQ(readSessionFile(kRaw), readSessionFile(kFile));
    EXPECT_TRUE(s.backup());
    EXPECT_EQ(readSessionFile(kRaw), text);
}

TEST_F(SessionFileTest, AFileThatCannotBeCreatedIsReported)
{
    // Creating a directory at the CSV's path makes opening the file for writing fail.
    QDir().mkpath(sessionPath(kFile)); // a folder where the file should be
    Lecture s(kID);
    s.newPoll(QStringLiteral("Q"), QString());
    m_presenter->expectMessage();
    EXPECT_FALSE(s.save());
    EXPECT_EQ(m_presenter->messages().size(), 1);
    EXPECT_EQ(m_hooks.totals, 0);
    // The failed save must not leave a .raw copy behind.
    EXPECT_FALSE(QFile::exists(sessionPath(kRaw)));
}

TEST_F(SessionFileTest, EmptySessionWritesTheFixedStartsOnly)
{
    Lecture s(kID);
    ASSERT_TRUE(s.save());
    // With no polls, the file still has the scoring line and the nine fixed row starts; Min Reply
    // is 0 and the lecture name is an empty quoted cell.
    EXPECT_TRUE(sameLines("Scoring, Performance = -1, Participation = 1, Min Reply = 0, Min Correct = 0, \"\"\r\n"
                          "Question, , ,\r\nStart Time, , , \r\nStop Time, , ,\r\nCorrect Answer, , ,\r\n"
                          "Response A, , ,\r\nResponse B, , ,\r\nResponse C, , ,\r\nResponse D, , ,\r\nResponse E, , ,\r\n",
                          readSessionFile(kFile)));
}

TEST_F(SessionFileTest, CellsThatWouldBreakTheFormatAreKeptInTheirCells)
{
    Lecture s(kID);
    s.setLectureName(QStringLiteral("Say \"hi\"\nagain"));
    auto p = s.newPoll(QStringLiteral("A \"quoted\", two-line\r\ntitle"), QStringLiteral("A"));
    p->StartDate = at(9, 0, 0);
    p->StopDate = at(9, 1, 0);
    // This remote ID holds a quote, a comma and a newline, each of which would break the CSV
    // structure if written raw.
    s.recordVote(1, QStringLiteral("stu\"dent,1\n"), 1, -1);
    s.recordVote(2, QStringLiteral("student-2"), 2, -1);
    s.setLoanRemote(QStringLiteral("student-2"), QStringLiteral("Doe, \"JJ\"\r\n"));
    ASSERT_TRUE(s.save());
    const QByteArray bytes = readSessionFile(kFile);
    // Ten fixed lines plus two participant rows give 12 line ends; equal CRLF and LF counts show
    // that no bare newline survived inside a cell.
    EXPECT_EQ(bytes.count("\r\n"), 12);
    EXPECT_EQ(bytes.count('\n'), 12);

    Lecture back(kID);
    ASSERT_EQ(back.pollCount(), 1);
    // Double quotes come back as single quotes, and each line-break character becomes a blank, so
    // the title's CR LF turns into two spaces.
    EXPECT_EQ(back.poll(0)->Name, QStringLiteral("A 'quoted', two-line  title"));
    EXPECT_EQ(back.lectureName(), QStringLiteral("Say 'hi' again"));
    // The first ID loses its quote, comma and newline, so it comes back as "student1".
    EXPECT_EQ(back.participants(), (QStringList{QStringLiteral("student1"), QStringLiteral("student-2")}));
    ASSERT_NE(back.poll(0)->participant(QStringLiteral("student-2")), nullptr);
    EXPECT_EQ(back.poll(0)->participant(QStringLiteral("student-2"))->Vote, 2);
    EXPECT_EQ(back.loanRemotes().value(QStringLiteral("student-2")).toString(), QStringLiteral("Doe, 'JJ'"));
    // The correct answer A reads back as 1.
    EXPECT_EQ(back.poll(0)->correctAnswer(), 1);
}

TEST_F(SessionFileTest, BrowserStudentIDsKeepTheirOwnForm)
{
    Lecture s(kID);
    s.newPoll(QStringLiteral("Q"), QStringLiteral("A"));
    // Normalised as remote IDs both would become "#tudent01".
    s.recordVote(1, QStringLiteral("a.student01"), 1, -1);
    // If both IDs were normalised as remote IDs they would merge into one participant; the three
    // distinct voters counted below rule that out.
    s.recordVote(2, QStringLiteral("b.student01"), 1, -1);
    // Hexadecimal digits alone are a student's number, not the remote
    // #00a1b2c3.
    s.recordVote(3, QStringLiteral("a1b2c3"), 1, -1);
    ASSERT_TRUE(s.save());
    Lecture back(kID);
    EXPECT_EQ(back.participants(),
              (QStringList{QStringLiteral("a.student01"), QStringLiteral("a1b2c3"), QStringLiteral("b.student01")}));
    // Three distinct voters must be counted, so none of the three IDs was merged.
    EXPECT_EQ(back.poll(0)->uniqueVoteCount(), 3);
}

// A question whose start is held back has not been put to the class: the
// file (and the participation it asks for) leaves its poll out until it
// starts, or until a vote comes for it, which the file must keep.
TEST_F(SessionFileTest, AQuestionHeldBackReachesTheFileOnlyOnceAsked)
{
    // Each row's written value is both the number of polls expected in the file and the Min Reply
    // value, since a requirement of 3 counts every written poll.
    const struct
    {
        const char *what;
        bool started;
        bool voted;
        qint32 written;
    } rows[] = {
        {"held back", false, false, 1},
        {"held back, a browser vote came", false, true, 2},
        {"started", true, false, 2},
    };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // A two-digit counter gives each row its own file, for example "L2603141100" for the first
        // row.
        const QString id = QStringLiteral("L26031411%1").arg(n++, 2, 10, QLatin1Char('0'));
        Lecture s(id);
        s.participationRequirement = 3; // every poll
        // The first poll is started, answered and stopped before the held-back poll is created.
        s.newPoll(QStringLiteral("Asked"), QStringLiteral("A"))->start();
        s.recordVote(1, kR1, 1.5, -1);
        s.poll(0)->stop();
        const auto held = s.newPoll(QStringLiteral("Held"), QStringLiteral("B"));
        held->startHeldBack = true;
        // A vote for the held-back poll before it starts forces that poll into the file.
        if (row.voted)
            s.recordVote(2, QStringLiteral("b.student01"), 2.5, 1);
        if (row.started)
            held->start();
        EXPECT_EQ(s.minimumParticipation(), row.written);
        ASSERT_TRUE(s.save());
        const Lecture back(id);
        EXPECT_EQ(back.pollCount(), row.written);
        const QByteArray file = readSessionFile(id + QStringLiteral(".csv"));
        EXPECT_TRUE(file.contains(QStringLiteral("Min Reply = %1,").arg(row.written).toLatin1()));
        // The held poll's title appears in the file only when the poll is written.
        EXPECT_EQ(file.contains("Held"), row.written == 2);
    }
}

TEST_F(SessionFileTest, DeletedPollKeepsItsCorrectAnswer)
{
    Lecture s(kID);
    auto p = s.newPoll(QStringLiteral("Q"), QStringLiteral("B"));
    p->Deleted = true;
    ASSERT_TRUE(s.save());
    // A deleted poll's correct-answer cell carries a "Deleted_" prefix before its letter, so the
    // answer is not lost.
    EXPECT_TRUE(readSessionFile(kFile).contains("Deleted_B, , , , , "));
    Lecture back(kID);
    EXPECT_TRUE(back.poll(0)->Deleted);
    // B reads back as answer 2, and the points check below shows it still earns 3.
    EXPECT_EQ(back.poll(0)->correctAnswer(), 2);
    EXPECT_DOUBLE_EQ(back.poll(0)->Points[2], 3);
}

TEST_F(SessionFileTest, ChangedCorrectAnswerRescoresOnTheNextSave)
{
    Lecture s(kID);
    s.newPoll(QStringLiteral("Q"), QStringLiteral("A"));
    s.recordVote(2, kR1, 1, -1);
    ASSERT_TRUE(s.save());
    // With A correct, kR1's B earns 1, so the total and the score are both 1; the 1 s time is
    // written with three decimals.
    EXPECT_TRUE(readSessionFile(kFile).endsWith("#00A1B2C3,\"\",1,B,1,1.000,1,B,1.000,\r\n"));
    s.poll(0)->setCorrectAnswer(2);
    ASSERT_TRUE(s.save());
    // With B now correct, the same vote earns 3 in both the total and the score, with no new vote.
    EXPECT_TRUE(readSessionFile(kFile).endsWith("#00A1B2C3,\"\",3,B,3,1.000,1,B,1.000,\r\n"));
}

TEST_F(SessionFileTest, MovedRowKeepsTheOldPlaceAndLoan)
{
    Lecture s(kID);
    s.newPoll(QStringLiteral("Q"), QStringLiteral("A"));
    s.recordVote(1, kR1, 1, -1);
    s.recordVote(1, QStringLiteral("#00FFFFFF"), 1, -1);
    s.setLoanRemote(kR1, QStringLiteral("s1"));
    // The old ID, given as bare hex digits, matches kR1, and that row is written under the new ID
    // in '#' form with kR1's loan; splitting gives 13 pieces, namely ten fixed lines, two rows and
    // the empty text after the last CRLF.
    const QList<QByteArray> lines = s.fileBytes(QStringLiteral("a1b2c3"), QStringLiteral("0000FFFF")).split('\n');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_TRUE(lines.at(10).startsWith("#0000FFFF,\"s1\","));
    EXPECT_TRUE(lines.at(11).startsWith("#00FFFFFF,\"\","));
    EXPECT_EQ(s.participants(), (QStringList{kR1, QStringLiteral("#00FFFFFF")})); // unchanged
    // An old ID nobody has writes an ordinary file.
    EXPECT_EQ(s.fileBytes(QStringLiteral("#00BBBBBB"), QStringLiteral("#00CCCCCC")), s.fileBytes());
}

TEST_F(SessionFileTest, TimesAndNumbers)
{
    Lecture s(kID);
    auto p = s.newPoll(QStringLiteral("Q"), QString());
    // Indices 1 to 5 hold the points for answers A to E, the range the read-back loop below
    // checks.
    p->Points = {0, 1.5, -2, 0.1, 1e20, 0, 0};
    s.recordVote(1, kR1, 7.25, -1);
    s.recordVote(2, kR2, 12, -1);
    // 0.0004 s is written as 0.000 with three decimals, while points are written in shortest form:
    // 0.1, 1.5, -2 and 1e+20.
    s.recordVote(3, QStringLiteral("#00000101"), 0.0004, -1);
    const QByteArray bytes = s.fileBytes();
    EXPECT_TRUE(bytes.contains("#00000101,\"\",0.1,C,0.1,0.000,1,C,0.000,"));
    EXPECT_TRUE(bytes.contains("#00A1B2C3,\"\",1.5,A,1.5,7.250,1,A,7.250,"));
    EXPECT_TRUE(bytes.contains("#0012ABB9,\"\",-2,B,-2,12.000,1,B,12.000,"));
    // In the Response D row, the count 0 comes first and D's points of 1e+20 follow.
    EXPECT_TRUE(bytes.contains("Response D, , ,0,1e+20, , , , ,"));
    ASSERT_TRUE(s.save());
    Lecture back(kID);
    for (size_t a = 1; a <= 5; ++a)
        EXPECT_DOUBLE_EQ(back.poll(0)->Points[a], p->Points[a]);
}

TEST_F(SessionFileTest, MoreThanAThousandPollsKeepTheirAnonymousFlags)
{
    Lecture s(kID);
    for (int i = 0; i < 1205; ++i)
        s.newPoll(QStringLiteral("Q%1").arg(i), QString());
    s.poll(1200)->AnonymousPolling = true;
    s.recordVote(1, kR1, 1, -1); // into poll 1204
    // This vote goes straight to poll 1200, not to the newest poll.
    s.poll(1200)->recordVote(2, kR1, 1, -1);
    ASSERT_TRUE(s.save());
    Lecture back(kID);
    EXPECT_EQ(back.pollCount(), 1205);
    EXPECT_TRUE(back.arrAnonymousPolling(1200));
    // Only poll 1200 was marked anonymous, so poll 1204 must read back as open.
    EXPECT_FALSE(back.arrAnonymousPolling(1204));
    EXPECT_TRUE(back.poll(1200)->AnonymousPolling);
    EXPECT_EQ(back.QuestionIDX, 1205);
}

TEST_F(SessionFileTest, AnonymousTotalsSurviveAnotherSessionReadFirst)
{
    const QByteArray golden = fixture(QStringLiteral("two-polls.csv"));
    // Another session read earlier in the run keeps its stored totals to
    // itself.
    writeSessionFile(QStringLiteral("L2603131000.csv"), golden);
    Lecture earlier(QStringLiteral("L2603131000"));
    writeSessionFile(kFile, golden);
    Lecture s(kID);
    // Each session keeps its own two stored totals records even though they were read from
    // identical text.
    ASSERT_EQ(earlier.RecordResponses().size(), 2);
    ASSERT_EQ(s.RecordResponses().size(), 2);
    ASSERT_TRUE(s.save());
    EXPECT_TRUE(sameLines(golden, readSessionFile(kFile)));

    // Marking it deleted keeps them too.
    s.setDeleted(true);
    EXPECT_TRUE(sameLines(golden, readSessionFile(QStringLiteral("x") + kFile)));
}

TEST_F(SessionFileTest, AnotherSessionReadInBetweenLeavesEachSessionsAnonymousPollsAlone)
{
    // Whether a poll is anonymous goes with its session: the golden session
    // still saves its anonymous poll's answers as "X" after a session of
    // open polls is read, and that session keeps its letters at the same
    // place after the golden one is read again.
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 12, 10), QTime(8, 0, 0)));
    const QByteArray golden = fixture(QStringLiteral("two-polls.csv"));
    writeSessionFile(kFile, golden);
    const QString openID = QStringLiteral("L2603131000");
    {
        Lecture s(kID);
        EXPECT_FALSE(s.arrAnonymousPolling(-1)); // the current poll, the first
        EXPECT_TRUE(s.arrAnonymousPolling(1));
        EXPECT_FALSE(s.arrAnonymousPolling(2)); // no such poll
        {
            Lecture open(openID);
            open.newPoll(QStringLiteral("One"), QStringLiteral("A"));
            open.recordVote(1, kR1, 1.5, -1);
            open.newPoll(QStringLiteral("Two"), QStringLiteral("B"));
            open.recordVote(2, kR1, 2.5, -1);
            // The other session has two open polls, so its poll 1 is not anonymous, unlike the
            // golden session's poll 1.
            ASSERT_TRUE(open.save());
        }
        const Lecture open(openID);
        ASSERT_EQ(open.pollCount(), 2);
        EXPECT_FALSE(open.arrAnonymousPolling(1));
        ASSERT_TRUE(s.save());
        // The golden session saves unchanged after the other session was written and read.
        EXPECT_TRUE(sameLines(golden, readSessionFile(kFile)));
    }
    // The open session is read after the golden one has been read again, so a flag leaking between
    // sessions would turn its answers into "X".
    Lecture open(openID);
    const Lecture again(kID);
    EXPECT_TRUE(again.arrAnonymousPolling(1));
    const QByteArray bytes = open.fileBytes();
    EXPECT_FALSE(bytes.contains(",X,"));
    // kR1's B at 2.5 s keeps its letter instead of being masked.
    EXPECT_TRUE(bytes.contains(",2.500,1,B,2.500,"));
}

TEST_F(SessionFileTest, AnonymousTotalsAreKeptByPollPositionWhateverTheTitles)
{
    // Two anonymous polls share a title and a deleted anonymous poll has the
    // title of a live one: every poll keeps its own stored totals.
    QByteArray file = "Scoring, Performance = -1, Participation = 1, Min Reply = 2, Min Correct = 0, \"\"\r\n"
                      "Question, , ,\"Same\", Score, Final Answer Time, Number of Attempts, First Response, Time, "
                      "\"Same\", Score, Final Answer Time, Number of Attempts, First Response, Time, "
                      "\"Same|Y\", Score, Final Answer Time, Number of Attempts, First Response, Time\r\n"
                      "Start Time, , , 10:00:00, , , , , , 10:01:00, , , , , , 10:02:00, , , , , \r\n"
                      "Stop Time, , ,10:00:30, , , , , , 10:01:30, , , , , , 10:02:30, , , , , \r\n"
                      "Correct Answer, , ,A, , , , , , B, , , , , , Deleted_C, , , , , \r\n"
                      "Response A, , ,3,3, , , , ,1,1, , , , ,4,1, , , , ,\r\n"
                      "Response B, , ,2,1, , , , ,5,3, , , , ,0,1, , , , ,\r\n"
                      "Response C, , ,0,1, , , , ,0,1, , , , ,6,3, , , , ,\r\n"
                      "Response D, , ,1,1, , , , ,0,1, , , , ,0,1, , , , ,\r\n"
                      "Response E, , ,0,1, , , , ,2,1, , , , ,1,1, , , , ,\r\n"
                      "#00A1B2C3,\"\",7,X,3,1.000,1,X,1.000,X,3,2.000,1,X,2.000,X,1,3.000,1,X,3.000,\r\n";
    writeSessionFile(kFile, file);
    {
        Lecture s(kID);
        ASSERT_EQ(s.pollCount(), 3);
        // kR1's total of 7 is its scores 3 + 3 + 1 over the three polls, and each poll's Response
        // rows must come back from its own position.
        ASSERT_TRUE(s.save());
    }
    EXPECT_TRUE(sameLines(file, readSessionFile(kFile)));
    // And once more, now that the totals of this session were read twice.
    Lecture again(kID);
    ASSERT_TRUE(again.save());
    EXPECT_TRUE(sameLines(file, readSessionFile(kFile)));
}

TEST_F(SessionFileTest, VotesTransferredOntoARemoteThatAnsweredMergeIntoOneRecord)
{
    Lecture s(kID);
    s.newPoll(QStringLiteral("Q"), QStringLiteral("B")); // B earns 3, others 1
    s.recordVote(1, kR2, 2, -1);                         // the new remote: A at 2 s
    s.recordVote(3, kR2, 5, -1);                         // then C at 5 s
    s.recordVote(4, kR1, 1, -1);                         // the old remote: D at 1 s
    s.recordVote(2, kR1, 6, -1);                         // then B at 6 s
    s.newPoll(QStringLiteral("R"), QStringLiteral("A")); // only the old remote answered
    s.recordVote(1, kR1, 3, -1);
    // Before the transfer, kR1 scores 3 for B on Q plus 3 for A on R, that is 6.
    const double before = s.score(kR1);

    // The votes of the first remote named are merged into the second, which answered Q as well.
    s.transferVotes(kR1, kR2);

    ASSERT_EQ(s.pollCount(), 2);
    EXPECT_EQ(s.participants(), QStringList{kR2});
    const PollData::Participant *r = s.poll(0)->participant(kR2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Vote, 2); // the transferred remote's final answer wins
    EXPECT_DOUBLE_EQ(r->Time, 6);
    EXPECT_EQ(r->FirstVote, 4); // the earlier first answer
    EXPECT_DOUBLE_EQ(r->FirstTime, 1);
    EXPECT_EQ(r->NTries, 4); // both remotes' tries
    EXPECT_DOUBLE_EQ(s.poll(0)->score(kR2), 3);
    // Counts are indexed by answer number: only the merged final answer B (2) is counted, so the
    // earlier C (3) no longer appears.
    EXPECT_EQ(s.poll(0)->Counts[2], 1);
    EXPECT_EQ(s.poll(0)->Counts[3], 0);
    ASSERT_NE(s.poll(1)->participant(kR2), nullptr);
    EXPECT_EQ(s.poll(1)->participant(kR2)->Vote, 1);
    EXPECT_DOUBLE_EQ(s.score(kR2), before);
    // What was read back saves and reads back unchanged.
    const QByteArray saved = readSessionFile(kFile);
    ASSERT_TRUE(s.save());
    EXPECT_TRUE(sameLines(saved, readSessionFile(kFile)));
}

TEST_F(SessionFileTest, ControlCharactersInATitleBecomeBlanks)
{
    Lecture s(kID);
    // The title holds a NUL, a CR, 0x01, ESC and DEL, with a tab before "end".
    s.newPoll(QStringLiteral("One") + QChar(0) + QStringLiteral("\rTwo\x01\x1b\x7f\tend"), QStringLiteral("A"));
    s.recordVote(1, kR1, 1, -1);
    ASSERT_TRUE(s.save());
    const QByteArray bytes = readSessionFile(kFile);
    // The 11 CRs are the ten fixed lines plus one participant row, so the title's CR never reached
    // the file.
    EXPECT_EQ(bytes.count('\r'), 11);
    EXPECT_FALSE(bytes.contains('\0'));
    Lecture back(kID);
    ASSERT_EQ(back.pollCount(), 1);
    // The NUL and CR become two blanks and the next three control characters three blanks, while
    // the tab is kept.
    EXPECT_EQ(back.poll(0)->Name, QStringLiteral("One  Two   \tend"));
    ASSERT_TRUE(back.save());
    // A second save gives the very same bytes, so the blanked title is stable.
    EXPECT_EQ(readSessionFile(kFile), bytes);
}

// A file written by an older system in Windows-1252: its names, titles and
// loans read as that text and a save writes their very bytes back, next to a
// row written in UTF-8, which keeps its own.
TEST_F(SessionFileTest, TextThatIsNotUtf8ReadsAsWindows1252AndSavesToTheSameBytes)
{
    const QByteArray file =
        "Scoring, Performance = -1, Participation = 1, Min Reply = 1, Min Correct = 0, \"Cours de fran\xE7" "ais\"\r\n"
        "Question, , ,\"Caf\xE9 \x80 5\", Score, Final Answer Time, Number of Attempts, First Response, Time, "
        "\"Plain\", Score, Final Answer Time, Number of Attempts, First Response, Time\r\n"
        "Start Time, , , 10:00:00, , , , , , 10:01:00, , , , , \r\n"
        "Stop Time, , ,10:00:30, , , , , , 10:01:30, , , , , \r\n"
        "Correct Answer, , ,A, , , , , , B, , , , , \r\n"
        "Response A, , ,1,3, , , , ,1,1, , , , ,\r\n"
        "Response B, , ,1,1, , , , ,1,3, , , , ,\r\n"
        "Response C, , ,0,1, , , , ,0,1, , , , ,\r\n"
        "Response D, , ,0,1, , , , ,0,1, , , , ,\r\n"
        "Response E, , ,0,1, , , , ,0,1, , , , ,\r\n"
        "Ren\xE9" "e@school.example,\"M\xFCller\",6,A,3,1.000,1,A,1.000,B,3,2.000,1,B,2.000,\r\n"
        "Zo\xC3\xAB@school.example,\"\xC3\x89mile\",2,B,1,1.500,1,B,1.500,A,1,2.500,1,A,2.500,\r\n";
    writeSessionFile(kFile, file);
    {
        Lecture s(kID);
        ASSERT_EQ(s.pollCount(), 2);
        EXPECT_EQ(s.lectureName(), QStringLiteral("Cours de fran\u00E7ais"));
        // Byte 0x80 in the title reads as the euro sign.
        EXPECT_EQ(s.poll(0)->Name, QStringLiteral("Caf\u00E9 \u20AC 5"));
        // The second row's bytes are valid UTF-8 and are read as UTF-8, next to the first row read
        // as Windows-1252.
        EXPECT_EQ(s.participants(), (QStringList{QStringLiteral("Ren\u00E9e@school.example"),
                                                 QStringLiteral("Zo\u00EB@school.example")}));
        EXPECT_EQ(s.loanRemotes().value(QStringLiteral("Ren\u00E9e@school.example")).toString(),
                  QStringLiteral("M\u00FCller"));
        EXPECT_EQ(s.loanRemotes().value(QStringLiteral("Zo\u00EB@school.example")).toString(),
                  QStringLiteral("\u00C9mile"));
        ASSERT_TRUE(s.save());
    }
    // The save writes each line back in the bytes it was read from.
    EXPECT_TRUE(sameLines(file, readSessionFile(kFile)));
}

// A line read as Windows-1252 whose new text has no such bytes is written
// in UTF-8 as a whole, and reads back to the same text.
TEST_F(SessionFileTest, ATitleWithoutAWindows1252FormTurnsItsLineToUtf8)
{
    writeSessionFile(kFile, "Scoring, Performance = -1, Participation = 1, Min Reply = 0, Min Correct = 0, \"\"\r\n"
                            "Question, , ,\"Caf\xE9\", Score, Final Answer Time, Number of Attempts, First Response, Time\r\n"
                            "Start Time, , , 10:00:00, , , , , \r\n"
                            "Stop Time, , ,10:00:30, , , , , \r\n"
                            "Correct Answer, , ,A, , , , , \r\n"
                            "Response A, , ,1,3, , , , ,\r\n"
                            "Response B, , ,0,1, , , , ,\r\n"
                            "Response C, , ,0,1, , , , ,\r\n"
                            "Response D, , ,0,1, , , , ,\r\n"
                            "Response E, , ,0,1, , , , ,\r\n"
                            "#00A1B2C3,\"\",3,A,3,1.000,1,A,1.000,\r\n");
    {
        Lecture s(kID);
        ASSERT_EQ(s.pollCount(), 1);
        // The arrow has no Windows-1252 form, so the Question line, which holds both titles, must
        // be written as UTF-8.
        s.newPoll(QStringLiteral("Pfeil \u2192 rechts"), QStringLiteral("B"));
        ASSERT_TRUE(s.save());
    }
    const QByteArray saved = readSessionFile(kFile);
    // Café, read from Windows-1252, is now written as UTF-8 bytes C3 A9 along with the rest of its
    // line.
    EXPECT_TRUE(saved.contains("\"Caf\xC3\xA9\", Score"));
    Lecture back(kID);
    ASSERT_EQ(back.pollCount(), 2);
    EXPECT_EQ(back.poll(0)->Name, QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(back.poll(1)->Name, QStringLiteral("Pfeil \u2192 rechts"));
}
