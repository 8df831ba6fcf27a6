// A vote fetch's reply document read for one question: each student's last
// vote of that question, and the students whose votes cannot be taken, with
// why. Pure functions of the bytes: the client runs them on its worker, so a
// large reply costs the window thread nothing; BrowserVoting merges the
// result on the window thread.
#pragma once

#include "webvoting/xmltree.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace WebVoting {

// Why a student's votes are not taken.
enum class Refusal {
    NoID,       // the vote names no student
    TooLong,    // longer than kMaxStudentID characters
    Formula,    // begins with =, +, - or @: a spreadsheet opening the session file would run it
    NotKept,    // holds what the session file cannot keep as it is (a comma, a double quote, a control character)
    TooMany,    // more students than kMaxStudents
    LikeRemote, // "#" and eight hexadecimal digits: the session would take it for that remote
};
inline constexpr int kRefusals = 6;

// Far beyond any real ID (an e-mail address has at most 254 characters);
// the session file keeps IDs of any length, so this only bounds what one
// student can cost.
inline constexpr qsizetype kMaxStudentID = 1024;
// The students of one web session, far above a lecture hall: what a reply or
// the votes kept can hold.
inline constexpr qsizetype kMaxStudents = 20000;
// The refused students of one web session counted one by one (by their
// fingerprints, 16 bytes or so each): far more than one reply can name, so
// only a service that names new students reply after reply reaches it; past
// it the count is told as "more than".
inline constexpr qsizetype kMaxRefusedCounted = 50 * kMaxStudents;

// Why the votes of the student with this ID (trimmed) are not taken;
// nothing when they are.
std::optional<Refusal> refusalOf(const QString &id);

struct StudentVote
{
    // The ID as the reply spells it, trimmed, and as students are told
    // apart: as the session tells its participants apart, by their letters
    // without regard to case (FoldedKey::folded).
    QString student;
    QString key;
    QString vote;     // trimmed, not empty
    QString attempts; // trimmed
};

// A refused student as refusals are counted: 64 bits of the ID as students
// are told apart (StudentVote::key), so a web session's refused students
// cost little to keep. Among a million, two students share one with odds
// of about one in 37 million.
quint64 refusalFingerprint(QStringView key);

struct RefusedStudent
{
    quint64 fingerprint = 0; // refusalFingerprint of the trimmed, folded ID
    Refusal why = Refusal::NoID;
};

struct VoteReply
{
    qint32 question = 0;
    // One per student, in the order of their first vote; each holds the
    // student's last vote in the reply.
    QList<StudentVote> votes;
    // One per refused student the collector was not told of (at most
    // kMaxRefusedCounted), and whether more were refused than that.
    QList<RefusedStudent> refused;
    bool moreRefused = false;
};

// Gathers the votes of one question, one child of the reply at a time.
// The students past kMaxStudents are refused, but only those new to the
// web session: a student it already holds (a key of `held`) is always
// taken, so a reply holds at most the held students and kMaxStudents more.
// Students already refused (fingerprints in `refused`) are not named again.
class VoteCollector
{
public:
    explicit VoteCollector(qint32 question, QHash<QString, qsizetype> held = {}, QSet<quint64> refused = {});
    // Whether a vote's IdX names the question.
    bool isQuestion(QStringView idx) const;
    // A vote of the question (its IdX already matched); a vote without a
    // letter is no vote.
    void add(QStringView vote, QStringView student, QStringView attempts);
    VoteReply take() { return std::move(m_reply); }

private:
    void refuse(const QString &key, Refusal why);

    VoteReply m_reply;
    QString m_number;
    QHash<QString, qsizetype> m_index; // key -> place in m_reply.votes
    QSet<quint64> m_refusedKeys;        // fingerprints of those in m_reply.refused
    QHash<QString, qsizetype> m_held;
    QSet<quint64> m_refusedBefore;
    qsizetype m_new = 0; // students taken that m_held does not hold
};

// Reads the reply document as a stream, keeping the votes of `question`
// (children of the root whose IdX names it). False, with the reason, when it
// is not well-formed, holds a document type declaration, nests deeper than
// kMaxXmlDepth, or `stop` was asked for before its end.
bool readVoteReply(const QByteArray &document, qint32 question, VoteReply *reply, QString *why,
                   const std::stop_token &stop = {});
// The same with a collector of one's own (one that knows the students held).
bool readVoteReply(const QByteArray &document, VoteCollector collector, VoteReply *reply, QString *why,
                   const std::stop_token &stop = {});

// The same from a parsed tree (tests, and replies read whole).
VoteReply votesOf(const XmlElement &root, VoteCollector collector);

} // namespace WebVoting
