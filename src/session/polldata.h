// One poll of a session: every accepted vote in arrival order, one record per
// remote, the answer counts, the points per answer and the poll's scoring.
// Also the two plain records of the browser-voting side, `webpolling` and
// `clsResponses`, which the session files and the module state share.
#pragma once

#include "session/foldedkey.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class PollData
{
public:
    // A remote's record in this poll. Remotes are looked up without regard to
    // letter case; `RemoteID` keeps the spelling of the remote's first vote.
    struct Participant
    {
        QString RemoteID;
        qint32 FirstVote = 0;
        double FirstTime = 0;
        qint32 Vote = 0;             // the final answer
        std::optional<double> Score; // absent after resetScores()
        double Time = 0;             // time of the final answer
        qint32 NTries = 0;
    };

    // A poll named `name` whose correct answer is the code of `correctLabel`
    // (none when the label is no answer letter).
    explicit PollData(const QString &name = QString(), const QString &correctLabel = QString());

    // Records one vote. Answer codes 1 to 5 and 7 ("X") are taken; any other
    // code sounds the alert and changes nothing. A negative time stands for
    // "now", in seconds since start(); tries -1 counts the attempt.
    void recordVote(qint32 answer, const QString &remote, double time, qint32 tries);
    // Rebuilds a remote's votes from a stored row of the session data file:
    // the first answer, then `attempts` - 1 votes of the final answer (at
    // most 1,000 replayed; the stored count is kept beyond that), then, for a
    // positive stored score, that score and the attempts. The same as those
    // recordVote calls with tries -1 followed by setScore and setNumTries, but
    // with at most one lookup of the remote, whose FoldedKey::hash the caller
    // gives; none when the caller knows the remote has no record here yet.
    // The result is the record's final answer afterwards, 0 when the remote
    // has no record here (every replayed vote was refused).
    qint32 restoreVotes(const QString &remote, quint32 remoteHash, bool noRecordYet, qint32 first, double firstTime,
                        qint32 answer, double finalTime, qint32 attempts, double score);

    // Room for `records` remotes' records and at least as many votes, so a
    // session read from its file does not regrow every poll's lists.
    void reserve(qsizetype records);

    qint32 rawVoteCount() const { return m_voteCount; }
    qint32 uniqueVoteCount() const { return qint32(m_records.size()); }
    // Remotes whose final answer is `answer` (any code, 7 included).
    qint32 voteCount(qint32 answer) const;

    void start();
    void stop();
    bool running() const;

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

    // The votes in arrival order; index 0 is a placeholder. Built on each
    // call from the poll's runs of votes.
    QList<qint32> Vote() const;
    QList<QString> Remote() const;
    QList<double> Time() const;

    // The remote's record, or nullptr when it has not voted here.
    const Participant *participant(const QString &remote) const;
    // Every record, in the order the remotes first voted.
    const QList<Participant> &Participants() const { return m_records; }

    std::array<double, 7> Points{}; // points per answer code 0..6
    QString Name;
    QDateTime StartDate;            // null until start()
    QDateTime StopDate;             // null until stop()
    std::array<qint32, 6> Counts{}; // remotes per final answer 1..5
    qint64 StartTicks = 0;
    bool showAnswer = false;
    bool AnonymousPolling = false;
    bool Deleted = false;

private:
    qsizetype indexOf(QStringView remote) const;
    qsizetype indexOf(QStringView remote, quint32 remoteHash) const;
    Participant *find(const QString &remote);
    const Participant *find(const QString &remote) const;
    // The remote's record with its final answer taken out of the counts, or
    // a new record whose first answer is `answer` at `time`.
    Participant &takeRecord(const QString &remote, quint32 remoteHash, bool noRecordYet, qint32 answer, double time);
    // The m_voteRemote entry of a vote from `remote`, whose record is `record`.
    qint32 remoteCode(const QString &remote, const Participant &record);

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
    std::vector<VoteRun> m_runs;
    qint32 m_voteCount = 0;
    QList<QString> m_otherSpellings;
    QList<Participant> m_records;
    // remote (letter case ignored) -> index in m_records. It takes in the
    // records added since the last lookup at the next lookup, so that a
    // session read from its file fills each poll's index in one go rather
    // than jumping between the polls' indexes row by row.
    mutable FoldedKey::Index m_index;
    mutable qsizetype m_indexed = 0;
    std::vector<quint32> m_hashes; // FoldedKey::hash of each record's remote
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
