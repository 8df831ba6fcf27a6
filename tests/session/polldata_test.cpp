/*
 * Tests PollData, the record of one poll. The answer label given to the constructor sets
 * correctAnswer and the seven-entry Points table. recordVote updates each remote's Participant
 * record, the Vote, Time and Remote logs and the six per-answer Counts. Scores, timing and run
 * state follow start, stop, setCorrectAnswer and resetScores, and refused answers show up only in
 * the fixture's beep count.
 */
#include "session/polldata.h"
#include "session/sessionclock.h"
#include "sessiontestenv.h"
#include "support/ticks.h"

#include <array>

namespace {

const QString kR1 = QStringLiteral("#00A1B2C3");
const QString kR2 = QStringLiteral("#0012ABB9");

class PollDataTest : public PointsSessionTest
{
};

} // namespace

TEST_F(PollDataTest, ConstructorRaisesTheCorrectAnswersPoints)
{
    struct Case
    {
        const char *label;
        qint32 correct;
        // Index 0 means no correct answer, 1 to 5 are A to E and 6 is L. The correct entry holds
        // 3; entries 1 to 5 otherwise hold 1, and entries 0 and 6 otherwise hold 0. Letters count
        // in either case, so "e" gives 5.
        std::array<double, 7> points;
    };
    const Case cases[] = {
        {"B", 2, {0, 1, 3, 1, 1, 1, 0}},
        {"e", 5, {0, 1, 1, 1, 1, 3, 0}},
        {"", 0, {3, 1, 1, 1, 1, 1, 0}},
        {"?", 0, {3, 1, 1, 1, 1, 1, 0}},
        {"L", 6, {0, 1, 1, 1, 1, 1, 3}},
        // "X" from a question list has no entry in the points table: it
        // counts as no correct answer instead of indexing past the table.
        {"X", 0, {3, 1, 1, 1, 1, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PollData p(QStringLiteral("Q"), QString::fromLatin1(c.label));
        EXPECT_EQ(p.correctAnswer(), c.correct);
        EXPECT_EQ(p.Points, c.points);
        // No vote is counted yet, but the vote log already holds entry 0, so later logs such as
        // {0, 2, 3} start with it.
        EXPECT_EQ(p.rawVoteCount(), 0);
        EXPECT_EQ(p.Vote().size(), 1); // the placeholder
    }
}

TEST_F(PollDataTest, RecordVoteKeepsCountsFirstAndFinalAnswerAndAttempts)
{
    PollData p(QStringLiteral("Q"), QStringLiteral("C"));
    p.recordVote(2, kR1, 1.0, -1);
    p.recordVote(3, kR1, 2.5, -1);
    // rawVoteCount counts both votes and uniqueVoteCount the one remote. The second vote moves the
    // remote's count from answer 2 to answer 3, and its score of 3 is the points for C.
    EXPECT_EQ(p.rawVoteCount(), 2);
    EXPECT_EQ(p.uniqueVoteCount(), 1);
    EXPECT_EQ(p.Counts[2], 0);
    EXPECT_EQ(p.Counts[3], 1);
    const PollData::Participant *r = p.participant(kR1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->FirstVote, 2);
    EXPECT_DOUBLE_EQ(r->FirstTime, 1.0);
    EXPECT_EQ(r->Vote, 3);
    EXPECT_DOUBLE_EQ(r->Time, 2.5);
    EXPECT_EQ(r->NTries, 2);
    EXPECT_DOUBLE_EQ(p.score(kR1), 3);
    EXPECT_EQ(p.Vote(), (QList<qint32>{0, 2, 3}));
    EXPECT_EQ(p.Time(), (QList<double>{0, 1.0, 2.5}));

    // Given tries are stored; the next counted vote goes on from there.
    p.recordVote(1, kR2, 3.0, 4);
    EXPECT_EQ(p.participant(kR2)->NTries, 4);
    p.recordVote(1, kR2, 3.5, -1);
    EXPECT_EQ(p.participant(kR2)->NTries, 5);
}

TEST_F(PollDataTest, AnonymousAnswerIsScoredButNeverCounted)
{
    PollData p(QStringLiteral("Q"), QStringLiteral("A"));
    // Code 7, the "X" answer, is kept as the remote's vote but touches none of the six counts.
    p.recordVote(7, kR1, 1, -1);
    EXPECT_EQ(p.Counts, (std::array<qint32, 6>{}));
    EXPECT_EQ(p.participant(kR1)->FirstVote, 7);
    EXPECT_DOUBLE_EQ(p.score(kR1), 1); // any-choice points
    p.recordVote(1, kR1, 2, -1);
    EXPECT_EQ(p.Counts[1], 1);
    // Returning to 7 takes the remote off answer 1 again, while voteCount(7) still finds its one
    // vote.
    p.recordVote(7, kR1, 3, -1);
    EXPECT_EQ(p.Counts[1], 0);
    EXPECT_EQ(p.voteCount(7), 1);
    EXPECT_DOUBLE_EQ(p.scoreFromPoints(kR1), 1);
}

TEST_F(PollDataTest, RefusedAnswersBeepAndChangeNothing)
{
    PollData p(QStringLiteral("Q"), QString());
    // Codes 0, 6, 8 and -1 are each refused with one beep, leaving every tally empty. 6 is refused
    // as a vote even though "L" is a valid correct answer.
    for (qint32 code : {0, 6, 8, -1}) {
        SCOPED_TRACE(code);
        p.recordVote(code, kR1, 1, -1);
    }
    EXPECT_EQ(m_hooks.beeps, 4);
    EXPECT_EQ(p.rawVoteCount(), 0);
    EXPECT_EQ(p.uniqueVoteCount(), 0);
    EXPECT_EQ(p.Counts, (std::array<qint32, 6>{}));
}

TEST_F(PollDataTest, NegativeTimeIsSecondsSinceStart)
{
    Ticks::FakeTicks ticks(5000);
    PollData p(QStringLiteral("Q"), QString());
    p.start();
    ticks.advance(90);
    // A time of -1 means now: 90 ticks after start read as 1.5 seconds, so ticks run at 60 a
    // second.
    p.recordVote(1, kR1, -1, -1);
    EXPECT_DOUBLE_EQ(p.participant(kR1)->Time, 1.5);
}

// The time a vote taken now is given lies within the question: 0 before
// the start, seconds since the start while it runs, and the question's
// length after the stop; a poll read from its file (no ticks) goes by its
// dates.
TEST_F(PollDataTest, AVoteTakenNowIsTimedWithinTheQuestion)
{
    Ticks::FakeTicks ticks(5000);
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 5, 9)));
    PollData p(QStringLiteral("Q"), QString());
    EXPECT_DOUBLE_EQ(p.secondsWithin(), 0);
    p.start();
    ticks.advance(150);
    EXPECT_DOUBLE_EQ(p.secondsWithin(), 2.5);
    ticks.advance(210);
    p.stop();
    ticks.advance(6000);
    // Only the 150 + 210 = 360 ticks before stop count, giving 6 seconds; the 6000 ticks after it
    // are ignored.
    EXPECT_DOUBLE_EQ(p.secondsWithin(), 6);

    PollData read(QStringLiteral("R"), QString());
    read.StartDate = clock.value();
    read.StopDate = clock.value().addSecs(40);
    clock.advanceSeconds(3600);
    // With both dates set, the length is their difference, 40 seconds, whatever the clock reads
    // now; without a stop date it runs to the clock, 3600 seconds on.
    EXPECT_DOUBLE_EQ(read.secondsWithin(), 40);
    read.StopDate = QDateTime();
    EXPECT_DOUBLE_EQ(read.secondsWithin(), 3600);
}

TEST_F(PollDataTest, RemotesDifferingOnlyInCaseShareOneRecord)
{
    PollData p(QStringLiteral("Q"), QString());
    p.recordVote(1, QStringLiteral("#00a1b2c3"), 1, -1);
    p.recordVote(2, kR1, 2, -1);
    EXPECT_EQ(p.uniqueVoteCount(), 1);
    // The log keeps each spelling in order after the placeholder, while the shared record keeps
    // the first spelling.
    EXPECT_EQ(p.Remote(), (QList<QString>{QString(), QStringLiteral("#00a1b2c3"), kR1}));
    EXPECT_EQ(p.participant(kR1)->RemoteID, QStringLiteral("#00a1b2c3"));
    EXPECT_EQ(p.Counts[1], 0);
    EXPECT_EQ(p.Counts[2], 1);
}

TEST_F(PollDataTest, MovingTheCorrectAnswerKeepsStoredScoresUntilReset)
{
    PollData p(QStringLiteral("Q"), QStringLiteral("B"));
    p.recordVote(3, kR1, 1, -1);
    EXPECT_DOUBLE_EQ(p.score(kR1), 1);
    // Moving the answer from B to C rebuilds the table, with B dropping to 1 and C rising to 3.
    // The stored score stays until resetScores rewrites it, while totalScore already reads 3.
    p.setCorrectAnswer(3);
    EXPECT_DOUBLE_EQ(p.Points[2], 1);
    EXPECT_DOUBLE_EQ(p.Points[3], 3);
    EXPECT_DOUBLE_EQ(p.score(kR1), 1);          // stored with the vote
    EXPECT_DOUBLE_EQ(p.scoreFromPoints(kR1), 3); // current points
    EXPECT_DOUBLE_EQ(p.totalScore(), 3);
    p.resetScores();
    EXPECT_DOUBLE_EQ(p.score(kR1), 3);

    p.setCorrectAnswer(0);
    EXPECT_DOUBLE_EQ(p.Points[3], 1);
    EXPECT_DOUBLE_EQ(p.Points[0], 3);
    p.setCorrectAnswer(9);
    EXPECT_EQ(p.correctAnswer(), 0);
}

TEST_F(PollDataTest, ScoresOfAPoll)
{
    PollData p(QStringLiteral("Q"), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(p.averageScore(), 0); // nobody answered: not 0/0
    EXPECT_DOUBLE_EQ(p.score(kR1), 0);
    p.recordVote(1, kR1, 1, -1);
    p.recordVote(2, kR2, 1, -1);
    p.recordVote(7, QStringLiteral("#00000101"), 1, -1);
    EXPECT_DOUBLE_EQ(p.totalScore(), 4); // 3 + 1; the "X" adds nothing
    // The average divides by all three answering remotes, the "X" one included: 4 / 3.
    EXPECT_DOUBLE_EQ(p.averageScore(), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(p.maximumPoints(), 3);
    p.setScore(kR2, 7);
    p.setNumTries(kR2, 9);
    EXPECT_DOUBLE_EQ(p.score(kR2), 7);
    EXPECT_EQ(p.participant(kR2)->NTries, 9);
    p.setScore(QStringLiteral("#nobody"), 5); // no record: nothing happens
    EXPECT_EQ(p.participant(QStringLiteral("#nobody")), nullptr);

    PollData negative(QStringLiteral("N"), QString());
    negative.Points = {0, -1, -2, -1, -1, -1, 0};
    EXPECT_DOUBLE_EQ(negative.maximumPoints(), 0);
}

TEST_F(PollDataTest, RunStateFollowsStartAndStop)
{
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 5, 9)));
    PollData p(QStringLiteral("Q"), QString());
    EXPECT_FALSE(p.running());
    p.start();
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.StartDate, clock.value());
    p.stop();
    EXPECT_FALSE(p.running());
    p.start();
    EXPECT_FALSE(p.running()); // a stopped poll stays stopped
}
