#include "session/polldata.h"

#include "session/scoringsettings.h"
#include "session/sessionclock.h"
#include "support/systembeep.h"
#include "support/logfileutils.h"
#include "support/morestringstuff.h"
#include "support/ticks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint32 kAnonymous = 7; // "X": stored and scored, never counted

using ScoringSettings::anyChoicePoints;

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

// A count of tries grown by `more`; a stored count can be any number, and
// one more than the largest stays the largest.
qint32 moreTries(qint32 tries, qint32 more)
{
    return qint32(std::clamp<qint64>(qint64(tries) + more, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

// The votes of the final answer replayed after the first of `attempts`.
qint32 replays(qint32 attempts)
{
    return qint32(std::clamp<qint64>(qint64(attempts) - 1, 0, kMaxReplayedAttempts));
}

} // namespace

// A session holds one record per remote and poll.
static_assert(sizeof(PollData::Participant) <= 40);

PollData::PollData(const QString &name, const QString &correctLabel)
    : PollData(name, correctLabel, std::make_shared<RemoteNames>())
{
}

PollData::PollData(const QString &name, const QString &correctLabel, std::shared_ptr<RemoteNames> names)
    : PollData(name, correctLabel, std::move(names), ChoicePoints::current())
{
}

PollData::PollData(const QString &name, const QString &correctLabel, std::shared_ptr<RemoteNames> names,
                   const ChoicePoints &points)
    : Name(name)
    , m_names(std::move(names))
{
    for (int code = 1; code <= 5; ++code)
        Points[size_t(code)] = points.any;
    setCorrectAnswer(MoreStringStuff::VoteNumber(correctLabel), points);
}

PollData::ChoicePoints PollData::ChoicePoints::current()
{
    return ChoicePoints{anyChoicePoints(), ScoringSettings::correctChoicePoints()};
}

void PollData::reserve(qsizetype records)
{
    m_records.reserve(records);
}

void PollData::prefetchNewRecords(qsizetype records) const
{
    const qsizetype from = m_records.size();
    const qsizetype to = std::min(m_records.capacity(), from + records);
    const char *const begin = reinterpret_cast<const char *>(m_records.constData() + from);
    const char *const end = reinterpret_cast<const char *>(m_records.constData() + to);
    for (const char *line = begin; line < end; line += 64)
        __builtin_prefetch(line, 1);
}

qsizetype PollData::recordOf(qint32 nameIndex) const
{
    for (; m_indexed < m_records.size(); ++m_indexed) {
        const size_t n = size_t(m_records.at(m_indexed).RemoteID.index());
        if (n >= m_recordOf.size())
            m_recordOf.resize(n + 1, -1);
        m_recordOf[n] = qint32(m_indexed);
    }
    return nameIndex >= 0 && size_t(nameIndex) < m_recordOf.size() ? m_recordOf[size_t(nameIndex)] : -1;
}

qsizetype PollData::indexOf(QStringView remote) const
{
    return indexOf(remote, FoldedKey::hash(remote));
}

qsizetype PollData::indexOf(QStringView remote, quint32 remoteHash) const
{
    const RemoteNames::Entry *entry = m_names->find(remote, remoteHash);
    return entry ? recordOf(entry->index) : -1;
}

const RemoteNames::Entry &PollData::nameFor(const QString &remote, quint32 remoteHash)
{
    const RemoteNames::Entry &entry = m_names->add(remote, remoteHash);
    return entry.text == remote ? entry : m_names->spelling(entry, remote);
}

PollData::Participant &PollData::takeRecord(qsizetype found, const RemoteNames::Entry &remote, qint32 answer, double time)
{
    if (found >= 0) {
        Participant &p = m_records[found];
        if (countable(p.Vote))
            --Counts[size_t(p.Vote)];
        return p;
    }
    Participant &p = m_records.emplaceBack();
    p.RemoteID = RemoteName(remote);
    p.FirstVote = qint8(answer);
    p.FirstTime = time;
    return p;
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
        refuse(answer, remote);
        return;
    }
    if (time < 0)
        time = double(Ticks::now() - StartTicks) / 60.0;
    take(answer, remote, time, tries);
}

void PollData::refuse(qint32 answer, const QString &remote)
{
    LogFileUtils::LogAction(QStringLiteral("Refused vote %1 from %2").arg(answer).arg(remote));
    Seam<SystemBeep>::get().beep();
}

void PollData::take(qint32 answer, const QString &remote, double time, qint32 tries)
{
    spellOutImpliedVotes();
    const quint32 hash = FoldedKey::hash(remote);
    const qsizetype found = indexOf(remote, hash);
    Participant &p = takeRecord(found, found < 0 ? nameFor(remote, hash) : RemoteNames::none(), answer, time);
    appendVotes(answer, remoteCode(remote, p), time, 1);
    p.Vote = qint8(answer);
    p.Score = scoreForVote(answer);
    p.Time = time;
    p.NTries = tries != -1 ? tries : moreTries(p.NTries, 1);
    if (countable(answer))
        ++Counts[size_t(answer)];
}

qint32 PollData::restoreVotes(const QString &remote, quint32 remoteHash, bool noRecordYet, qint32 first,
                              double firstTime, qint32 answer, double finalTime, qint32 attempts, double score)
{
    return restore(remote, remoteHash, nullptr, noRecordYet, first, firstTime, answer, finalTime, attempts, score);
}

qint32 PollData::restoreVotes(const RemoteNames::Entry &remote, bool noRecordYet, qint32 first, double firstTime,
                              qint32 answer, double finalTime, qint32 attempts, double score)
{
    return restore(remote.text, 0, &remote, noRecordYet, first, firstTime, answer, finalTime, attempts, score);
}

qint32 PollData::restore(const QString &remote, quint32 remoteHash, const RemoteNames::Entry *named, bool noRecordYet,
                         qint32 first, double firstTime, qint32 answer, double finalTime, qint32 attempts, double score)
{
    const qint32 repeats = replays(attempts);
    Participant *p = nullptr;
    if (acceptable(first) && acceptable(answer)) {
        // Every vote is taken, so the record ends as the last one leaves it
        // and the counts move from its earlier answer to the final one once.
        const qsizetype found = noRecordYet ? -1 : named ? recordOf(named->index) : indexOf(remote, remoteHash);
        const qint32 final = repeats > 0 ? answer : first;
        const double finalAt = repeats > 0 ? finalTime : firstTime;
        if (found < 0 && m_runs.empty()) {
            // A new record after records that only imply their votes: this
            // one implies its own too.
            p = &takeRecord(-1, named ? *named : nameFor(remote, remoteHash), first, firstTime);
            p->m_replayed = quint16(repeats);
            ++m_implied;
            m_voteCount += 1 + repeats;
        } else {
            spellOutImpliedVotes();
            p = &takeRecord(found, found < 0 ? (named ? *named : nameFor(remote, remoteHash)) : RemoteNames::none(),
                            first, firstTime);
            const qint32 code = remoteCode(remote, *p);
            appendVotes(first, code, firstTime, 1);
            appendVotes(answer, code, finalTime, repeats);
        }
        p->Vote = qint8(final);
        p->Score = scoreForVote(final);
        p->Time = finalAt;
        if (countable(final))
            ++Counts[size_t(final)];
    } else {
        // A refused code sounds the alert per vote: the votes go through one
        // by one, each at its stored time.
        const auto replay = [&](qint32 code, double time) {
            if (acceptable(code))
                take(code, remote, time, -1);
            else
                refuse(code, remote);
        };
        replay(first, firstTime);
        for (qint32 t = 0; t < repeats; ++t)
            replay(answer, finalTime);
        // A row none of whose votes was taken leaves an earlier row's record
        // as that row left it.
        if (acceptable(first) || (repeats > 0 && acceptable(answer)))
            p = find(remote);
    }
    if (!p)
        return 0;
    // What the row stores stands, whatever its value, as a save writes it.
    p->NTries = attempts;
    p->NTries = p->writtenTries();
    if (p->Vote == kAnonymous && !std::isnan(score))
        p->Score = score;
    return p->Vote;
}

void PollData::restoreNewVotes(std::span<const RemoteNames::Entry *const> remotes, const StoredVotes *votes,
                               qint32 *finals)
{
    const size_t n = remotes.size();
    if (m_runs.empty() && restoreImplied(remotes, votes, finals))
        return;
    // A vote this poll refuses sounds the alert, and a negative time stands
    // for now: the votes go through one by one.
    for (size_t i = 0; i < n; ++i) {
        const StoredVotes &v = votes[i];
        finals[i] = v.answer == 0 ? 0
                                  : restore(remotes[i]->text, 0, remotes[i], true, v.first, v.firstTime, v.answer,
                                            v.finalTime, v.attempts, v.score);
    }
}

bool PollData::restoreImplied(std::span<const RemoteNames::Entry *const> remotes, const StoredVotes *votes,
                              qint32 *finals)
{
    // Records after records that only imply their votes imply theirs too
    // (see restore), written in one pass. Left as they were, for the votes
    // to go through one by one, at the first vote that would not be taken.
    const size_t n = remotes.size();
    const qsizetype start = m_records.size();
    // Counted here and added at the end: the records written in between
    // would otherwise make each count wait for the last one's store.
    std::array<qint32, 8> counts{};
    qint64 voteCount = 0;
    double anyChoice = -1; // not read yet
    m_records.resize(start + qsizetype(n));
    Participant *const first = m_records.data() + start;
    Participant *p = first;
    for (size_t i = 0; i < n; ++i) {
        const StoredVotes &v = votes[i];
        if (v.answer == 0) {
            finals[i] = 0;
            continue;
        }
        if (!acceptable(v.first) || !acceptable(v.answer)) {
            m_records.resize(start);
            return false;
        }
        const qint32 repeats = replays(v.attempts);
        // Whether the final answer was replayed at all varies from remote to
        // remote in no order: chosen without a branch.
        const int replayed = repeats > 0;
        const qint32 final = v.first + (v.answer - v.first) * replayed;
        const double times[2] = {v.firstTime, v.finalTime};
        p->RemoteID = RemoteName(*remotes[i]);
        p->FirstVote = qint8(v.first);
        p->FirstTime = v.firstTime;
        p->Vote = qint8(final);
        p->Time = times[replayed];
        p->m_replayed = quint16(repeats);
        voteCount += 1 + repeats;
        ++counts[size_t(final)];
        // As restore leaves a new record: the stored count, and an "X"'s
        // stored score (below two attempts the final answer is the first,
        // so the count is the written one).
        p->NTries = v.attempts;
        if (final != kAnonymous) {
            p->Score = Points[size_t(final)];
        } else if (!std::isnan(v.score)) {
            p->Score = v.score;
        } else {
            if (anyChoice < 0)
                anyChoice = anyChoicePoints(); // once, not per "X"
            p->Score = anyChoice;
        }
        finals[i] = final;
        ++p;
    }
    m_records.resize(start + (p - first));
    m_implied += p - first;
    m_voteCount += voteCount;
    for (size_t a = 1; a <= 5; ++a)
        Counts[a] += counts[a];
    return true;
}

qint32 PollData::remoteCode(const QString &remote, const Participant &record)
{
    if (record.RemoteID.text() == remote)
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

void PollData::spellOutImpliedVotes()
{
    if (m_implied == 0)
        return;
    const qsizetype implied = m_implied;
    m_implied = 0;
    m_voteCount = 0;
    m_runs.reserve(size_t(implied) * 2);
    for (qsizetype i = 0; i < implied; ++i) {
        Participant &p = m_records[i];
        appendVotes(p.FirstVote, qint32(i), p.FirstTime, 1);
        appendVotes(p.Vote, qint32(i), p.Time, p.m_replayed);
        p.m_replayed = 0;
    }
}

QList<qint32> PollData::Vote() const
{
    QList<qint32> votes{0};
    votes.reserve(qsizetype(m_voteCount) + 1);
    for (qsizetype i = 0; i < m_implied; ++i) {
        const Participant &p = m_records.at(i);
        votes.append(p.FirstVote);
        votes.insert(votes.size(), p.m_replayed, p.Vote);
    }
    for (const VoteRun &run : m_runs)
        votes.insert(votes.size(), run.count, run.answer);
    return votes;
}

QList<double> PollData::Time() const
{
    QList<double> times{0};
    times.reserve(qsizetype(m_voteCount) + 1);
    for (qsizetype i = 0; i < m_implied; ++i) {
        const Participant &p = m_records.at(i);
        times.append(p.FirstTime);
        times.insert(times.size(), p.m_replayed, p.Time);
    }
    for (const VoteRun &run : m_runs)
        times.insert(times.size(), run.count, run.time);
    return times;
}

QList<QString> PollData::Remote() const
{
    QList<QString> remotes{QString()};
    remotes.reserve(qsizetype(m_voteCount) + 1);
    for (qsizetype i = 0; i < m_implied; ++i) {
        const Participant &p = m_records.at(i);
        remotes.insert(remotes.size(), 1 + p.m_replayed, p.RemoteID.text());
    }
    for (const VoteRun &run : m_runs) {
        const QString &text = run.remote >= 0 ? m_records.at(run.remote).RemoteID.text() : m_otherSpellings.at(-2 - run.remote);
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
    StopTicks = Ticks::now();
}

double PollData::secondsWithin() const
{
    if (StartDate.isNull())
        return 0;
    // Ticks when this run started the poll, else the poll's dates.
    const bool ticked = StartTicks != 0;
    double length = -1;
    if (!StopDate.isNull()) {
        length = ticked && StopTicks != 0 ? double(StopTicks - StartTicks) / 60.0
                                          : double(StartDate.msecsTo(StopDate)) / 1000.0;
        length = std::max(0.0, length);
    }
    const double now = ticked ? double(Ticks::now() - StartTicks) / 60.0
                              : double(StartDate.msecsTo(SessionClock::now())) / 1000.0;
    return length < 0 ? std::max(0.0, now) : std::clamp(now, 0.0, length);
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
    setCorrectAnswer(value, ChoicePoints::current());
}

void PollData::setCorrectAnswer(qint32 value, const ChoicePoints &points)
{
    if (value < 0 || value >= qint32(Points.size()))
        value = 0;
    if (m_correctAnswer >= 1)
        Points[size_t(m_correctAnswer)] = points.any;
    Points[size_t(value)] = points.any + points.correct;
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
