// The session data file reader on hand-made files: how each kind of cell is
// read back and what a short or malformed file does.
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "session/lecture.h"
#include "session/remotetranslation.h"
#include "session/sessionclock.h"
#include "sessiontestenv.h"
#include "support/csv.h"
#include "support/morestringstuff.h"

#include <map>
#include <set>

namespace {

const QString kID = QStringLiteral("L2603141005");
const QString kFile = kID + QStringLiteral(".csv");
const QString kR1 = QStringLiteral("#00A1B2C3");

// The ten header lines of a session of `polls` polls named Q1, Q2, ...
QByteArray header(int polls, const QByteArray &scoring = "Scoring, Performance = -1, Participation = 1, Min Reply = 0, Min Correct = 0, \"\"")
{
    QByteArray q = "Question, , ,", start = "Start Time, , , ", stop = "Stop Time, , ,", correct = "Correct Answer, , ,";
    QByteArray responses[5];
    for (int i = 0; i < polls; ++i) {
        const QByteArray sep = i ? ", " : "";
        q += sep + "\"Q" + QByteArray::number(i + 1) + "\", Score, Final Answer Time, Number of Attempts, First Response, Time";
        start += sep + "13:05:09, , , , , ";
        stop += sep + "13:06:10, , , , , ";
        correct += sep + "B, , , , , ";
        for (int a = 0; a < 5; ++a)
            responses[a] += "0," + QByteArray::number(a + 1) + ", , , , ,";
    }
    QByteArray out = scoring + "\r\n" + q + "\r\n" + start + "\r\n" + stop + "\r\n" + correct + "\r\n";
    const char *letters = "ABCDE";
    for (int a = 0; a < 5; ++a)
        out += "Response " + QByteArray(1, letters[a]) + ", , ," + responses[a] + "\r\n";
    return out;
}

// The file with each response line's counts set to what its rows hold, as
// the writer keeps them (polls whose column shows "X" keep theirs).
QByteArray withCounts(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    if (lines.size() < 11)
        return file;
    std::map<std::pair<qsizetype, int>, int> counts;
    std::set<qsizetype> anonymous;
    for (qsizetype l = 10; l < lines.size(); ++l) {
        const QStringList cells = CSV::CSVFields(QString::fromUtf8(lines.at(l)).remove(u'\r'));
        for (qsizetype c = 3, k = 0; c + 5 < cells.size(); c += 6, ++k) {
            const int a = MoreStringStuff::VoteNumber(cells.at(c).trimmed());
            if (a == 7)
                anonymous.insert(k);
            else if (a >= 1 && a <= 5)
                ++counts[{k, a}];
        }
    }
    for (int a = 1; a <= 5; ++a) {
        QByteArray &line = lines[4 + a];
        QList<QByteArray> cells = line.split(',');
        for (qsizetype c = 3, k = 0; c + 5 < cells.size(); c += 6, ++k) {
            if (!anonymous.count(k))
                cells[c] = QByteArray::number(counts[{k, a}]);
        }
        line = cells.join(',');
    }
    return lines.join('\n');
}

class SessionReaderTest : public SessionTest
{
protected:
    // Reads a file whose answer counts agree with its rows.
    std::unique_ptr<Lecture> read(const QByteArray &bytes) { return readAsIs(withCounts(bytes)); }
    std::unique_ptr<Lecture> readAsIs(const QByteArray &bytes)
    {
        writeSessionFile(kFile, bytes);
        return std::make_unique<Lecture>(kID);
    }
};

} // namespace

TEST_F(SessionReaderTest, OneRemoteGroupIsReplayedAsVotes)
{
    struct Case
    {
        const char *group;
        qint32 first;
        double firstTime;
        qint32 final;
        double finalTime;
        qint32 tries;
        double score;
        qint32 rawVotes;
    };
    const Case cases[] = {
        // A letter earns the poll's points (B 2, C 3), whatever its score
        // cell holds, as every save writes it.
        {"B,2,4.125,2,A,1.500,", 1, 1.5, 2, 4.125, 2, 2, 2},
        {"B,1,3.000,1,,0.000,", 2, 3.0, 2, 3.0, 1, 2, 1},    // one attempt: first taken from the final
        {" b ,0,0.000,1,,2.500,", 2, 2.5, 2, 2.5, 1, 2, 1},
        {"X,3,7.250,1,X,7.250,", 7, 7.25, 7, 7.25, 1, 3, 1}, // an anonymous answer
        {"C,1,5.000,1000000000,C,1.000,", 3, 1.0, 3, 5.0, 1000000000, 3, 1001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        auto s = read(header(1) + "#00A1B2C3,\"\",3," + c.group + "\r\n");
        ASSERT_EQ(s->pollCount(), 1);
        const auto p = s->poll(0);
        const auto *r = p->participant(kR1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->FirstVote, c.first);
        EXPECT_DOUBLE_EQ(r->FirstTime, c.firstTime);
        EXPECT_EQ(r->Vote, c.final);
        EXPECT_DOUBLE_EQ(r->Time, c.finalTime);
        EXPECT_EQ(r->NTries, c.tries);
        EXPECT_DOUBLE_EQ(p->score(kR1), c.score);
        EXPECT_EQ(p->rawVoteCount(), c.rawVotes);
        EXPECT_EQ(s->participants(), QStringList{kR1});
        EXPECT_EQ(p->AnonymousPolling, c.final == 7);
        EXPECT_EQ(s->arrAnonymousPolling(0), c.final == 7);
        EXPECT_TRUE(s->loanRemotes().isEmpty());
    }
}

TEST_F(SessionReaderTest, PollsTimesCorrectAnswersAndPoints)
{
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 12, 10), QTime(8, 0, 0)));
    QByteArray file = header(2);
    file.replace("\"Q2\"", "\"Poll 3|Y\"");
    auto s = read(file);
    ASSERT_EQ(s->pollCount(), 2);
    EXPECT_EQ(s->pollIndex(), 0);
    EXPECT_TRUE(s->participants().isEmpty());
    const auto p = s->poll(1);
    EXPECT_EQ(p->Name, QStringLiteral("Poll 3"));
    EXPECT_TRUE(p->Deleted);
    EXPECT_FALSE(s->poll(0)->Deleted);
    EXPECT_EQ(p->correctAnswer(), 2);
    EXPECT_EQ(p->StartDate, QDateTime(QDate(2026, 12, 10), QTime(13, 5, 9)));
    EXPECT_EQ(p->StopDate, QDateTime(QDate(2026, 12, 10), QTime(13, 6, 10)));
    // The stored points stand, not those the correct answer would give.
    // (No answer's slot keeps what the poll, made before its correct answer
    // was read, gave it: the any-choice and correct-choice points by the
    // settings, 0 and 1.)
    EXPECT_EQ(p->Points, (std::array<double, 7>{1, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(s->QuestionIDX, 2);
}

TEST_F(SessionReaderTest, ScoringLine)
{
    auto s = read(header(1, "Scoring, Performance = 10, Participation = 1, Min Reply = 3, Min Correct = 2, \"Week, 3\""));
    EXPECT_DOUBLE_EQ(s->maximumPerformancePoints(), 10);
    EXPECT_EQ(s->pointLimit(), QStringLiteral("Max"));
    EXPECT_DOUBLE_EQ(s->participationPoints, 1);
    EXPECT_EQ(s->minimumCorrect, 2);
    EXPECT_EQ(s->lectureName(), QStringLiteral("Week 3"));

    setSetting(QStringLiteral("ParticipationPoints"), 4);
    auto bad = read(header(1, "Scoring, Performance = ten, Participation = , Min Reply = 3, Min Correct = x, \"A=B\""));
    EXPECT_EQ(bad->pointLimit(), QStringLiteral("Sum")); // left as constructed
    EXPECT_DOUBLE_EQ(bad->participationPoints, 4);
    EXPECT_EQ(bad->minimumCorrect, 0);
    EXPECT_EQ(bad->lectureName(), QStringLiteral("A=B"));
}

TEST_F(SessionReaderTest, RowsWithoutAnswersAndLoans)
{
    RemoteTranslation::updateRemote(QStringLiteral("#00000202"), QStringLiteral("s100"));
    auto s = read(header(1) + "#00A1B2C3,\"s100\",0,,2,1.000,1,A,1.000,\r\n"
                              "short,row\r\n"
                              "\r\n"
                              "#00000202,\"\",1,A,1,1.000,1,A,1.000,\r\n");
    // A group without a final answer leaves no record and no participant,
    // but the loan is kept.
    EXPECT_EQ(s->poll(0)->participant(kR1), nullptr);
    EXPECT_EQ(s->participants(), QStringList{QStringLiteral("#00000202")});
    EXPECT_EQ(s->studentForRemote(kR1), QStringLiteral("s100"));
    EXPECT_TRUE(m_presenter->messages().isEmpty());
}

TEST_F(SessionReaderTest, RowsOfASessionWithoutPollsKeepTheirLoans)
{
    // Rows with no answer groups at all: each is still read for its loan,
    // and a block of such rows holds no answers to point into.
    auto s = readAsIs(fixture(QStringLiteral("rows-without-polls.csv")));
    EXPECT_EQ(s->pollCount(), 0);
    EXPECT_EQ(s->studentForRemote(kR1), QStringLiteral("s100"));
    EXPECT_EQ(s->studentForRemote(QStringLiteral("#00000303")), QStringLiteral("s300"));
    EXPECT_TRUE(m_presenter->messages().isEmpty());
}

TEST_F(SessionReaderTest, AStudentWithTwoRemotesIsReported)
{
    m_presenter->expectMessage();
    auto s = read(header(1) + "#00000101,\"s100\",1,A,1,1.000,1,A,1.000,\r\n"
                  + "#00000202,\"s100\",1,B,1,1.000,1,B,1.000,\r\n");
    ASSERT_EQ(m_presenter->shown().size(), 1);
    EXPECT_EQ(m_presenter->shown().first().kind, DialogUtils::ScriptedPresenter::Shown::Plain);
    // The scoring line, with the display name, is read after the rows, so
    // the message names the session by its date.
    const QString text = m_presenter->messages().first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("s100 participated in this lecture (") + s->lectureName()));
    EXPECT_TRUE(text.endsWith(QStringLiteral(") using more than one remote.\n\nThis could lead to scoring inconsistancies.")));
    EXPECT_EQ(s->participants().size(), 2); // loaded all the same
}

TEST_F(SessionReaderTest, ShortAndMalformedFiles)
{
    // Files that are no whole session: reported (the recovery itself is in
    // the session-safety tests), the session left empty and the running
    // session untouched.
    const auto running = std::make_shared<Lecture>(QString());
    running->QuestionIDX = 9;
    Voting::SetCurrentSession(running);
    QByteArray absurd = header(2) + "#00A1B2C3,\"\",3,B,2,4.125,2,A,1.500,,,,,,,\r\n";
    absurd.replace("Response A, , ,0,", "Response A, , ,1e300,");
    const QByteArray damaged[] = {
        QByteArray(),
        header(2).left(200),
        header(2) + "#00A1B2C3,\"\",x,Z,y,z,-5,Q,w,A,\r\n", // one group for two polls
        absurd,
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        m_presenter->clear();
        m_presenter->queueAnswer(1);
        auto s = readAsIs(bytes);
        EXPECT_EQ(s->pollCount(), 0);
        EXPECT_EQ(s->QuestionIDX, 0);
        EXPECT_TRUE(s->RecordResponses().isEmpty());
        EXPECT_EQ(m_presenter->messages().size(), 1);
        EXPECT_EQ(Voting::CurrentSession(false), running);
        EXPECT_EQ(running->QuestionIDX, 9);
    }
    // Garbage in the cells of rows of the right shape: nothing fails,
    // nothing hangs, and what can be read is.
    m_presenter->clear();
    auto s = read(header(2) + "#00A1B2C3,\"\",x,Z,y,z,-5,Q,w,A,,,1,,\r\n" + QByteArray("\xff\xfe") + QByteArray(1, '\0')
                  + "garbage,,,,,,,,,,,,,,,\r\n#00000101,\"\",1,B,1,bad,2,A,?,E,1,1,1,E,1,extra\r\n");
    EXPECT_TRUE(m_presenter->messages().isEmpty());
    EXPECT_EQ(s->pollCount(), 2);
    ASSERT_NE(s->poll(1)->participant(QStringLiteral("#00000101")), nullptr);
    EXPECT_EQ(s->poll(1)->participant(QStringLiteral("#00000101"))->Vote, 5);
}

TEST_F(SessionReaderTest, StoredTotalsAndTheQuestionCounterAreTheSessionsOwn)
{
    const QByteArray file = header(3);
    const auto first = read(file);
    ASSERT_EQ(first->RecordResponses().size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const clsResponses &r = first->RecordResponses().at(i);
        EXPECT_EQ(r.gQuestionName, QStringLiteral("Q%1").arg(i + 1));
        EXPECT_EQ(r.gLectureName, kID);
        EXPECT_EQ(r.gIntQuestionIndex, i);
        EXPECT_EQ(first->storedResponses(i), &r);
    }
    EXPECT_EQ(first->storedResponses(3), nullptr);
    EXPECT_EQ(first->storedResponses(-1), nullptr);

    QStringList lines{QString(), QStringLiteral("Response A, , , 12,1, , , , ,"), QStringLiteral("Response B, , ,"),
                      QStringLiteral("Response C, , ,x"), QStringLiteral("Response D, , ,2.7"), QStringLiteral("Response E, , ,")};
    const QList<clsResponses> one =
        modGeneralFunctions::LoadResponses(QStringLiteral("Question, , ,\" New \", Score, a, b, c, d"), lines, QStringLiteral(" L1 "));
    ASSERT_EQ(one.size(), 1);
    const clsResponses &r = one.first();
    EXPECT_EQ(r.gQuestionName, QStringLiteral("New"));
    EXPECT_EQ(r.gLectureName, QStringLiteral("L1"));
    EXPECT_EQ(r.ResponseA, 12);
    EXPECT_EQ(r.ResponseB, 0); // a missing cell reads as 0
    EXPECT_EQ(r.ResponseC, 0);
    EXPECT_EQ(r.ResponseD, 2);
    EXPECT_TRUE(modGeneralFunctions::LoadResponses(QStringLiteral("Question, , ,"), lines, QStringLiteral("L2")).isEmpty());
    EXPECT_TRUE(modGeneralFunctions::LoadResponses(QStringLiteral("Question, , ,\"Q\", a, b, c, d, e"), lines.mid(0, 5),
                                                   QStringLiteral("L3"))
                    .isEmpty());
}

TEST_F(SessionReaderTest, ReadingASessionLeavesTheRunningStateAlone)
{
    // A question runs in the current session, anonymous polling armed for
    // the next one, when another session is read (as the score and session
    // windows read them).
    const auto running = std::make_shared<Lecture>(QString());
    running->newPoll(QStringLiteral("Now"), QStringLiteral("A"));
    running->QuestionIDX = 1;
    Voting::SetCurrentSession(running);
    modGeneralFunctions::State &bar = modGeneralFunctions::state();
    bar.blnPollStart = true;
    bar.blnAnonymousPolling = true;

    const auto other = read(header(2) + "#00000101,\"\",1,X,1,1.000,1,X,1.000,1,B,1,1.000,1,B,1.000,\r\n");
    ASSERT_EQ(other->pollCount(), 2);
    EXPECT_TRUE(other->arrAnonymousPolling(0));
    EXPECT_EQ(other->QuestionIDX, 2);
    EXPECT_EQ(other->RecordResponses().size(), 2);

    EXPECT_EQ(Voting::CurrentSession(false), running);
    EXPECT_EQ(running->pollCount(), 1);
    EXPECT_EQ(running->QuestionIDX, 1);
    EXPECT_TRUE(running->RecordResponses().isEmpty());
    EXPECT_FALSE(running->arrAnonymousPolling(0));
    EXPECT_TRUE(bar.blnPollStart);
    EXPECT_TRUE(bar.blnAnonymousPolling);
    EXPECT_FALSE(bar.blnGridVotesHidden);
}

TEST_F(SessionReaderTest, WhatTheReaderUsedToGuess)
{
    // A column mixing "X" and letters is an anonymous poll, whichever row
    // comes last.
    auto s = read(header(1) + "#00000101,\"\",1,X,1,1.000,1,X,1.000,\r\n#00000202,\"\",1,B,1,1.000,1,B,1.000,\r\n");
    ASSERT_EQ(s->pollCount(), 1);
    EXPECT_TRUE(s->poll(0)->AnonymousPolling);
    EXPECT_TRUE(s->arrAnonymousPolling(0));
    // "|Y" inside a title is the title's own; only the one at its end marks
    // the poll deleted.
    QByteArray titles = header(2);
    titles.replace("\"Q1\"", "\"A|Yes\"");
    titles.replace("\"Q2\"", "\"B|Yes|Y\"");
    s = read(titles);
    ASSERT_EQ(s->pollCount(), 2);
    EXPECT_EQ(s->poll(0)->Name, QStringLiteral("A|Yes"));
    EXPECT_FALSE(s->poll(0)->Deleted);
    EXPECT_EQ(s->poll(1)->Name, QStringLiteral("B|Yes"));
    EXPECT_TRUE(s->poll(1)->Deleted);
    // Bytes that are no UTF-8 keep their line.
    s = read(header(1) + "#00000101,\"caf\xE9\",1,A,1,1.000,1,A,1.000,\r\n");
    EXPECT_EQ(s->participants(), QStringList{QStringLiteral("#00000101")});
    EXPECT_FALSE(s->loanRemotes().value(QStringLiteral("#00000101")).toString().isEmpty());
}

TEST_F(SessionReaderTest, HostileFilesTakeTimeAndMemoryInStepWithTheirSize)
{
    // 20,000 polls of distinct titles.
    {
        QByteArray file = header(0);
        QByteArray q = "Question, , ,", other = ", , , , , ,";
        QList<QByteArray> lines = file.split('\n');
        for (int i = 0; i < 20000; ++i)
            q += (i ? ", \"T" : "\"T") + QByteArray::number(i) + "\", , , , , ";
        lines[1] = q + "\r";
        for (int l = 2; l < 10; ++l) {
            lines[l].chop(1);
            lines[l] += other.repeated(20000) + "\r";
        }
        auto s = read(lines.join('\n'));
        EXPECT_EQ(s->pollCount(), 20000);
        EXPECT_EQ(s->RecordResponses().size(), 20000);
    }
    // Rows of cells that claim 1,001 attempts each, some 4 MB of them.
    {
        const int polls = 500;
        QByteArray row = "#00000101,\"\",0,";
        row += QByteArray("A,1,1,1001,A,1,").repeated(polls) + "\r\n";
        QByteArray rows;
        for (int r = 0; r < 500; ++r)
            rows += row.replace(0, 9, "#" + QByteArray::number(0x100000 + r, 16).rightJustified(8, '0'));
        auto s = read(header(polls) + rows);
        ASSERT_EQ(s->pollCount(), polls);
        EXPECT_EQ(s->poll(0)->uniqueVoteCount(), 500);
        EXPECT_EQ(s->poll(0)->rawVoteCount(), 500 * 1001);
    }
    // 12 MB of commas in the question line: no polls are made.
    {
        QByteArray file = header(0);
        file.replace("Question, , ,", "Question, , ," + QByteArray(12 * 1024 * 1024, ','));
        m_presenter->queueAnswer(1);
        auto s = readAsIs(file);
        EXPECT_EQ(s->pollCount(), 0);
        EXPECT_EQ(m_presenter->messages().size(), 1);
    }
    // Answer counts that would reserve polls x rows records.
    {
        QByteArray file = header(1000);
        file.replace("Response A, , ,0,", "Response A, , ,2000000000,");
        m_presenter->queueAnswer(1);
        auto s = readAsIs(file + QByteArray("\r\n").repeated(60000));
        EXPECT_EQ(s->pollCount(), 0);
    }
}

TEST_F(SessionReaderTest, AFileReadWholeSavesToAFileThatReadsBackTheSame)
{
    // Found by fuzzing: an "X" whose cells make no record once marked its
    // poll anonymous, and the save then wrote totals no row held. Its first
    // answer is no answer letter and its count of attempts is empty: it
    // makes a record of one "X", so the poll is anonymous and the file whole.
    const QByteArray found = fixture(QStringLiteral("x-without-a-record.csv"));
    ASSERT_FALSE(found.isEmpty());
    auto s = readAsIs(found);
    ASSERT_EQ(s->lectureID(), kID);
    EXPECT_TRUE(s->poll(1)->AnonymousPolling);
    const QByteArray saved = s->fileBytes();
    auto back = readAsIs(saved);
    EXPECT_EQ(back->lectureID(), kID);
    EXPECT_EQ(back->fileBytes(), saved);
}

// Two readings of one session hold the same records: answers, times, counts
// of tries and scores, and the session's scores.
void expectSameRecords(const Lecture &a, const Lecture &b)
{
    ASSERT_EQ(b.pollCount(), a.pollCount());
    ASSERT_EQ(b.participants(), a.participants());
    for (const QString &remote : a.participants()) {
        SCOPED_TRACE(remote.toStdString());
        for (qint32 k = 0; k < a.pollCount(); ++k) {
            const PollData::Participant *x = a.poll(k)->participant(remote);
            const PollData::Participant *y = b.poll(k)->participant(remote);
            ASSERT_EQ(x == nullptr, y == nullptr);
            if (!x)
                continue;
            EXPECT_EQ(y->Vote, x->Vote);
            EXPECT_EQ(y->FirstVote, x->FirstVote);
            EXPECT_EQ(y->Time, x->Time);
            EXPECT_EQ(y->FirstTime, x->FirstTime);
            EXPECT_EQ(y->NTries, x->NTries);
            EXPECT_EQ(b.poll(k)->score(remote), a.poll(k)->score(remote));
        }
        EXPECT_EQ(b.score(remote), a.score(remote));
    }
}

// A row's cells that the writer never leaves so (no count of attempts, a
// count of 0, an "X" of 0 points, a first answer that is no answer letter,
// a negative time) are read once as every later reading reads them: the
// first save writes what the reading holds, keeping what the cells store,
// and reads back to the same records and saves to the same bytes. The
// file is never set aside, and no alert sounds.
TEST_F(SessionReaderTest, IncompleteCellsReadAsEveryLaterReadingReadsThem)
{
    // An "X" the file stores no score for earns what an "X" earns now.
    setSetting(QStringLiteral("PerformanceAnyChoice"), 1);
    struct Case
    {
        const char *what;
        const char *cells;
        const char *saved; // the cells the first save writes
        double score;
        qint32 tries;
    };
    // Points: A 0, B 2, C 3, D 4, E 5.
    const Case cases[] = {
        {"0 tries, 0 points", "A,0,2.000,0,A,2.000,", "A,0,2.000,0,A,2.000,", 0, 0},
        {"0 tries, 2 points", "B,2,4.000,0,B,4.000,", "B,2,4.000,0,B,4.000,", 2, 0},
        {"no count of tries", "B,2,4.000,,B,4.000,", "B,2,4.000,1,B,4.000,", 2, 1},
        {"a count that is no number", "C,3,5.000,X1,C,5.000,", "C,3,5.000,1,C,5.000,", 3, 1},
        {"negative tries", "E,5,1.000,-3,E,1.000,", "E,5,1.000,-3,E,1.000,", 5, -3},
        {"an X of 0 points", "X,0,7.250,1,X,7.250,", "X,0,7.250,1,X,7.250,", 0, 1},
        {"an X of negative points", "X,-1,7.250,2,X,7.000,", "X,-1,7.250,2,X,7.000,", -1, 2},
        {"an X without a score", "X,,7.250,1,X,7.250,", "X,1,7.250,1,X,7.250,", 1, 1},
        {"no first answer, 2 tries", "A,0,2.000,2,?,1.000,", "A,0,2.000,2,A,1.000,", 0, 2},
        {"no first answer, 0 tries", "D,4,3.000,0,,3.000,", "D,4,3.000,0,D,3.000,", 4, 0},
        {"no first answer nor time", "C,3,5.000,,,", "C,3,5.000,1,C,5.000,", 3, 1},
        {"a score other than the points", "B,7,4.000,1,B,4.000,", "B,2,4.000,1,B,4.000,", 2, 1},
        {"negative times", "C,3,-1.500,2,A,-2.000,", "C,3,-1.500,2,A,-2.000,", 3, 2},
    };
    QByteArray head = header(1, "Scoring, Performance = 6, Participation = 2, Min Reply = 0, Min Correct = 1, \"\"");
    head.replace("Response A, , ,0,1,", "Response A, , ,0,0,");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int beeps = m_hooks.beeps;
        auto first = read(head + "#00A1B2C3,\"\",0," + c.cells + "\r\n");
        ASSERT_EQ(first->lectureID(), kID);
        ASSERT_EQ(first->pollCount(), 1);
        const PollData::Participant *r = first->poll(0)->participant(kR1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(first->poll(0)->score(kR1), c.score);
        EXPECT_EQ(r->NTries, c.tries);
        const QByteArray saved = first->fileBytes();
        EXPECT_EQ(saved.split('\n').value(10).toStdString(),
                  ("#00A1B2C3,\"\"," + QByteArray::number(c.score) + "," + c.saved + "\r").toStdString());

        auto again = readAsIs(saved);
        ASSERT_EQ(again->lectureID(), kID);
        expectSameRecords(*first, *again);
        EXPECT_TRUE(sameLines(saved, again->fileBytes()));
        EXPECT_EQ(m_hooks.beeps, beeps);
    }
}

// Found by fuzzing: a count of tries that is no number beside a letter
// whose points are no number either, which the first save wrote as 0 tries
// and the next reading read as 1.
TEST_F(SessionReaderTest, AFileFoundByFuzzingReadsAsItsSaveReadsBack)
{
    setSetting(QStringLiteral("PerformanceAnyChoice"), 1);
    setSetting(QStringLiteral("PerformanceCorrectChoice"), 2);
    for (const QString &name : {QStringLiteral("tries-that-are-no-number.csv"),
                                QStringLiteral("tries-that-are-no-number-reduced.csv")}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray found = fixture(name);
        ASSERT_FALSE(found.isEmpty());
        auto first = readAsIs(found);
        ASSERT_EQ(first->lectureID(), kID);
        const QByteArray saved = first->fileBytes();
        auto again = readAsIs(saved);
        ASSERT_EQ(again->lectureID(), kID);
        expectSameRecords(*first, *again);
        EXPECT_TRUE(sameLines(saved, again->fileBytes()));
    }
}

// Texts whose control characters or blanks stand at their ends are read as
// the writer writes them, so what a file reads as is saved to a file that
// reads back the same and saves again to the same bytes.
TEST_F(SessionReaderTest, TextsWithControlCharactersAtTheirEndsReadAsTheyAreWritten)
{
    // Found by fuzzing: a control character before the display name, and
    // one before a remote's hexadecimal ID.
    const QByteArray beforeTheName = fixture(QStringLiteral("control-character-before-the-name.csv"));
    const QByteArray beforeARemote = fixture(QStringLiteral("control-character-before-a-remote.csv"));
    ASSERT_FALSE(beforeTheName.isEmpty());
    ASSERT_FALSE(beforeARemote.isEmpty());
    QByteArray built = header(2, "Scoring, Performance = -1, Participation = 1, Min Reply = 1, Min Correct = 0, \"Week\x1F\"");
    built.replace("\"Q1\"", "\"\x01Q1\x7F\"").replace("\"Q2\"", "\"Q2\x1F|Y\"");
    built += "\"\x02,z\",\"\x03Jane\",1,A,1,1.000,1,A,1.000,,,,,,,\r\n";
    for (const QByteArray &file : {beforeTheName, beforeARemote, withCounts(built)}) {
        SCOPED_TRACE(file.toPercentEncoding().toStdString());
        auto s = readAsIs(file);
        ASSERT_EQ(s->lectureID(), kID);
        const QByteArray saved = s->fileBytes();
        auto back = readAsIs(saved);
        ASSERT_EQ(back->lectureID(), kID);
        EXPECT_EQ(back->storedName(), s->storedName());
        EXPECT_EQ(back->participants(), s->participants());
        ASSERT_EQ(back->pollCount(), s->pollCount());
        for (qint32 k = 0; k < s->pollCount(); ++k)
            EXPECT_EQ(back->poll(k)->Name, s->poll(k)->Name);
        EXPECT_TRUE(sameLines(saved, back->fileBytes()));
    }
    auto s = readAsIs(beforeTheName);
    EXPECT_EQ(s->storedName(), QStringLiteral("Week 3"));
    s = readAsIs(beforeARemote);
    EXPECT_EQ(s->participants(), (QStringList{QStringLiteral("#0012ABB9"), QStringLiteral("#00A1B2C3")}));
    s = readAsIs(withCounts(built));
    EXPECT_EQ(s->storedName(), QStringLiteral("Week"));
    EXPECT_EQ(s->poll(0)->Name, QStringLiteral("Q1"));
    EXPECT_EQ(s->poll(1)->Name, QStringLiteral("Q2"));
    EXPECT_EQ(s->participants(), QStringList{QStringLiteral("z")});
    EXPECT_EQ(s->loanRemotes().value(QStringLiteral("z")).toString(), QStringLiteral("Jane"));
}

// Rows of remotes new to the session are entered poll by poll a block of
// rows at a time, others one by one: the polls end up as entering every row
// at once, in order, leaves them. Enough rows for several blocks, with a
// remote's second row (one in another letter case) blocks after its first
// and rows with an answer a poll refuses.
TEST_F(SessionReaderTest, RowsEnteredInBlocksEndAsRowsEnteredOneByOne)
{
    struct Group
    {
        const char *cells;
        qint32 first, answer, attempts;
        double firstTime, finalTime, score;
    };
    const Group groups[] = {
        {"B,3,4.125,2,A,1.500,", 1, 2, 2, 1.5, 4.125, 3},
        {"C,1,2.000,1,,0.000,", 3, 3, 1, 2, 2, 1},
        {",,,,,,", 0, 0, 0, 0, 0, 0},
        {"X,1,3.000,3,X,1.000,", 7, 7, 3, 1, 3, 1},
        {"L,0,2.000,2,A,1.000,", 1, 6, 2, 1, 2, 0}, // "L" is refused
    };
    const int rows = 700;
    const auto remoteOf = [](int r) {
        if (r == 650)
            return QByteArray("STUDENT3@school.example"); // row 3's remote again
        return "student" + QByteArray::number(r) + "@school.example";
    };
    const auto groupOf = [&](int r, int k) -> const Group & {
        return r % 50 == 7 && k == 1 ? groups[4] : groups[size_t((r * 7 + k * 3) % 4)];
    };
    QByteArray file = header(3);
    for (int r = 0; r < rows; ++r) {
        file += remoteOf(r) + ",\"\",0,";
        for (int k = 0; k < 3; ++k)
            file += groupOf(r, k).cells;
        file += "\r\n";
    }
    int beepsBefore = m_hooks.beeps;
    auto s = read(file);
    ASSERT_EQ(s->pollCount(), 3);
    const int readBeeps = m_hooks.beeps - beepsBefore;
    EXPECT_GT(readBeeps, 0);
    beepsBefore = m_hooks.beeps;

    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        PollData one(QStringLiteral("Q"), QStringLiteral("B"));
        one.Points = s->poll(k)->Points;
        for (int r = 0; r < rows; ++r) {
            const Group &g = groupOf(r, k);
            if (g.answer == 0)
                continue;
            const QString remote = QString::fromUtf8(remoteOf(r));
            one.restoreVotes(remote, FoldedKey::hash(remote), false, g.first, g.firstTime, g.answer, g.finalTime,
                             g.attempts, g.score);
        }
        const auto &p = *s->poll(k);
        EXPECT_EQ(p.Vote(), one.Vote());
        EXPECT_EQ(p.Remote(), one.Remote());
        EXPECT_EQ(p.Time(), one.Time());
        EXPECT_EQ(p.Counts, one.Counts);
        EXPECT_EQ(p.rawVoteCount(), one.rawVoteCount());
        ASSERT_EQ(p.uniqueVoteCount(), one.uniqueVoteCount());
        for (qsizetype i = 0; i < p.Participants().size(); ++i) {
            const PollData::Participant &a = p.Participants().at(i);
            const PollData::Participant &b = one.Participants().at(i);
            EXPECT_EQ(a.RemoteID, b.RemoteID);
            EXPECT_EQ(a.FirstVote, b.FirstVote);
            EXPECT_EQ(a.FirstTime, b.FirstTime);
            EXPECT_EQ(a.Vote, b.Vote);
            EXPECT_EQ(a.Time, b.Time);
            EXPECT_EQ(a.Score, b.Score);
            EXPECT_EQ(a.NTries, b.NTries);
        }
    }
    EXPECT_EQ(m_hooks.beeps - beepsBefore, readBeeps);
    // Every remote with an answer is a participant once.
    std::set<QByteArray> answered;
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < 3; ++k) {
            if (groupOf(r, k).answer != 0)
                answered.insert(remoteOf(r).toLower());
        }
    }
    EXPECT_EQ(s->participantCount(), qint32(answered.size()));
}

// A remote's second row entered onto its record can leave one attempt with a
// final answer other than the first. Written with one attempt, it would read
// back as its first answer alone, and the final answer (the one it is scored
// by) would be lost: it is written with two.
TEST_F(SessionReaderTest, AFinalAnswerOtherThanTheFirstSurvivesASaveWithOneAttempt)
{
    // Found by fuzzing: a remote's second row with another time.
    const QByteArray found = fixture(QStringLiteral("second-row-with-one-attempt.csv"));
    ASSERT_FALSE(found.isEmpty());
    const QByteArray built = withCounts(header(1) + "#00A1B2C3,\"\",1,A,1,1.000,1,A,1.000,\r\n"
                                        + "#00A1B2C3,\"\",2,B,2,2.000,1,B,2.000,\r\n");
    for (const QByteArray &file : {found, built}) {
        SCOPED_TRACE(file.toPercentEncoding().toStdString());
        auto s = readAsIs(file);
        ASSERT_EQ(s->lectureID(), kID);
        const QByteArray saved = s->fileBytes();
        auto back = readAsIs(saved);
        ASSERT_EQ(back->lectureID(), kID);
        ASSERT_EQ(back->pollCount(), s->pollCount());
        for (qint32 k = 0; k < s->pollCount(); ++k) {
            for (const QString &remote : s->participants()) {
                const PollData::Participant *a = s->poll(k)->participant(remote);
                const PollData::Participant *b = back->poll(k)->participant(remote);
                ASSERT_EQ(a == nullptr, b == nullptr);
                if (!a)
                    continue;
                EXPECT_EQ(b->Vote, a->Vote);
                EXPECT_EQ(b->Time, a->Time);
                EXPECT_EQ(back->poll(k)->score(remote), s->poll(k)->score(remote));
            }
        }
        EXPECT_TRUE(sameLines(saved, back->fileBytes()));
    }
    auto s = readAsIs(built);
    const PollData::Participant *r = s->poll(0)->participant(kR1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->FirstVote, 1);
    EXPECT_EQ(r->Vote, 2);
    EXPECT_TRUE(s->fileBytes().contains("#00A1B2C3,\"\",2,B,2,2.000,2,A,1.000,"));
}

// A file written while IDs beyond the Basic Multilingual Plane were told
// apart by their UTF-16 units holds a row for each spelling of one student's
// ID (Deseret in three spellings, Adlam in two) beside the rows of ASCII IDs,
// which were always one. Read, each student's rows are one participant whose
// polls hold every answer of the file: a question answered under one
// spelling keeps that answer, and one answered under two keeps the first
// row's first answer and the second row's final one.
// Saved, the file has a row per student and reads back as it was written.
TEST_F(SessionReaderTest, RowsOfOneStudentInOtherLetterCasesAreOneStudentWithEveryAnswer)
{
    const QByteArray written = fixture(QStringLiteral("rows-of-one-student-in-other-letter-cases.csv"));
    ASSERT_FALSE(written.isEmpty());
    const QString deseret[] = {QString::fromUtf16(u"\U00010400\U00010401.x"),
                               QString::fromUtf16(u"\U00010428\U00010429.x"),
                               QString::fromUtf16(u"\U00010400\U00010429.x")};
    const QString adlam[] = {QString::fromUtf16(u"\U0001e900\U0001e901.y"),
                             QString::fromUtf16(u"\U0001e922\U0001e923.y")};
    const QString kim = QStringLiteral("kim.lee");
    auto s = readAsIs(written);
    ASSERT_EQ(s->lectureID(), kID);
    ASSERT_EQ(s->pollCount(), 3);
    const auto expectEveryAnswer = [&](const Lecture &session) {
        EXPECT_EQ(session.participants(), (QStringList{kim, deseret[0], adlam[0]}));
        struct Answer
        {
            int poll;
            QString id;
            qint32 first, vote, tries;
            double time;
        };
        const Answer answers[] = {
            {0, kim, 2, 2, 1, 5}, {0, deseret[2], 2, 2, 1, 3}, {0, adlam[1], 3, 3, 1, 4.5},
            {1, kim, 3, 3, 1, 7}, {1, deseret[0], 3, 3, 1, 4}, {1, adlam[0], 1, 1, 2, 6.25},
            // Two rows' answers make two attempts, as its save writes them.
            {2, deseret[1], 1, 4, 2, 8.5},
        };
        for (const Answer &a : answers) {
            SCOPED_TRACE(a.poll);
            SCOPED_TRACE(a.id.toStdString());
            const PollData::Participant *p = session.poll(a.poll)->participant(a.id);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->FirstVote, a.first);
            EXPECT_EQ(p->Vote, a.vote);
            if (a.tries >= 0) {
                EXPECT_EQ(p->NTries, a.tries);
            }
            EXPECT_EQ(p->Time, a.time);
        }
        EXPECT_EQ(session.poll(0)->uniqueVoteCount(), 3);
        EXPECT_EQ(session.poll(1)->uniqueVoteCount(), 3);
        EXPECT_EQ(session.poll(2)->uniqueVoteCount(), 1);
        EXPECT_EQ(session.poll(2)->rawVoteCount(), 2);
        EXPECT_EQ(session.poll(2)->Counts[4], 1);
        EXPECT_EQ(session.poll(2)->Counts[1], 0);
        EXPECT_EQ(session.poll(2)->participant(deseret[0])->FirstTime, 2);
    };
    expectEveryAnswer(*s);

    const QByteArray saved = s->fileBytes();
    EXPECT_EQ(saved.count('\n') - 10, 3) << saved.toStdString();
    auto back = readAsIs(saved);
    ASSERT_EQ(back->lectureID(), kID);
    expectEveryAnswer(*back);
    expectSameRecords(*s, *back);
    EXPECT_TRUE(sameLines(saved, back->fileBytes()));
}

// Browser students whose numbers are hexadecimal digits ("1234567",
// "17109295", "Abe", "Ed"), written as they came beside the remote
// #17109295, come back as themselves after a Resume: one row each, never the
// remote's, and a student's next vote goes to that student's own row.
TEST_F(SessionReaderTest, BrowserStudentsWithHexadecimalNumbersComeBackAsThemselves)
{
    const QByteArray written = fixture(QStringLiteral("browser-students-like-remotes.csv"));
    ASSERT_FALSE(written.isEmpty());
    auto s = readAsIs(written);
    ASSERT_EQ(s->lectureID(), kID);
    const QString remote = QStringLiteral("#17109295");
    const QString twin = QStringLiteral("17109295");
    const QString student = QStringLiteral("1234567");
    EXPECT_EQ(s->participants(), (QStringList{remote, student, twin, QStringLiteral("Abe"), QStringLiteral("Ed")}));

    // The remote and the student of the same digits keep their own answers.
    const std::shared_ptr<PollData> q1 = s->poll(0);
    ASSERT_NE(q1, nullptr);
    EXPECT_EQ(q1->uniqueVoteCount(), 4);
    EXPECT_EQ(q1->Counts[2], 2);
    EXPECT_EQ(q1->Counts[3], 2);
    ASSERT_NE(q1->participant(remote), nullptr);
    EXPECT_EQ(q1->participant(remote)->Vote, 2);
    EXPECT_EQ(q1->participant(remote)->NTries, 1);
    ASSERT_NE(q1->participant(twin), nullptr);
    EXPECT_EQ(q1->participant(twin)->FirstVote, 1);
    EXPECT_EQ(q1->participant(twin)->Vote, 3);
    EXPECT_EQ(q1->participant(twin)->NTries, 2);
    // Saved again, every row is as it was.
    EXPECT_TRUE(sameLines(written, s->fileBytes()));

    // The student votes again after the Resume: the same row, counted once.
    s->recordVoteInPoll(1, 3, student, 9.0, -1);
    EXPECT_EQ(s->participantCount(), 5);
    const std::shared_ptr<PollData> q2 = s->poll(1);
    EXPECT_EQ(q2->uniqueVoteCount(), 3);
    ASSERT_NE(q2->participant(student), nullptr);
    EXPECT_EQ(q2->participant(student)->Vote, 3);
    EXPECT_EQ(q2->participant(student)->NTries, 2);
    EXPECT_EQ(q2->participant(QStringLiteral("#01234567")), nullptr);
}

// A remote bound to a student in the translation table does not stand for a
// browser student whose number has the same digits: reading that student's
// row tells of no student with two remotes.
TEST_F(SessionReaderTest, TheTranslationTableTakesNoBrowserStudentForARemote)
{
    RemoteTranslation::updateRemote(QStringLiteral("#01234567"), QStringLiteral("s100"));
    auto s = read(header(1) + "#01234567,\"\",1,A,1,1.000,1,A,1.000,\r\n"
                  + "1234567,\"\",1,B,1,2.000,1,B,2.000,\r\n");
    EXPECT_TRUE(m_presenter->messages().isEmpty());
    EXPECT_EQ(s->participants(), (QStringList{QStringLiteral("#01234567"), QStringLiteral("1234567")}));
    EXPECT_EQ(s->poll(0)->uniqueVoteCount(), 2);
}
