// Browser voting during a class meeting: the web session, each question's
// announcement and end, the browser votes fetched every 2 s into the current
// poll, and the answer totals after each save. One object, made by the
// composition root and handed to whoever needs it; it holds the polling
// state (web session and question IDs, the fetched votes, whether a fetch is
// under way). Nothing here waits for the network: each step starts a call of
// the Client and goes on when it ends.
//
// The road of a browser vote: the service's reply of a fetch is read on the
// client's worker (votereply.h) and merged per student (latest vote of the
// current question) into studentWebPolling(); the bar's 2 s tick records a
// student's vote into the current poll through Lecture::recordVote only when
// its answer or attempts changed; the save's first step (handleStopPolling)
// ends the web question once and fetches its last votes, which go into the
// poll of that question (also when the next question has started), after
// which that poll is saved and its totals posted again.
//
// What goes wrong is told: calls that keep failing, a web session that could
// not be opened at Start (once, in a message) and students whose votes are
// refused show the bar's marker, whose tooltip (troubleText) says what
// failed, why and what to do.
#pragma once

#include "session/polldata.h"
#include "webvoting/votereply.h"
#include "webvoting/webclient.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class Lecture;

namespace WebVoting {

class BrowserVoting : public QObject
{
    Q_OBJECT

public:
    explicit BrowserVoting(Client &client, QObject *parent = nullptr);

    Client &client() { return m_client; }

    // Browser voting is on: the setting "EnableWebVoting" reads "TRUE" and
    // the configuration file exists.
    static bool enabled();
    // ... and a web session is open.
    bool active() const;

    // --- The polling state --------------------------------------------------
    QString WsSessionID() const { return m_sessionID; }
    QString WsPollingID() const { return m_pollingID; }
    // The latest fetched browser vote of every student (one record each).
    const QList<webpolling> &studentWebPolling() const { return m_votes; }
    bool isThreadRunning() const { return m_fetching; }
    // The bar shows its small marker: calls keep failing, the web session
    // could not be opened, or students' votes are refused.
    bool inTrouble() const;
    // The marker's tooltip: what failed, why and what to do, in plain words
    // (empty while there is no trouble).
    QString troubleText() const;
    // Students whose votes are refused this web session, by why.
    int refusedStudents(Refusal why) const { return m_refusedCounts[size_t(why)]; }

    // --- The steps ----------------------------------------------------------
    // Opens a web session with the session-start payload. False when no call
    // was made (browser voting off).
    bool startSession(const QString &payload);
    // Ends the web session (the bar closing the program, the program's end,
    // the bar's "Stop Nimbra Session"); the payload names the session and
    // the course. Once asked, nothing more goes to that session.
    void endSession(const QString &courseName);
    // The bar's question start: announces the current poll.
    void announceQuestion();
    // The bar's 2 s tick: records the fetched votes of the current question
    // that changed since they were last recorded and starts the next fetch
    // unless one is under way. The number of votes recorded.
    int tick();
    // The save's first step: ends the current web question (once), fetches
    // its last votes and records them.
    void handleStopPolling();
    // The save's last step: posts the current poll's answer totals.
    void postTotals();

    // --- Payloads and replies (for tests) -------------------------------------
    static QString announcementPayload(const QString &sessionID, const Lecture &session);
    // The totals of the poll at `index` (negative: the current poll).
    static QString totalsPayload(const QString &sessionID, const Lecture &session, qint32 index = -1);
    static QString questionEndPayload(const QString &sessionID, qint32 pollNumber);
    static QString sessionEndPayload(const QString &sessionID, const QString &courseName);
    // Merges a reply's votes of its question into studentWebPolling(): one
    // record per student, the latest vote; notes the refused students. The
    // number of records added or changed.
    int mergeVotes(const VoteReply &reply);
    // The same from a parsed reply.
    int mergeVotes(const XmlElement &root, qint32 questionNumber);
    // The same from the reply document (UTF-8), read as a stream; a document
    // that is not well-formed merges nothing and gives -1.
    int mergeVotes(const QByteArray &document, qint32 questionNumber);
    // Records into `session`'s current poll every vote of `questionNumber`
    // that changed since it was last recorded. The number recorded.
    int recordChanges(Lecture &session, qint32 questionNumber);

    static constexpr int kTroubleAfter = 2;

signals:
    // The failure marker's state or its tooltip changed.
    void troubleChanged(bool inTrouble);
    // Votes were recorded outside a tick (the question end's last fetch).
    void votesRecorded(int count);

private:
    void noteOutcome(const QString &method, const CallResult &result);
    void rememberFailure(const QString &method, const CallResult &result);
    void updateTrouble();
    void noteRefused(const QList<RefusedStudent> &refused);
    // A student's vote of question `number` into the poll at `index`, when
    // it changed since it was last recorded; true when it was recorded.
    bool recordIfChanged(Lecture &session, qint32 index, qint32 number, const QString &student, const QString &vote,
                         const QString &attempts);
    void fetch();
    // After a question's end: fetches its last votes and records them into
    // its poll of `saved` while that is still the current session, saves it
    // and posts that poll's totals again.
    void fetchLastVotes(const std::weak_ptr<Lecture> &saved, qint32 number);
    void postTotalsOf(const Lecture &session, qint32 index);
    // Reads a fetch reply's votes of `number` on the client's worker.
    static Digest votesOfQuestion(qint32 number);
    QList<Param> login() const;
    // Forgets the fetched votes and what was recorded (a new web session or
    // a new current session).
    void forgetVotes();
    void followSession(const std::shared_ptr<Lecture> &session);

    Client &m_client;
    QString m_sessionID;
    // A session start succeeded and no end was asked for since: the ID the
    // end's reply leaves in m_sessionID names no open session.
    bool m_sessionOpen = false;
    QString m_pollingID;
    QList<webpolling> m_votes;
    // Normalised student ID -> place in m_votes.
    QHash<QString, qsizetype> m_voteIndex;
    struct Recorded
    {
        QString vote;
        QString attempts;
    };
    // (normalised student ID, question number) -> what was recorded last.
    QHash<QPair<QString, qint32>, Recorded> m_recorded;
    // Question numbers of the followed session whose web question was ended.
    QSet<qint32> m_ended;
    std::weak_ptr<Lecture> m_followed;
    bool m_fetching = false;
    // A save of late votes: its question end and totals are not the web
    // steps of a save, which would end the question now running.
    bool m_savingLateVotes = false;
    int m_failures = 0;
    bool m_sessionStartFailed = false;
    // The last call that failed and how.
    QString m_failedMethod;
    CallResult m_failure;
    // Refused students of the web session (told apart by their key) and
    // their number by why; the keys kept are bounded.
    QHash<QString, Refusal> m_refused;
    std::array<int, kRefusals> m_refusedCounts{};
    bool m_trouble = false;
    QString m_troubleText;
};

} // namespace WebVoting
