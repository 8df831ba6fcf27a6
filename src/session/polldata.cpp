#include "session/polldata.h"

#include "session/sessionclock.h"
#include "support/systembeep.h"
#include "support/logfileutils.h"
#include "support/morestringstuff.h"
#include "support/preferences.h"
#include "support/ticks.h"

#include <algorithm>

namespace {

constexpr qint32 kAnonymous = 7; // "X": stored and scored, never counted

double anyChoicePoints()
{
    return Preferences::PrefsDouble(QStringLiteral("PerformanceAnyChoice"), 0);
}

double correctChoicePoints()
{
    return Preferences::PrefsDouble(QStringLiteral("PerformanceCorrectChoice"), 0);
}

bool countable(qint32 answer)
{
    return answer >= 1 && answer <= 5;
}

bool acceptable(qint32 answer)
{
    return countable(answer) || answer == kAnonymous;
}

// Replaying more attempts than this would only spin on a corrupt cell; the
// stored count is then set directly.
constexpr qint32 kMaxReplayedAttempts = 1000;

} // namespace

PollData::PollData(const QString &name, const QString &correctLabel)
    : Name(name)
{
    const double any = anyChoicePoints();
    for (int code = 1; code <= 5; ++code)
        Points[size_t(code)] = any;
    setCorrectAnswer(MoreStringStuff::VoteNumber(correctLabel));
}

void PollData::reserve(qsizetype records)
{
    m_records.reserve(records);
    m_hashes.reserve(size_t(records));
    m_runs.reserve(size_t(records));
}

qsizetype PollData::indexOf(QStringView remote) const
{
    return indexOf(remote, FoldedKey::hash(remote));
}

qsizetype PollData::indexOf(QStringView remote, quint32 remoteHash) const
{
    for (; m_indexed < m_records.size(); ++m_indexed)
        m_index.insert(m_hashes[size_t(m_indexed)], m_indexed);
    return m_index.find(remote, remoteHash, [this](qsizetype i) { return QStringView(m_records.at(i).RemoteID); });
}

PollData::Participant &PollData::takeRecord(const QString &remote, quint32 remoteHash, bool noRecordYet, qint32 answer,
                                            double time)
{
    const qsizetype found = noRecordYet ? -1 : indexOf(remote, remoteHash);
    if (found >= 0) {
        Participant &p = m_records[found];
        if (countable(p.Vote))
            --Counts[size_t(p.Vote)];
        return p;
    }
    m_hashes.push_back(remoteHash);
    m_records.append(Participant{remote, answer, time, 0, std::nullopt, 0, 0});
    return m_records.last();
}

PollData::Participant *PollData::find(const QString &remote)
{
    const qsizetype i = indexOf(remote);
    return i < 0 ? nullptr : &m_records[i];
}

const PollData::Participant *PollData::find(const QString &remote) const
{
    const qsizetype i = indexOf(remote);
    return i < 0 ? nullptr : &m_records.at(i);
}

const PollData::Participant *PollData::participant(const QString &remote) const
{
    return find(remote);
}

void PollData::recordVote(qint32 answer, const QString &remote, double time, qint32 tries)
{
    if (!acceptable(answer)) {
        LogFileUtils::LogAction(QStringLiteral("Refused vote %1 from %2").arg(answer).arg(remote));
        Seam<SystemBeep>::get().beep();
        return;
    }
    if (time < 0)
        time = double(Ticks::now() - StartTicks) / 60.0;

    Participant &p = takeRecord(remote, FoldedKey::hash(remote), false, answer, time);
    appendVotes(answer, remoteCode(remote, p), time, 1);
    p.Vote = answer;
    p.Score = scoreForVote(answer);
    p.Time = time;
    p.NTries = tries != -1 ? tries : p.NTries + 1;
    if (countable(answer))
        ++Counts[size_t(answer)];
}

qint32 PollData::restoreVotes(const QString &remote, quint32 remoteHash, bool noRecordYet, qint32 first,
                              double firstTime, qint32 answer, double finalTime, qint32 attempts, double score)
{
    const qint32 repeats = std::clamp(attempts - 1, 0, kMaxReplayedAttempts);
    Participant *p = nullptr;
    if (acceptable(first) && acceptable(answer) && firstTime >= 0 && finalTime >= 0) {
        // Every vote is taken, so the record ends as the last one leaves it
        // and the counts move from its earlier answer to the final one once.
        p = &takeRecord(remote, remoteHash, noRecordYet, first, firstTime);
        const qint32 code = remoteCode(remote, *p);
        appendVotes(first, code, firstTime, 1);
        appendVotes(answer, code, finalTime, repeats);
        const qint32 final = repeats > 0 ? answer : first;
        p->Vote = final;
        p->Score = scoreForVote(final);
        p->Time = repeats > 0 ? finalTime : firstTime;
        p->NTries += 1 + repeats;
        if (countable(final))
            ++Counts[size_t(final)];
    } else {
        // A refused code sounds the alert per vote, and a negative time
        // stands for now: the votes go through one by one.
        recordVote(first, remote, firstTime, -1);
        for (qint32 t = 0; t < repeats; ++t)
            recordVote(answer, remote, finalTime, -1);
        p = find(remote);
    }
    if (!p)
        return 0;
    if (attempts - 1 > kMaxReplayedAttempts)
        p->NTries = attempts;
    if (score > 0) {
        p->Score = score;
        p->NTries = attempts;
    }
    return p->Vote;
}

qint32 PollData::remoteCode(const QString &remote, const Participant &record)
{
    if (record.RemoteID == remote)
        return qint32(&record - m_records.constData());
    // Rare, and kept per vote as the text itself was.
    m_otherSpellings.append(remote);
    return qint32(-2 - (m_otherSpellings.size() - 1));
}

void PollData::appendVotes(qint32 answer, qint32 remote, double time, qint32 count)
{
    if (count <= 0)
        return;
    m_voteCount += count;
    if (!m_runs.empty()) {
        VoteRun &last = m_runs.back();
        if (last.remote == remote && last.answer == answer && last.time == time) {
            last.count += count;
            return;
        }
    }
    m_runs.push_back(VoteRun{time, remote, answer, count});
}

QList<qint32> PollData::Vote() const
{
    QList<qint32> votes{0};
    votes.reserve(qsizetype(m_voteCount) + 1);
    for (const VoteRun &run : m_runs)
        votes.insert(votes.size(), run.count, run.answer);
    return votes;
}

QList<double> PollData::Time() const
{
    QList<double> times{0};
    times.reserve(qsizetype(m_voteCount) + 1);
    for (const VoteRun &run : m_runs)
        times.insert(times.size(), run.count, run.time);
    return times;
}

QList<QString> PollData::Remote() const
{
    QList<QString> remotes{QString()};
    remotes.reserve(qsizetype(m_voteCount) + 1);
    for (const VoteRun &run : m_runs) {
        const QString &text = run.remote >= 0 ? m_records.at(run.remote).RemoteID : m_otherSpellings.at(-2 - run.remote);
        remotes.insert(remotes.size(), run.count, text);
    }
    return remotes;
}

qint32 PollData::voteCount(qint32 answer) const
{
    qint32 n = 0;
    for (const Participant &p : m_records) {
        if (p.Vote == answer)
            ++n;
    }
    return n;
}

void PollData::start()
{
    StartDate = SessionClock::now();
    StartTicks = Ticks::now();
}

void PollData::stop()
{
    StopDate = SessionClock::now();
}

bool PollData::running() const
{
    return !StartDate.isNull() && StopDate.isNull();
}

double PollData::scoreForVote(qint32 answer) const
{
    if (answer == kAnonymous)
        return anyChoicePoints();
    if (answer < 0 || answer >= qint32(Points.size()))
        return 0;
    return Points[size_t(answer)];
}

double PollData::scoreForVote(const QString &label) const
{
    return scoreForVote(MoreStringStuff::VoteNumber(label));
}

double PollData::scoreFromPoints(const QString &remote) const
{
    const Participant *p = find(remote);
    return p ? scoreForVote(p->Vote) : 0;
}

double PollData::score(const QString &remote) const
{
    const Participant *p = find(remote);
    if (!p)
        return 0;
    return p->Score ? *p->Score : scoreForVote(p->Vote);
}

void PollData::setScore(const QString &remote, double score)
{
    if (Participant *p = find(remote))
        p->Score = score;
}

void PollData::resetScores()
{
    for (Participant &p : m_records)
        p.Score.reset();
}

void PollData::setNumTries(const QString &remote, qint32 tries)
{
    if (Participant *p = find(remote))
        p->NTries = tries;
}

double PollData::maximumPoints() const
{
    double best = 0;
    for (int code = 1; code <= 5; ++code)
        best = std::max(best, Points[size_t(code)]);
    return best;
}

double PollData::totalScore() const
{
    double total = 0;
    for (int code = 1; code <= 5; ++code)
        total += scoreForVote(code) * voteCount(code);
    return total;
}

double PollData::averageScore() const
{
    const qint32 n = uniqueVoteCount();
    return n == 0 ? 0 : totalScore() / double(n);
}

void PollData::setCorrectAnswer(qint32 value)
{
    if (value < 0 || value >= qint32(Points.size()))
        value = 0;
    const double any = anyChoicePoints();
    if (m_correctAnswer >= 1)
        Points[size_t(m_correctAnswer)] = any;
    Points[size_t(value)] = any + correctChoicePoints();
    m_correctAnswer = value;
}

qint32 clsResponses::response(qint32 answer) const
{
    switch (answer) {
    case 1: return ResponseA;
    case 2: return ResponseB;
    case 3: return ResponseC;
    case 4: return ResponseD;
    case 5: return ResponseE;
    default: return 0;
    }
}
