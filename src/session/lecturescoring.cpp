// Session scoring: performance points from the polls' answers, the
// participation bonus and the session's point limit. Nothing is cached; every
// call works from the polls and settings as they stand.
#include "session/lecture.h"

#include "session/scoringsettings.h"
#include "support/variantconv.h"

#include <cmath>

namespace {

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString kSum = QStringLiteral("Sum");
const QString kMax = QStringLiteral("Max");

} // namespace

// An empty session value follows the scoring setting; any stored text wins, even text matching
// neither rule.
QString Lecture::pointLimit() const
{
    if (!m_pointLimit.isEmpty())
        return m_pointLimit;
    return ScoringSettings::pointLimit();
}

// Sum is tested first, so a stored cap is ignored under Sum; a negative stored cap falls back to
// the setting.
double Lecture::maximumPerformancePoints() const
{
    if (sameText(pointLimit(), kSum))
        return -1;
    if (m_maximumPerformancePoints >= 0)
        return m_maximumPerformancePoints;
    return ScoringSettings::maximumPoints();
}

// -1 selects Sum and anything above -1 selects Max; any other negative value is stored but leaves
// the limit text unchanged.
void Lecture::setMaximumPerformancePoints(double value)
{
    if (value == -1)
        m_pointLimit = kSum;
    m_maximumPerformancePoints = value;
    if (value > -1)
        m_pointLimit = kMax;
}

double Lecture::availablePerformancePoints() const
{
    double sum = 0;
    for (const auto &p : m_polls)
        sum += p->maximumPoints();
    return sum;
}

// Example: polls whose best choices give 2, 3 and 5 make 10 available; Max capped at 8 gives 8,
// Sum gives 10, and any other limit text gives 0.
double Lecture::performancePoints() const
{
    const QString limit = pointLimit();
    if (sameText(limit, kSum))
        return availablePerformancePoints();
    if (sameText(limit, kMax))
        return std::min(availablePerformancePoints(), maximumPerformancePoints());
    return 0;
}

double Lecture::totalPoints() const
{
    return participationPoints + performancePoints();
}

// Example with 4 asked polls: requirement 0 gives 3, 1 gives 3, 2 gives 2 and 3 gives 4;
// requirement 4 gives 1 even when no poll was asked.
qint32 Lecture::minimumParticipation() const
{
    if (m_minParticipation >= 0)
        return m_minParticipation;
    const qint32 n = askedPollCount();
    switch (participationRequirement) {
    case 0:
        return std::max(0, n - 1);
    case 1:
        return std::max(0, std::min(qint32(std::floor(0.75 * n)), n - 1));
    case 2:
        return std::max(0, std::min(qint32(std::floor(0.5 * n)), n - 1));
    case 3:
        return n;
    case 4:
        return 1;
    default:
        return 0;
    }
}

// A key starting with '#' counts unless its remote maps back to another name; any other key counts
// only if its remote maps back to that key, case ignored.
qint32 Lecture::numAttempts(const QString &x) const
{
    if (x.isEmpty())
        return 0;
    const QString r = remoteID(x);
    const QString s = studentForRemote(r);
    if (x.startsWith(u'#')) {
        if (!s.isEmpty() && !sameText(s, x))
            return 0;
    } else if (!sameText(s, x)) {
        return 0;
    }
    // What is left is the plain count of the polls the remote answered.
    return numAttempts_OLD(r);
}

qint32 Lecture::numAttempts_OLD(const QString &x) const
{
    qint32 n = 0;
    for (const auto &p : m_polls) {
        if (p->participant(x))
            ++n;
    }
    return n;
}

qint32 Lecture::numCorrect(const QString &x) const
{
    qint32 n = 0;
    for (const auto &p : m_polls) {
        if (p->score(x) > 0)
            ++n;
    }
    return n;
}

// The total becomes an integer again after each poll's score is added. Example: poll scores 2 and
// 3 plus an earned bonus of 1 make 6, which a total limit of 5 cuts to 5.
double Lecture::score(const QString &x) const
{
    qint32 total = 0;
    for (const auto &p : m_polls)
        total = VariantConv::realToInt32(double(total) + p->score(x));
    const qint32 attempts = numAttempts(x);
    if (attempts > 0 && minimumParticipation() <= attempts && minimumCorrect <= numCorrect(x))
        total = VariantConv::realToInt32(double(total) + participationPoints);
    return std::min(double(total), totalPoints());
}

double Lecture::sumScore() const
{
    double sum = 0;
    for (const QString &p : m_participants)
        sum += score(p);
    return sum;
}

double Lecture::averageScore() const
{
    const qint32 n = participantCount();
    return n == 0 ? 0 : sumScore() / double(n);
}

// Starts at 0, so no participants, or only negative scores, give 0.
double Lecture::maxScore() const
{
    double best = 0;
    for (const QString &p : m_participants)
        best = std::max(best, score(p));
    return best;
}
