// Browser voting during a class meeting: the web session, each question's
// announcement and end, the browser votes fetched every 2 s into the current
// poll, and the answer totals after each save. One object, made by the
// composition root and handed to whoever needs it; it holds the polling
// state (web session and question IDs, the fetched votes, whether a fetch is
// under way). Nothing here waits for the network: each step starts a call of
// the Client and goes on when it ends.
//
// The road of a browser vote: the service's reply of a fetch is merged per
// student (latest vote of the current question) into studentWebPolling();
// the bar's 2 s tick records a student's vote into the current poll through
// Lecture::recordVote only when its answer or attempts changed; the save's
// first step (handleStopPolling) ends the web question once, fetches its
// last votes, records what changed and saves the session again when it did.
#pragma once

#include "session/polldata.h"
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
    // Repeated failures of calls: the bar shows its small marker.
    bool inTrouble() const { return m_failures >= kTroubleAfter || m_sessionStartFailed; }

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
    static QString totalsPayload(const QString &sessionID, const Lecture &session);
    static QString questionEndPayload(const QString &sessionID, qint32 pollNumber);
    static QString sessionEndPayload(const QString &sessionID, const QString &courseName);
    // Merges the votes of a fetch reply whose IdX is `questionNumber` into
    // studentWebPolling(): one record per student, the latest vote. The
    // number of records added or changed.
    int mergeVotes(const XmlElement &root, qint32 questionNumber);
    // The same from the reply document (UTF-8), read as a stream; a document
    // that is not well-formed merges nothing and gives -1.
    int mergeVotes(const QByteArray &document, qint32 questionNumber);
    // Records into `session`'s current poll every vote of `questionNumber`
    // that changed since it was last recorded. The number recorded.
    int recordChanges(Lecture &session, qint32 questionNumber);
    // A student ID from a reply is taken only when this holds.
    static bool acceptableStudentID(const QString &id);

    static constexpr int kTroubleAfter = 2;
    static constexpr qsizetype kMaxStudentID = 64;

signals:
    // The failure marker's state changed.
    void troubleChanged(bool inTrouble);
    // Votes were recorded outside a tick (the question end's last fetch).
    void votesRecorded(int count);

private:
    void noteOutcome(const CallResult &result);
    // One vote of the question (its IdX already matched); true when it
    // added or changed a record.
    bool mergeOne(QStringView vote, QStringView student, QStringView attempts, qint32 questionNumber, int *refused);
    void fetch();
    // After a question's end: fetches its last votes and records them into
    // `saved` while that is still the current session at that question.
    void fetchLastVotes(const std::weak_ptr<Lecture> &saved, qint32 number);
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
    int m_failures = 0;
    bool m_sessionStartFailed = false;
    bool m_trouble = false;
};

} // namespace WebVoting
