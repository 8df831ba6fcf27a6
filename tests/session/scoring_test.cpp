/*
 * Tests Lecture's scoring across its polls. It checks how many polls a student must answer under
 * each participationRequirement rule and how the SessionPoints and PerformanceMaxPoints settings
 * limit performance points. A student's score adds participation points when the participation and
 * minimumCorrect conditions hold, and is capped at totalPoints. Votes of a remote bound to a
 * student count under that student.
 */
#include "session/lecture.h"
#include "session/remotetranslation.h"
#include "sessiontestenv.h"

#include <vector>

namespace {

const QString kR1 = QStringLiteral("#00A1B2C3");

class ScoringTest : public SessionTest
{
protected:
    // A session whose polls have the given maximum points (on answer A).
    static void addPolls(Lecture &s, const std::vector<double> &maxima)
    {
        for (double m : maxima) {
            auto p = s.newPoll(QStringLiteral("Q"), QString());
            // Index 1 is answer A; with the other entries 0, a poll's maximum is m whenever m is
            // positive.
            p->Points = {0, m, 0, 0, 0, 0, 0};
        }
    }
};

} // namespace

TEST_F(ScoringTest, ParticipationRuleByPollCount)
{
    struct Case
    {
        qint32 rule;
        std::vector<qint32> expected; // for n = 0, 1, 2, ...
    };
    // For n polls, rule 0 asks n - 1 but not below 0, rule 2 half of n rounded down, and rule 3
    // all n. Rule 4 always asks 1 and the unknown rule 7 none, while rule 1 gives 0, 0, 1, 2, 3,
    // 3, 4 for 0 to 6 polls.
    const Case cases[] = {
        {0, {0, 0, 1, 2}},
        {1, {0, 0, 1, 2, 3, 3, 4}},
        {2, {0, 0, 1, 1, 2, 2, 3}},
        {3, {0, 1, 2, 3}},
        {4, {1, 1, 1}},
        {7, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        Lecture s{QString()};
        s.participationRequirement = c.rule;
        for (size_t n = 0; n < c.expected.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "rule " << c.rule << ", " << n << " polls");
            EXPECT_EQ(s.minimumParticipation(), c.expected[n]);
            s.newPoll(QStringLiteral("Q"), QString());
        }
    }
    Lecture fixed{QString()};
    // A fixed minimum holds even with no polls and whatever the rule.
    fixed.setMinimumParticipation(2);
    EXPECT_EQ(fixed.minimumParticipation(), 2);
}

TEST_F(ScoringTest, PointLimitModes)
{
    struct Case
    {
        const char *mode;
        double cap;
        double expected;
    };
    // The polls are worth 2 + 2 + 3 = 7. Sum gives all 7 whatever the cap, Max gives the lesser of
    // 7 and the cap (5, or 7 under 10), and None gives 0. The mode is read in any letter case, and
    // totalPoints adds the 1 participation point.
    const Case cases[] = {
        {"Sum", 5, 7},
        {"sum", 5, 7},
        {"Max", 5, 5},
        {"MAX", 10, 7},
        {"None", 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Lecture s{QString()};
        addPolls(s, {2, 2, 3});
        setSetting(QStringLiteral("SessionPoints"), QString::fromLatin1(c.mode));
        setSetting(QStringLiteral("PerformanceMaxPoints"), c.cap);
        s.participationPoints = 1;
        EXPECT_DOUBLE_EQ(s.availablePerformancePoints(), 7);
        EXPECT_DOUBLE_EQ(s.performancePoints(), c.expected);
        EXPECT_DOUBLE_EQ(s.totalPoints(), 1 + c.expected);
    }
}

TEST_F(ScoringTest, MaximumPerformancePointsSetsTheMode)
{
    struct Case
    {
        double set;
        const char *mode;
        double get;
    };
    // Setting -1 selects Sum, and setting zero or more selects Max with that cap.
    const Case cases[] = {
        {-1, "Sum", -1},
        {0, "Max", 0},
        {4.5, "Max", 4.5},
        {-0.5, "Max", 0}, // falls back to the setting (absent: 0)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        Lecture s{QString()};
        s.setMaximumPerformancePoints(c.set);
        EXPECT_EQ(s.pointLimit(), QString::fromLatin1(c.mode));
        EXPECT_DOUBLE_EQ(s.maximumPerformancePoints(), c.get);
    }
    Lecture s{QString()};
    EXPECT_EQ(s.pointLimit(), QStringLiteral("Sum"));
    EXPECT_DOUBLE_EQ(s.maximumPerformancePoints(), -1);
    s.setPointLimit(QStringLiteral("Max"));
    s.setMaximumPerformancePoints(-2); // below -1: only the store changes
    EXPECT_EQ(s.pointLimit(), QStringLiteral("Max"));
    EXPECT_DOUBLE_EQ(s.performancePoints(), 0);
}

TEST_F(ScoringTest, ScoreWithParticipationBonus)
{
    struct Case
    {
        qint32 minimumCorrect;
        double expected;
    };
    // Answered 3 of 4 polls with 2, 0 and 3 points; rule 1 needs 3 polls.
    for (const Case &c : {Case{2, 6}, Case{3, 5}}) {
        SCOPED_TRACE(c.minimumCorrect);
        Lecture s{QString()};
        addPolls(s, {2, 2, 3, 3});
        s.poll(1)->Points = {0, 0, 0, 0, 0, 0, 0};
        s.poll(2)->Points = {0, 3, 0, 0, 0, 0, 0};
        for (qint32 i = 0; i < 3; ++i)
            s.poll(i)->recordVote(1, kR1, 1, -1);
        s.participationPoints = 1;
        s.participationRequirement = 1;
        s.minimumCorrect = c.minimumCorrect;
        EXPECT_EQ(s.minimumParticipation(), 3);
        EXPECT_EQ(s.numAttempts(kR1), 3);
        EXPECT_EQ(s.numAttempts_OLD(kR1), 3);
        // Poll 1 pays 0 for A, so only two answers earn points. The polls total 8, or 9 with
        // participation, and the earned points are 5. Three attempts meet the rule, so
        // minimumCorrect 2 adds the bonus for 6, while minimumCorrect 3 is not met and the score
        // stays 5.
        EXPECT_EQ(s.numCorrect(kR1), 2);
        EXPECT_DOUBLE_EQ(s.totalPoints(), 9);
        EXPECT_DOUBLE_EQ(s.score(kR1), c.expected);
    }
}

TEST_F(ScoringTest, ScoreIsCappedAndSessionAggregates)
{
    Lecture s{QString()};
    EXPECT_DOUBLE_EQ(s.sumScore(), 0);
    EXPECT_DOUBLE_EQ(s.averageScore(), 0);
    EXPECT_DOUBLE_EQ(s.maxScore(), 0);

    addPolls(s, {2});
    s.recordVote(1, kR1, 1, -1);
    s.recordVote(1, QStringLiteral("#00000101"), 1, -1);
    // The 50 is capped at the session's total of 3, which is 2 for the poll plus 1 for
    // participation. The other remote also earns 3, giving a sum of 6 and an average of 3.
    s.poll(0)->setScore(kR1, 50); // a stored score above the session's total
    s.participationPoints = 1;
    EXPECT_DOUBLE_EQ(s.totalPoints(), 3);
    EXPECT_DOUBLE_EQ(s.score(kR1), 3);
    EXPECT_DOUBLE_EQ(s.score(QStringLiteral("#00000101")), 3);
    EXPECT_DOUBLE_EQ(s.sumScore(), 6);
    EXPECT_DOUBLE_EQ(s.averageScore(), 3);
    EXPECT_DOUBLE_EQ(s.maxScore(), 3);

    Lecture negative{QString()};
    addPolls(negative, {0});
    negative.poll(0)->Points = {0, -4, 0, 0, 0, 0, 0};
    negative.participationPoints = 0;
    negative.recordVote(1, kR1, 1, -1);
    // The -4 score is not raised to 0, yet maxScore reads 0.
    EXPECT_DOUBLE_EQ(negative.score(kR1), -4);
    EXPECT_DOUBLE_EQ(negative.maxScore(), 0);
}

TEST_F(ScoringTest, AttemptsOfLentRemotesCountForTheStudent)
{
    RemoteTranslation::updateRemote(kR1, QStringLiteral("s100"));
    Lecture s{QString()};
    addPolls(s, {1, 1});
    s.recordVote(1, kR1, 1, -1);
    // With kR1 bound to s100 before the lecture exists, its vote counts for s100 alone. An unbound
    // student and an empty name find no attempts.
    EXPECT_EQ(s.numAttempts(kR1), 0); // the remote stands for a student
    EXPECT_EQ(s.numAttempts(QStringLiteral("s100")), 1);
    EXPECT_EQ(s.numAttempts(QStringLiteral("s999")), 0);
    EXPECT_EQ(s.numAttempts(QString()), 0);
}
