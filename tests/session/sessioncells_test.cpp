// The session reader's own line and cell splitting against the general
// readers it stands in for, and the replay of a stored row against the votes
// it stands for.
#include "session/lecture.h"
#include "session/polldata.h"
#include "session/sessioncells.h"
#include "sessiontestenv.h"
#include "support/csv.h"
#include "support/morestringstuff.h"
#include "support/unicodestuff.h"
#include "support/stringstuff.h"

#include <QBuffer>
#include <cmath>
#include <limits>

namespace {

// The literal's every byte, NULs included.
template<size_t N>
QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

class SessionCellsTest : public PointsSessionTest
{
};

} // namespace

TEST(SessionCells, LinesAreSplitAsTheLineReaderSplitsThem)
{
    const QByteArray files[] = {
        "",
        "one",
        "one\r\ntwo\r\n",
        "one\rtwo\nthree\r\n\r\nfive",
        raw("a\r\0\nb\n\0c\r\n\0d"), // UTF-16 read raw: the NULs belong to the line ends
        raw("x\0y\0\0z\r\n\0"),
        raw("\0\r\n\0\0\r\0"),
        "\n\n\r\r",
        "no end\r",
    };
    for (const QByteArray &file : files) {
        SCOPED_TRACE(file.toPercentEncoding().toStdString());
        QByteArray copy = file;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QStringList expected;
        while (!buffer.atEnd())
            expected.append(UnicodeStuff::readLineWithoutZeros(buffer));
        SessionCells::Lines lines(file);
        QStringList actual;
        while (!lines.atEnd())
            actual.append(QString::fromUtf8(lines.next()));
        EXPECT_EQ(actual, expected);
    }
}

TEST(SessionCells, CellsAreSplitAsTheCSVSplitterSplitsThem)
{
    const QByteArray lines[] = {
        "",
        ",",
        "a, b ,c,",
        "\"Week, 3\",x",
        "\"ab\"cd,e",          // text after a closing quote is dropped
        "\"ab\"cd\"ef\"gh,\"i\"",
        "a\"b\"c,\"\"",
        "\"open, to the end",
        "\"\"\"\",\"a\"\"b\"",
        "\xC3\xA9t\xC3\xA9,\"\xC3\xBC\"",
        // A line that is not UTF-8: every byte is a character of its own,
        // on either side of a dropped quote.
        "\xE2\x82\"\xAC\",\xE2,\xF0\x9F\x98",
        "\xE9t\xE9, \xA0" "B\xA0,\"\x80\"1",
        "#00A1B2C3,\"\",3,B,2,4.125,2,A,1.500,",
        // A byte-order mark is dropped at the line's start only; within the
        // line it stays, so "\xEF\xBB\xBF" "B" is no answer letter.
        "\xEF\xBB\xBF" "A,\xEF\xBB\xBF" "B,\"\xEF\xBB\xBF" "C\",x\"\xEF\xBB\xBF\",\xEF\xBB\xBF\xEF\xBB\xBF" "D",
        "\"\xEF\xBB\xBF" "E\",1",
        ",,,\"a,\"b,\"c,d\"e,\"f,,",
        "\",\",\",\",\",",
    };
    for (const QByteArray &line : lines) {
        SCOPED_TRACE(line.toPercentEncoding().toStdString());
        // A line that is not UTF-8 is Windows-1252 text, as the text line
        // reader reads it.
        const QString text = line.isValidUtf8() ? QString::fromUtf8(line) : UnicodeStuff::fromWindows1252(line);
        const QStringList expected = CSV::CSVFields(text);
        SessionCells::Fields fields;
        fields.split(line);
        QStringList actual;
        for (qsizetype i = 0; i < fields.size(); ++i)
            actual.append(fields.text(i));
        EXPECT_EQ(actual, expected);
        // Counted without the cells, as a header line is checked.
        EXPECT_EQ(SessionCells::Fields::cellCount(line), expected.size());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(fields.answerCode(i), MoreStringStuff::VoteNumber(expected.at(i).trimmed()));
            EXPECT_EQ(fields.number(i), SessionCells::leadingNumber(expected.at(i)));
        }
    }
}

TEST(SessionCells, AnswerLettersAndNumbers)
{
    struct Case
    {
        QByteArray cell;
        qint32 answer;
        double number;
    };
    const Case cases[] = {
        {"", 0, 0},
        {" b ", 2, 0},
        {"x", 7, 0},
        {"L", 6, 0},
        {"?", 0, 0},
        {"Deleted_B", 0, 0},
        {"AB", 0, 0},
        {"\"C\"", 3, 0},
        {"\xC2\xA0" "D\xC2\xA0", 4, 0}, // no-break spaces are trimmed as in the text
        {"12", 0, 12},
        {" -1.5", 0, -1.5},
        {"+3", 0, 3},
        {".5", 0, 0.5},
        {"5.", 0, 5},
        {"7.250", 0, 7.25},
        {"0.1", 0, 0.1},
        {"4.125abc", 0, 4.125},
        {"1e+20", 0, 1e20},
        {"2E3", 0, 2000},
        {"1e", 0, 1},
        {"123456789012345678", 0, 123456789012345678.0},
        {"0.30000000000000004", 0, 0.30000000000000004},
        {"\xC2\xA0" "9", 0, 9},
        {"-", 0, 0},
        {"abc", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell.toPercentEncoding().toStdString());
        SessionCells::Fields fields;
        fields.split(c.cell);
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(fields.answerCode(0), c.answer);
        EXPECT_EQ(fields.number(0), c.number);
        EXPECT_EQ(SessionCells::leadingNumber(fields.text(0)), c.number);
        // Every cell above that holds a number holds one other than 0; a
        // reader that tells a cell without one is given what it asks for.
        const double none = std::numeric_limits<double>::quiet_NaN();
        for (const double read : {fields.number(0, none), SessionCells::leadingNumber(fields.text(0), none)}) {
            if (c.number == 0)
                EXPECT_TRUE(std::isnan(read));
            else
                EXPECT_EQ(read, c.number);
        }
    }
    SessionCells::Fields negativeZero;
    negativeZero.split("-0");
    EXPECT_TRUE(std::signbit(negativeZero.number(0)));
    SessionCells::Fields zero;
    zero.split(" 0.000");
    EXPECT_EQ(zero.number(0, std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST_F(SessionCellsTest, RestoringAStoredGroupEqualsReplayingItsVotes)
{
    struct Case
    {
        const char *what;
        qint32 first;
        double firstTime;
        qint32 answer;
        double finalTime;
        qint32 attempts;
        double score;
        qint32 earlier; // a vote of the same remote (other letter case) before, 0 for none
    };
    const Case cases[] = {
        {"two attempts", 1, 1.5, 2, 4.125, 2, 2, 0},
        {"one attempt", 2, 3, 2, 3, 1, 0, 0},
        {"three attempts, no score", 3, 1, 5, 2, 3, 0, 0},
        {"anonymous", 7, 1, 7, 2, 2, 3, 0},
        {"no attempts stored", 4, 1, 4, 1, 0, 1, 0},
        {"after an earlier vote", 1, 1, 2, 2, 2, 2, 3},
        {"after an earlier X", 1, 1, 2, 2, 1, 0, 7},
        {"refused first answer", 6, 1, 2, 2, 3, 1, 0},
        {"refused final answer", 1, 1, 6, 2, 3, 1, 0},
        {"beyond the replay cap", 3, 1, 2, 5, 1500, 1, 0},
    };
    const QString remote = QStringLiteral("#00A1B2C3");
    const QString other = QStringLiteral("#00a1b2c3");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PollData replayed(QStringLiteral("Q"), QStringLiteral("B"));
        PollData restored(QStringLiteral("Q"), QStringLiteral("B"));
        const int beepsBefore = m_hooks.beeps;
        if (c.earlier) {
            replayed.recordVote(c.earlier, other, 0.5, -1);
            restored.recordVote(c.earlier, other, 0.5, -1);
        }
        replayed.recordVote(c.first, remote, c.firstTime, -1);
        for (qint32 t = 0; t < std::min(c.attempts - 1, 1000); ++t)
            replayed.recordVote(c.answer, remote, c.finalTime, -1);
        // The stored count stands, as written back; so does an "X"'s score.
        replayed.setNumTries(remote, c.attempts);
        if (const PollData::Participant *r = replayed.participant(remote)) {
            replayed.setNumTries(remote, r->writtenTries());
            if (r->Vote == 7)
                replayed.setScore(remote, c.score);
        }
        const int replayBeeps = m_hooks.beeps - beepsBefore;
        restored.restoreVotes(remote, FoldedKey::hash(remote), c.earlier == 0, c.first, c.firstTime, c.answer,
                              c.finalTime, c.attempts, c.score);
        EXPECT_EQ(m_hooks.beeps - beepsBefore - replayBeeps, replayBeeps);

        EXPECT_EQ(restored.Vote(), replayed.Vote());
        EXPECT_EQ(restored.Remote(), replayed.Remote());
        EXPECT_EQ(restored.Time(), replayed.Time());
        EXPECT_EQ(restored.Counts, replayed.Counts);
        ASSERT_EQ(restored.uniqueVoteCount(), replayed.uniqueVoteCount());
        const auto *a = restored.participant(remote);
        const auto *b = replayed.participant(remote);
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (!a)
            continue;
        EXPECT_EQ(a->RemoteID, b->RemoteID);
        EXPECT_EQ(a->FirstVote, b->FirstVote);
        EXPECT_EQ(a->FirstTime, b->FirstTime);
        EXPECT_EQ(a->Vote, b->Vote);
        EXPECT_EQ(a->Score, b->Score);
        EXPECT_EQ(a->Time, b->Time);
        EXPECT_EQ(a->NTries, b->NTries);
        // The index still finds every record afterwards.
        EXPECT_EQ(restored.score(other), replayed.score(other));
    }
}

// A larger session of every kind of row reads back to the bytes it was read
// from: remotes in short and long forms, browser students, loans, skipped
// polls, many attempts, an anonymous and a deleted poll.
TEST_F(SessionCellsTest, AMixedSessionReadsBackToTheSameBytes)
{
    const QString id = QStringLiteral("L2603141005");
    QByteArray first;
    {
        Lecture s(id);
        for (int p = 0; p < 12; ++p) {
            auto poll = s.newPoll(QStringLiteral("Question %1, part \"%2\"").arg(p + 1).arg(p % 3),
                                  QStringLiteral("ABCDE").mid(p % 6, 1));
            poll->StartDate = QDateTime(QDate(2026, 3, 14), QTime(10, p, 5));
            poll->StopDate = poll->StartDate.addSecs(61);
            poll->Deleted = p == 4;
            for (int r = 0; r < 60; ++r) {
                if ((r + p) % 7 == 0)
                    continue;
                const QString remote = r % 10 == 9 ? QStringLiteral("student%1@school.example").arg(r)
                                                   : QStringLiteral("#%1").arg(r * 40503 + 0x10000, 8, 16, QLatin1Char('0'));
                const int tries = 1 + (r * p) % 4;
                for (int t = 0; t < tries; ++t)
                    s.recordVote(1 + (r + t + p) % 5, remote, 0.125 * (r + t + 1), -1);
            }
        }
        s.poll(7)->AnonymousPolling = true;
        s.setLoanRemote(QStringLiteral("#00010000"), QStringLiteral("Loan, \"Sam\""));
        s.setLectureName(QStringLiteral("Week 3"));
        first = s.fileBytes();
        ASSERT_TRUE(s.save());
    }
    Lecture back(id);
    EXPECT_EQ(back.pollCount(), 12);
    EXPECT_EQ(back.participantCount(), 60);
    EXPECT_TRUE(sameLines(first, back.fileBytes()));
}

// The answers of a row read one cell after another read each cell as the
// split line reads it, whatever the cell holds.
TEST(SessionCells, CellsTakenOneAfterAnotherReadAsTheSplitLine)
{
    const QByteArray cells[] = {
        "", "3", "0", "12", "3.", ".5", "7.250", "12.345", "1.2345", "4.12", "123456789012.345", "1234567890123456",
        "1e3", " 7", "-1", "+2", "1.250x", "A", "a", "x", "L", "?", "AB", " b ", "\xC2\xA0" "D", "\xA0" "9", "\xE9",
    };
    for (const QByteArray &first : cells) {
        for (const QByteArray &second : cells) {
            const QByteArray line = first + "," + second;
            SCOPED_TRACE(line.toPercentEncoding().toStdString());
            SessionCells::Fields fields;
            fields.split(line);
            ASSERT_EQ(fields.size(), 2);
            SessionCells::PlainCells numbers(fields, line);
            EXPECT_EQ(numbers.number(), fields.number(0));
            EXPECT_FALSE(numbers.atEnd());
            EXPECT_EQ(numbers.number(), fields.number(1));
            EXPECT_TRUE(numbers.atEnd());
            // A cell without a number reads as the value asked for, alike.
            const double none = -12345;
            SessionCells::PlainCells marked(fields, line);
            EXPECT_EQ(marked.number(none), fields.number(0, none));
            EXPECT_EQ(marked.number(none), fields.number(1, none));
            SessionCells::PlainCells answers(fields, line);
            EXPECT_EQ(answers.answerCode(), fields.answerCode(0));
            EXPECT_EQ(answers.answerCode(), fields.answerCode(1));
            EXPECT_EQ(answers.taken(), 2);
        }
    }
}

// A file read from a device piece by piece gives the lines the whole bytes
// give, however the line ends fall against the pieces.
TEST(SessionCells, LinesReadInPiecesAreTheLinesOfTheWholeFile)
{
    QByteArray file;
    const QByteArray ends[] = {"\r\n", "\n", "\r", QByteArray("\r\0\n", 3), QByteArray("\n\0", 2)};
    for (int i = 0; file.size() < 700 * 1024; ++i) {
        file += QByteArray(1 + (i * 7919) % 3000, char('a' + i % 26));
        if (i % 97 == 0)
            file += QByteArray(200 * 1024, 'z'); // longer than a piece
        if (i % 13 == 0)
            file += QByteArray("x\0y", 3);
        file += ends[i % 5];
    }
    file += "no end";
    QList<QByteArray> expected;
    SessionCells::Lines whole(file);
    while (!whole.atEnd())
        expected.append(whole.next().toByteArray());
    QBuffer device(&file);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    SessionCells::Lines pieces(device);
    QList<QByteArray> actual;
    while (!pieces.atEnd()) {
        const QByteArrayView line = pieces.next();
        // The byte after each line is there to be read, and ends no number.
        EXPECT_TRUE(line.data()[line.size()] == '\r' || line.data()[line.size()] == '\n' || line.data()[line.size()] == '\0');
        actual.append(line.toByteArray());
    }
    EXPECT_FALSE(pieces.failed());
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected);
    EXPECT_EQ(expected.last(), "no end");
}

// Rows of a block entered together end as the same rows restored one by
// one, and a vote after them finds the records and keeps the order of all
// votes.
TEST_F(SessionCellsTest, ABlockOfStoredRowsEqualsRestoringThemOneByOne)
{
    struct Row
    {
        const char *remote;
        PollData::StoredVotes votes;
    };
    const Row rows[] = {
        {"#00000001", {2, 1, 2, 1.5, 4.125, 3}},
        {"#00000002", {0, 0, 0, 0, 0, 0}}, // no answer
        {"#00000003", {7, 7, 3, 1, 2, 1}},
        {"#00000004", {3, 3, 1, 2, 2, 0}},
        {"#00000005", {4, 2, 1500, 1, 5, 0}},      // beyond the replay cap
        {"#00000006", {5, 5, 0, 1, 1, 2}},         // no attempts stored
        {"#00000007", {1, 1, -2147483647 - 1, 1, 1, 0}},
    };
    PollData block(QStringLiteral("Q"), QStringLiteral("B"));
    PollData single(QStringLiteral("Q"), QStringLiteral("B"));
    std::vector<const RemoteNames::Entry *> names;
    std::vector<PollData::StoredVotes> votes;
    for (const Row &r : rows) {
        names.push_back(&block.names()->add(QString::fromLatin1(r.remote)));
        votes.push_back(r.votes);
    }
    std::vector<qint32> finals(names.size());
    block.restoreNewVotes(names, votes.data(), finals.data());
    for (size_t i = 0; i < std::size(rows); ++i) {
        const PollData::StoredVotes &v = rows[i].votes;
        const QString remote = QString::fromLatin1(rows[i].remote);
        const qint32 final = v.answer == 0 ? 0
                                           : single.restoreVotes(remote, FoldedKey::hash(remote), true, v.first,
                                                                 v.firstTime, v.answer, v.finalTime, v.attempts, v.score);
        EXPECT_EQ(finals[i], final);
    }
    const auto same = [&] {
        EXPECT_EQ(block.Vote(), single.Vote());
        EXPECT_EQ(block.Remote(), single.Remote());
        EXPECT_EQ(block.Time(), single.Time());
        EXPECT_EQ(block.Counts, single.Counts);
        EXPECT_EQ(block.rawVoteCount(), single.rawVoteCount());
        ASSERT_EQ(block.uniqueVoteCount(), single.uniqueVoteCount());
        for (qsizetype i = 0; i < block.Participants().size(); ++i) {
            const PollData::Participant &a = block.Participants().at(i);
            const PollData::Participant &b = single.Participants().at(i);
            EXPECT_EQ(a.RemoteID, b.RemoteID);
            EXPECT_EQ(a.FirstVote, b.FirstVote);
            EXPECT_EQ(a.FirstTime, b.FirstTime);
            EXPECT_EQ(a.Vote, b.Vote);
            EXPECT_EQ(a.Time, b.Time);
            EXPECT_EQ(a.Score, b.Score);
            EXPECT_EQ(a.NTries, b.NTries);
        }
    };
    same();
    // Live votes after the stored ones: one remote answers again, in
    // another letter case, and a new remote answers.
    for (PollData *p : {&block, &single}) {
        p->recordVote(4, QStringLiteral("#00000001"), 9, -1);
        p->recordVote(1, QStringLiteral("#0000000a"), 9.5, -1);
        p->recordVote(2, QStringLiteral("#0000000A"), 10, -1);
    }
    same();
    EXPECT_EQ(block.participant(QStringLiteral("#00000001"))->Vote, 4);
    EXPECT_EQ(block.participant(QStringLiteral("#0000000A"))->NTries, 2);
}

// The six cells of an answer read at once read as the cells read one by
// one; any other form is left to be read one by one.
TEST(SessionCells, AnAnswerInTheWritersFormReadsAsItsCells)
{
    struct Case
    {
        QByteArray group;
        bool atOnce;
    };
    const Case cases[] = {
        {"B,3,4.125,2,A,1.500,", true},
        {"x,0,17.000,1,X,0.250", true},
        {"e,12,123456789.999,999999999,c,0.000,", true},
        {"L,1,1.000,1,A,1.000,", true}, // read, and refused later
        {"B,3,4.125,2,A,1.500,7,", true},
        // Seconds of one to three whole digits with room after them, as in a
        // long row, and of other forms.
        {"B,3,12.345,2,A,123.456,X,1,1.000,1,X,1.000", true},
        {"B,3,999.999,2,A,0.001,x,x,x,x,x,x", true},
        {"B,3,1234.567,2,A,1.000,x,x,x,x,x,x", true},
        {"B,3,1.2a5,2,A,1.000,x,x,x,x,x,x", false},
        {"B,3,1.2345,2,A,1.000,x,x,x,x,x,x", false},
        {"B,3,1..234,2,A,1.000,x,x,x,x,x,x", false},
        {"B,3,.125,2,A,1.000,x,x,x,x,x,x", false},
        {"B,1,3.000,1,,0.000,", false},
        {",,,,,,", false},
        {"B,2.5,4.125,2,A,1.5,", false},
        {"B,3,4.12,2,A,1.500,", false},
        {"B,3,4.125,1000000000,A,1.500,", false},
        {"B, 3,4.125,2,A,1.500,", false},
        {"B,3,4.125,2,A,1.500x,", false},
        {"?,3,4.125,2,A,1.500,", false},
        {"B,3,4.125,2,A", false},
        {"B,3,1234567890.125,2,A,1.500,", false},
    };
    for (const Case &c : cases) {
        const QByteArray &group = c.group;
        SCOPED_TRACE(group.toStdString());
        SessionCells::Fields fields;
        fields.split(group);
        SessionCells::PlainCells atOnce(fields, group);
        qint32 answer = -1, attempts = -1, first = -1;
        double score = -1, finalTime = -1, firstTime = -1;
        ASSERT_EQ(atOnce.writerAnswer(answer, score, finalTime, attempts, first, firstTime), c.atOnce);
        if (!c.atOnce) {
            EXPECT_EQ(atOnce.taken(), 0);
            continue;
        }
        ASSERT_GE(fields.size(), 6);
        EXPECT_EQ(answer, fields.answerCode(0));
        EXPECT_EQ(score, fields.number(1));
        EXPECT_EQ(finalTime, fields.number(2));
        EXPECT_EQ(attempts, qint32(fields.number(3)));
        EXPECT_EQ(first, fields.answerCode(4));
        EXPECT_EQ(firstTime, fields.number(5));
        EXPECT_EQ(atOnce.taken(), 6);
        EXPECT_EQ(atOnce.atEnd(), fields.size() == 6);
    }
}
