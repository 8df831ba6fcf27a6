// One poll of a session: every accepted vote in arrival order, one record per
// remote, the answer counts, the points per answer and the poll's scoring.
// Also the two plain records of the browser-voting side, `webpolling` and
// `clsResponses`, which the session files and the module state share.
#pragma once

#include "session/remotenames.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class PollData
{
public:
    // A score that may be absent, in the room of one double (std::optional
    // takes two): absence is a NaN that no arithmetic makes. Reads and
    // assigns as std::optional<double> does.
    class StoredScore
    {
    public:
        StoredScore() = default;
        StoredScore(std::nullopt_t) {}
        StoredScore(double value)
            : m_value(value)
        {
        }
        StoredScore(const std::optional<double> &value)
            : m_value(value ? *value : absent())
        {
        }
        bool has_value() const { return std::bit_cast<quint64>(m_value) != kAbsent; }
        explicit operator bool() const { return has_value(); }
        double operator*() const { return m_value; }
        double value() const
        {
            if (!has_value())
                throw std::bad_optional_access();
            return m_value;
        }
        double value_or(double fallback) const { return has_value() ? m_value : fallback; }
        void reset() { m_value = absent(); }
        operator std::optional<double>() const { return has_value() ? std::optional<double>(m_value) : std::nullopt; }
        friend bool operator==(const StoredScore &a, const StoredScore &b)
        {
            return a.has_value() == b.has_value() && (!a.has_value() || a.m_value == b.m_value);
        }

    private:
        // A signalling NaN with a payload: arithmetic only ever yields quiet
        // NaNs.
        static constexpr quint64 kAbsent = 0x7FF00000DEAD5C0EULL;
        static constexpr double absent() { return std::bit_cast<double>(kAbsent); }
        double m_value = absent();
    };

    // A remote's record in this poll. Remotes are looked up without regard to
    // letter case; `RemoteID` keeps the spelling of the remote's first vote.
    // Kept small (a session holds one per remote and poll): the remote is a
    // reference into the session's table of names, and an answer code fits
    // a byte.
    struct Participant
    {
        // The count of tries the session data file holds for the record: a
        // record whose final answer is not its first (a row merged onto
        // another, a count set by hand) has two at least, as the reader
        // takes a row of fewer than two attempts for its first answer alone.
        qint32 writtenTries() const
        {
            return NTries < 2 && (Vote != FirstVote || Time != FirstTime) ? 2 : NTries;
        }

        RemoteName RemoteID;
        double FirstTime = 0;
        double Time = 0;             // time of the final answer
        StoredScore Score;           // absent after resetScores()
        qint32 NTries = 0;
        qint8 FirstVote = 0;
        qint8 Vote = 0;              // the final answer

    private:
        friend class PollData;
        // Votes of the final answer replayed after the first, while the
        // poll's votes are only implied by its records (see m_implied).
        quint16 m_replayed = 0;
    };

    // The points an answer earns by the settings: any answer, and the
    // correct one on top. Read once for the many polls of a session read
    // from its file.
    struct ChoicePoints
    {
        double any = 0;
        double correct = 0;
        static ChoicePoints current();
    };

    // A poll named `name` whose correct answer is the code of `correctLabel`
    // (none when the label is no answer letter), with a table of remote
    // names of its own.
    explicit PollData(const QString &name = QString(), const QString &correctLabel = QString());
    // The same for a poll of a session, whose polls share one table.
    PollData(const QString &name, const QString &correctLabel, std::shared_ptr<RemoteNames> names);
    PollData(const QString &name, const QString &correctLabel, std::shared_ptr<RemoteNames> names,
             const ChoicePoints &points);

    // Records one vote. Answer codes 1 to 5 and 7 ("X") are taken; any other
    // code sounds the alert and changes nothing. A negative time stands for
    // "now", in seconds since start(); tries -1 counts the attempt.
    void recordVote(qint32 answer, const QString &remote, double time, qint32 tries);
    // Rebuilds a remote's votes from a stored row of the session data file:
    // the first answer, then `attempts` - 1 votes of the final answer (at
    // most 1,000 replayed; none below two attempts, so that the first answer
    // is the final one), each at its stored time, whatever it is. A code a
    // poll refuses sounds the alert as recordVote does, and the votes then go
    // through one by one. The record then holds what the row stores, so that
    // a save writes the row back as it was read: `attempts` as its count of
    // tries (whatever its value, and at least two once the record's final
    // answer is not its first: see writtenTries), and, for an "X", `score`
    // (whatever its value; a NaN stands for none stored, and the "X" then
    // earns the points an "X" earns now). A letter is scored by the poll's
    // points, as every save writes it. With at most one lookup of the remote,
    // whose FoldedKey::hash the caller gives; none when the caller knows the
    // remote has no record here yet. The result is the record's final answer
    // afterwards, 0 when no vote of the row was taken (every one was refused).
    qint32 restoreVotes(const QString &remote, quint32 remoteHash, bool noRecordYet, qint32 first, double firstTime,
                        qint32 answer, double finalTime, qint32 attempts, double score);
    // The same for a remote named in this poll's table (names()), spelt as
    // the entry's text: no lookup by text at all.
    qint32 restoreVotes(const RemoteNames::Entry &remote, bool noRecordYet, qint32 first, double firstTime, qint32 answer,
                        double finalTime, qint32 attempts, double score);

    // One remote's stored answers in this poll, as the session data file
    // keeps them: the arguments of restoreVotes.
    struct StoredVotes
    {
        qint32 answer = 0; // 0: no answer stored, and the rest unread
        qint32 first = 0;
        qint32 attempts = 0;
        double firstTime = 0;
        double finalTime = 0;
        double score = 0; // NaN: none stored
    };
    // restoreVotes for remotes that have no record here yet, one after
    // another: remotes[i] (named in names(), spelt as stored) with votes[i],
    // its final answer into finals[i]. A remote without an answer (0) makes
    // no record. A block of a session's rows enters each poll in one step.
    void restoreNewVotes(std::span<const RemoteNames::Entry *const> remotes, const StoredVotes *votes, qint32 *finals);

    // Room for `records` remotes' records, so a session read from its file
    // does not regrow every poll's list.
    void reserve(qsizetype records);
    // Asks early for the memory the next `records` new records will take,
    // so that restoring them after other work finds it at hand.
    void prefetchNewRecords(qsizetype records) const;

    // Every vote taken, replayed ones included (at most the largest qint32).
    qint32 rawVoteCount() const { return qint32(std::min<qint64>(m_voteCount, std::numeric_limits<qint32>::max())); }
    qint32 uniqueVoteCount() const { return qint32(m_records.size()); }
    // Remotes whose final answer is `answer` (any code, 7 included).
    qint32 voteCount(qint32 answer) const;

    void start();
    void stop();
    bool running() const;
    // The time a vote taken now is given, in seconds since the start, and
    // always within the question: 0 before the start, and past the stop the
    // question's length (a vote fetched after the stop was cast before it
    // reached Tallix). A poll read from its file goes by its dates.
    double secondsWithin() const;
    // Put to the class: started, or holding votes.
    bool asked() const { return !StartDate.isNull() || m_voteCount > 0; }

    double scoreForVote(qint32 answer) const;
    double scoreForVote(const QString &label) const;
    // The remote's score at the poll's current points (0 without a record).
    double scoreFromPoints(const QString &remote) const;
    // The score stored with the remote's final answer, or scoreFromPoints.
    double score(const QString &remote) const;
    void setScore(const QString &remote, double score);
    void resetScores();
    void setNumTries(const QString &remote, qint32 tries);
    // The most points one answer earns, never below 0.
    double maximumPoints() const;
    double totalScore() const;
    // totalScore per participant; 0 for a poll nobody answered.
    double averageScore() const;

    qint32 correctAnswer() const { return m_correctAnswer; }
    // Moves the correct answer's extra points to `value`. A code outside 0 to
    // 6 (an "X" from the question list) has no entry in Points and counts as
    // no correct answer.
    void setCorrectAnswer(qint32 value);
    void setCorrectAnswer(qint32 value, const ChoicePoints &points);

    // The votes in arrival order; index 0 is a placeholder. Built on each
    // call from the poll's records and runs of votes.
    QList<qint32> Vote() const;
    QList<QString> Remote() const;
    QList<double> Time() const;

    // The remote's record, or nullptr when it has not voted here.
    const Participant *participant(const QString &remote) const;
    // Every record, in the order the remotes first voted.
    const QList<Participant> &Participants() const { return m_records; }
    // The table that names this poll's remotes (the session's, for a poll of
    // a session).
    const std::shared_ptr<RemoteNames> &names() const { return m_names; }

    std::array<double, 7> Points{}; // points per answer code 0..6
    QString Name;
    QDateTime StartDate;            // null until start()
    QDateTime StopDate;             // null until stop()
    std::array<qint32, 6> Counts{}; // remotes per final answer 1..5
    qint64 StartTicks = 0;
    qint64 StopTicks = 0;           // 0 until stop()
    bool showAnswer = false;
    // The poll's answers are hidden: the one record of whether it is
    // anonymous (the bar sets it when the question opens, the session reader
    // from the file's "X" answers; every reader asks the poll).
    bool AnonymousPolling = false;
    bool Deleted = false;
    // Made for a question whose start is held back (the bar waits for the
    // frequency-code warning): until it starts, or a vote comes, it has not
    // been put to the class, and the session leaves it out of its file.
    bool startHeldBack = false;

private:
    qsizetype indexOf(QStringView remote) const;
    qsizetype indexOf(QStringView remote, quint32 remoteHash) const;
    // The record of the remote numbered `nameIndex` in the table, or -1.
    qsizetype recordOf(qint32 nameIndex) const;
    Participant *find(const QString &remote);
    const Participant *find(const QString &remote) const;
    // The record at `found` with its final answer taken out of the counts,
    // or (found < 0) a new record of `remote` whose first answer is
    // `answer` at `time`.
    Participant &takeRecord(qsizetype found, const RemoteNames::Entry &remote, qint32 answer, double time);
    // The table's entry for a new record of `remote` spelt just so.
    const RemoteNames::Entry &nameFor(const QString &remote, quint32 remoteHash);
    // The m_voteRemote entry of a vote from `remote`, whose record is `record`.
    qint32 remoteCode(const QString &remote, const Participant &record);
    // recordVote's two halves: the alert and log line of a refused code, and
    // the taking of an accepted one at `time` as it is.
    void refuse(qint32 answer, const QString &remote);
    void take(qint32 answer, const QString &remote, double time, qint32 tries);
    qint32 restore(const QString &remote, quint32 remoteHash, const RemoteNames::Entry *named, bool noRecordYet,
                   qint32 first, double firstTime, qint32 answer, double finalTime, qint32 attempts, double score);
    // restoreNewVotes while the poll's votes are implied by its records;
    // false, with nothing changed, when one of the votes would be refused.
    bool restoreImplied(std::span<const RemoteNames::Entry *const> remotes, const StoredVotes *votes, qint32 *finals);

    // The votes in arrival order as runs of equal votes: a stored remote's
    // replayed attempts are one run however many there are, so a session
    // read from its file takes memory in step with the file. `remote` is the
    // index of the record whose RemoteID is that very text, or -2 - i for
    // the i-th entry of m_otherSpellings (the same remote in another letter
    // case).
    struct VoteRun
    {
        double time = 0;
        qint32 remote = 0;
        qint32 answer = 0;
        qint32 count = 0;
    };
    void appendVotes(qint32 answer, qint32 remote, double time, qint32 count);
    // Writes the votes the first m_implied records stand for out as runs,
    // before a vote changes a record or follows them.
    void spellOutImpliedVotes();

    std::shared_ptr<RemoteNames> m_names;
    QList<Participant> m_records;
    // A poll read from its file holds no runs: each record restored there
    // stands for its votes (the first answer, then m_replayed votes of the
    // final one), in record order. While m_runs is empty, the first
    // m_implied records (all of them) are such records.
    qsizetype m_implied = 0;
    std::vector<VoteRun> m_runs;
    qint64 m_voteCount = 0; // a file may replay a thousand votes per record
    QList<QString> m_otherSpellings;
    // Number in the table of names -> index in m_records. Filled up to the
    // records added since the last lookup at the next lookup, so that reading
    // a session builds no poll's index at all.
    mutable std::vector<qint32> m_recordOf;
    mutable qsizetype m_indexed = 0;
    qint32 m_correctAnswer = 0;
};

Q_DECLARE_TYPEINFO(PollData::Participant, Q_RELOCATABLE_TYPE);

// One vote of one student fetched from the browser-voting service.
struct webpolling
{
    QString RemoteID = QStringLiteral("\"\"");
    QString Vote = QStringLiteral("\"\"");
    QString nTries = QStringLiteral("\"\"");
    qint32 QuestionIDX = 0;
};

// The answer totals A to E of one question of a session read back from its
// data file.
struct clsResponses
{
    QString gQuestionName;
    qint32 ResponseA = 0;
    qint32 ResponseB = 0;
    qint32 ResponseC = 0;
    qint32 ResponseD = 0;
    qint32 ResponseE = 0;
    QString gLectureName;
    qint32 gIntQuestionIndex = 0;

    // The total of answer code 1 to 5; 0 for any other code.
    qint32 response(qint32 answer) const;
};
