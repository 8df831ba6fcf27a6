// Browser voting during a class meeting: the web session, each question's
// announcement and end, the browser votes fetched every 2 s into the current
// poll, and the answer totals after each save. One object, made by the
// composition root and handed to whoever needs it; it holds the polling
// state (web session and question IDs, the fetched votes, whether a fetch is
// under way). Nothing here waits for the network: each step starts a call of
// the Client and goes on when it ends.
//
// A web session goes on with the configuration it read at its start (the
// service's address and namespace, the logins): a course folder moved away
// mid-class does not silently end browser voting; its absence is told.
//
// The road of a browser vote: the service's reply of a fetch is read on the
// client's worker (votereply.h) and merged per student (latest vote of the
// current question) into studentWebPolling(); the bar's 2 s tick records a
// student's vote into the current poll through Lecture::recordVote only when
// its answer or attempts changed (a vote the poll already holds, as read
// from its file, is not recorded again); the save's first step
// (handleStopPolling) ends the web question once, when this web session
// announced it, and fetches its last votes. Votes fetched once no tick
// records them (the question's last fetch, or a 2 s fetch answered after
// the stop) go into the poll of their question (also when the next question
// has started), after which that poll is saved and its totals posted. A
// vote's time lies within its question: one recorded after the question
// stopped is given the question's length.
//
// The calls that change what the service holds (a question's announcement,
// its end with its last fetch, its totals, the session's end) go in the
// order they were asked for: a question's totals never reach the service
// before its end, and the session's end goes last. A step asked for while the
// web session is still being opened waits for its start. A step the service
// gave no usable answer to (no reply, a time-out, an HTTP error, a reply that
// cannot be read) is asked again, at most kMaxTries times in all; one it
// refused, and one still failing then, is given up, logged and told (a
// question's end given up still fetches that question's last votes). A
// call that does not return holds up only its own question's steps: the
// steps of other questions wait behind it only while it goes well; once it
// waits to be asked again, or has been under way for kOvertakeAfterMs, they
// go beside it (an announcement never beside another announcement). Once
// the web session's end is asked for, each step still waiting goes once
// more, at once, and nothing is asked again. The 2 s fetches go beside the
// steps.
//
// The program's end (beginFinishing as the quit begins, before its last
// save; finishSteps once the windows are gone) gives what is left one bound,
// counted from the quit's start; a box on the way out holds it while it
// waits for the instructor (holdFinishing). The calls that bring votes (a question's
// end, then its last fetch) take the time they need first: a question's end
// keeps only a short time (kFinishingReserveMs) for its last fetch, and the
// last fetch may take all that is left, so a slow service still takes the
// votes of a question the quit stopped. The calls that only report (its
// totals, then the session's end) go with what is left after them, each
// keeping the short time for the report after it; a call the service never
// answers is cut when only what the calls after it need is left. All keep
// to one deadline, and a report starts only while time for its answer is
// left. What did not reach the service is handed back to be told: as not
// taken what the service cannot have taken (never sent, or refused by its
// answer), apart from what was sent and not answered, which it may have
// taken; and apart from both a question's last votes that did not reach
// Tallix.
//
// What goes wrong is told: calls that keep failing, steps given up, a web
// session that could not be opened at Start (once, in a message), students
// whose votes are refused and a configuration file that is gone show the
// bar's marker, whose tooltip (troubleText) says what failed, why and what to
// do.
#pragma once

#include "session/polldata.h"
#include "webvoting/votereply.h"
#include "webvoting/webclient.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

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
    // the configuration file exists (what a web session needs to start).
    static bool enabled();
    // The setting reads "TRUE" and a web session is open (it goes on
    // without the configuration file, from what it read at its start).
    bool active() const;

    // --- The polling state --------------------------------------------------
    QString WsSessionID() const { return m_sessionID; }
    QString WsPollingID() const { return m_pollingID; }
    // The latest fetched browser vote of every student (one record each).
    const QList<webpolling> &studentWebPolling() const { return m_votes; }
    bool isThreadRunning() const { return m_fetching; }
    // The bar shows its small marker: calls keep failing (the failures of
    // each kind of call since its last success add up to kTroubleAfter), the
    // web session could not be opened, or students' votes are refused.
    bool inTrouble() const;
    // The marker's tooltip: what failed, why and what to do, in plain words
    // (empty while there is no trouble).
    QString troubleText() const;
    // Students whose votes are refused this web session, by why.
    int refusedStudents(Refusal why) const { return m_refusedCounts[size_t(why)]; }
    // Steps asked for and not yet done (those under way included).
    int stepsWaiting() const { return int(m_steps.size()); }
    // A step got no usable answer and waits to be asked again.
    bool retryPending() const;
    // How long a step that got no usable answer waits before it is asked
    // again.
    void setRetryDelay(int milliseconds) { m_retryDelay = milliseconds; }
    // How long the next question's announcement waits behind another
    // question's call under way.
    void setOvertakeDelay(int milliseconds) { m_overtakeDelay = milliseconds; }
    // How long a call at the program's end keeps for each call still to
    // follow it with a reserve (reservesAfter).
    void setFinishingReserve(int milliseconds) { m_finishingReserve = milliseconds; }
    // The program's end begins (before its last save): nothing more is asked
    // again, every step waiting or still to be asked goes at once, and all
    // go within `milliseconds` from now; a call ends sooner where the calls
    // after it on its road need their reserve. Once only.
    void beginFinishing(int milliseconds);
    // A box waits for the instructor (true: a script's message, an error
    // box), or the last one has closed (false); told before the program's
    // end begins as well. Such a wait is not the service's time: while a box
    // is up the program's end's bound stands still and the calls go on (a
    // call under way, or one that starts then, ends only at its own
    // time-out); once it closes the bound goes on with what was left, and
    // each call under way is cut as it would have been without the wait.
    void holdFinishing(bool held);
    // What did not reach the service as the program ends, each in words
    // with why ("the answer totals of question 3 (no time left to send
    // it)").
    struct Unfinished
    {
        // What the service did not take: never sent, or answered with a
        // refusal or an error.
        QStringList notTaken;
        // Sent, but no answer said whether the service took it ("the end of
        // question 3 (no whole reply within 2500 ms)").
        QStringList unconfirmed;
        // A question's last browser votes that did not reach Tallix: its
        // last fetch brought nothing, whatever ended it, or never went ("the
        // last browser votes of question 3 (no time left to fetch them)").
        QStringList votesMissing;
        bool isEmpty() const { return notTaken.isEmpty() && unconfirmed.isEmpty() && votesMissing.isEmpty(); }
    };
    // Then waits (beginning the program's end now with `milliseconds`, unless
    // it began before) and returns when all have ended or its bound has
    // passed (a box waiting for the instructor meanwhile holds it, see
    // holdFinishing); a call still unanswered then ends. Empty when all went.
    Unfinished finishSteps(int milliseconds);

    // --- The steps ----------------------------------------------------------
    // Opens a web session with the session-start payload. False when no call
    // was made (browser voting off).
    bool startSession(const QString &payload);
    // A web session is open, or its start has not been answered yet (and
    // its end was not asked for).
    bool sessionOpenOrOpening() const { return m_sessionOpen || (m_sessionOpening && !m_endAsked); }
    // Ends the web session (the bar closing the program, the program's end,
    // the bar's "Stop Nimbra Session"), also one still being opened; the
    // payload names the session and the course. Once asked, the steps still
    // waiting go once more, at once, then the session's end, and nothing
    // more goes to that session.
    void endSession(const QString &courseName);
    // The bar's question start: announces the current poll, once the web
    // session is open. A question the frequency-code warning holds back is
    // not announced: the bar announces it when it starts.
    void announceQuestion();
    // The bar's 2 s tick: records the fetched votes of the current question
    // that changed since they were last recorded and starts the next fetch
    // unless one is under way. The number of votes recorded.
    int tick();
    // The save's first step: records what the ticks fetched, and asks (once
    // a question, and only for a question this web session announced) for
    // the current web question's end and its last votes.
    void handleStopPolling();
    // The save's last step: asks for the current poll's answer totals to be
    // posted, after the steps asked for before.
    void postTotals();

    // --- Payloads and replies (for tests) -------------------------------------
    static QString announcementPayload(const QString &sessionID, const Lecture &session);
    // The same without the web session's ID: the Poll element alone.
    static QString announcedPoll(const Lecture &session);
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
    static constexpr int kRetryAfterMs = 2000;
    // Calls of one step, the first included, before it is given up.
    static constexpr int kMaxTries = 3;
    static constexpr int kOvertakeAfterMs = 3000;
    static constexpr int kFinishingReserveMs = 1000;

signals:
    // The failure marker's state or its tooltip changed.
    void troubleChanged(bool inTrouble);
    // Votes were recorded outside a tick (the question end's last fetch).
    void votesRecorded(int count);

private:
    // One call (or, for a question's end, two) that changes what the service
    // holds, waiting for its turn.
    struct Step
    {
        enum class Kind { Announce, End, Totals, SessionEnd };
        Kind kind = Kind::Announce;
        quint64 id = 0;
        // The web session it belongs to (counted by startSession), its ID
        // once that session is open, and the configuration it read at its
        // start. A step is asked again only while that session is open.
        quint64 webSession = 0;
        QString webSessionID;
        std::shared_ptr<const WebConfig> config;
        // The question's number (poll index + 1).
        qint32 number = 0;
        std::weak_ptr<Lecture> session;
        // Announce: the Poll element, made when asked for; SessionEnd: the
        // course's name. The web session's ID goes round them when they go;
        // the totals are made when they go, with the votes recorded by then.
        QString payload;
        // End: the end is done with (taken, or given up); its last fetch is
        // what is left.
        bool endTaken = false;
        // Under way: its call (the client's number) has started and not
        // ended; since when.
        bool running = false;
        quint64 call = 0;
        qint64 startedAt = 0;
        // Calls of the present part (the end, or its last fetch) so far.
        int tries = 0;
        // Times the service gave it no usable answer.
        int unanswered = 0;
        // When it may be asked again (0: now).
        qint64 retryAt = 0;
        // Its last call reached no service (no connection, no reply in
        // time): another call's answer ends its wait.
        bool unreached = false;
    };

    // Notes a call's outcome for the marker; true when it cleared a step's
    // wait to be asked again (the caller then runs the steps).
    bool noteOutcome(const QString &method, const CallResult &result);
    void updateTrouble();
    // Counts the refused students not yet counted; `more`: others were
    // refused past what a reply counts.
    void noteRefused(const QList<RefusedStudent> &refused, bool more = false);
    // A student's vote of question `number` into the poll at `index`, when
    // it changed since it was last recorded; true when it was recorded.
    bool recordIfChanged(Lecture &session, qint32 index, qint32 number, const QString &student, const QString &vote,
                         const QString &attempts);
    void fetch();
    // At the program's end, the tick's fetch under way keeps to the bound.
    void limitTicksFetch();
    // Queues a step, after every step asked for before (the totals before
    // the session's end still to go).
    void ask(Step step);
    // Starts every step that may go now, and wakes up when the next may.
    void runNextStep();
    qsizetype indexOfStep(quint64 id) const;
    // Gives up an announcement waiting to be asked again once a later one
    // of its web session waits too.
    void supersedeAnnouncements();
    // Whether the step at `index` may start now (`wake` gets when it might).
    bool mayStart(qsizetype index, qint64 now, qint64 *wake);
    // Steps of one question of one web session: they go in their order.
    static bool sameQuestion(const Step &a, const Step &b);
    // At the program's end, the calls still to follow the step at
    // `index`'s call that it leaves a reserve for: on the road of the votes
    // (an announcement, a question's end) those that bring them (its end, its
    // last fetch); after them, on a road that only reports (the totals), its
    // question's later calls and the session's end.
    int reservesAfter(qsizetype index) const;
    // At the program's end, when a call ends at the latest when `after`
    // calls are to follow it with a reserve each: all but their reserves
    // before the bound, or, once those no longer fit, an even share of
    // what is left.
    QDeadlineTimer finishingDeadline(int after) const;
    // The same while no box holds the bound; while one does, no cut (a call
    // keeps its own time-out): it is set when the box closes.
    QDeadlineTimer cutAfter(int after) const;
    // At the program's end, every call under way keeps to the bound.
    void cutCallsUnderWay();
    // At the program's end, what is left of its bound (standing still while
    // a box holds it).
    qint64 finishingLeftNs() const;
    // At the program's end, whether the step's call may still start.
    bool mayStartFinishing(const Step &step) const;
    // The step's call ended: the same step again after the retry delay when
    // the service gave no usable answer and it may be asked again,
    // otherwise done or given up.
    void stepEnded(quint64 stepID, const QString &method, const CallResult &result);
    // Starts the step's call; false when there is nothing left to send.
    bool startStep(Step &step);
    // Gives a failed step up: logged, told, and for a question's end its
    // last fetch still goes. True when the step is done with.
    bool giveUp(Step &step, const QString &method, const CallResult &result);
    // `why` in words; at the program's end it is handed back, as not taken
    // when `notTaken` (the service cannot have taken it), else as sent
    // without an answer that says so.
    void noteGivenUp(const Step &step, const QString &method, const QString &why, bool notTaken);
    // The service took a call of `method`: what was given up of that kind
    // is no longer told.
    void forgetGivenUp(const QString &method);
    // The totals of the poll at `index` of `session`, unless they are asked
    // for already and not yet under way (they are made when they go); in
    // the web session of the step `of` when given, else the current one.
    void askTotals(const std::shared_ptr<Lecture> &session, qint32 index, const Step *of = nullptr);
    // Votes of question `number` fetched when no tick records them (its
    // last fetch, or a fetch answered after its stop): into its poll of
    // `session` while that is the current one, which is then saved; the
    // totals asked for after that (in the web session of the step `of` when
    // given) carry them.
    void keepLateVotes(const std::shared_ptr<Lecture> &session, qint32 number, const VoteReply &reply,
                       const Step *of = nullptr);
    bool mayAskAgain(const Step &step, const CallResult &result) const;
    // The web session is open or being opened, and the setting reads "TRUE":
    // a question's steps may be asked for.
    bool sessionUsable() const;
    // The failures of each kind of call since its last success, added up.
    int failuresStanding() const;
    // Whether the configuration file the web session read at its start is
    // still there (or another in the place a new start would read); told
    // once when not.
    void checkConfigFile();
    // What a step that is still to reach the service is, in words.
    static QString stillWaiting(const Step &step);
    // Reads a fetch reply's votes of `number` on the client's worker; the
    // students `held` are never refused for their number, and those
    // `refused` before are not named again.
    static Digest votesOfQuestion(qint32 number, const QHash<QString, qsizetype> &held,
                                  const QSet<quint64> &refused);
    static QList<Param> login(const WebConfig &config);
    // Forgets the fetched votes and what was recorded (a new web session or
    // a new current session).
    void forgetVotes();
    void followSession(const std::shared_ptr<Lecture> &session);

    Client &m_client;
    QString m_sessionID;
    // The web sessions asked for so far; the last one's start succeeded (or
    // is awaited) and no end was asked for since: the ID the end's reply
    // leaves in m_sessionID names no open session.
    quint64 m_webSession = 0;
    bool m_sessionOpen = false;
    bool m_sessionOpening = false;
    bool m_endAsked = false;
    // Web sessions whose start is under way.
    QSet<quint64> m_starting;
    // The configuration file as the last web session's start read it, and
    // where it lay.
    std::shared_ptr<const WebConfig> m_config;
    QString m_configFile;
    // The file was gone when last looked for during the open session.
    bool m_configGone = false;
    QString m_configGoneWhy;
    QString m_pollingID;
    QList<webpolling> m_votes;
    // Student ID as students are told apart (normalised) -> place in
    // m_votes.
    QHash<QString, qsizetype> m_voteIndex;
    struct Recorded
    {
        QString vote;
        QString attempts;
    };
    // (normalised student ID, question number) -> what was recorded last.
    QHash<QPair<QString, qint32>, Recorded> m_recorded;
    // Question numbers of the followed session whose web question's end was
    // asked for (and not given up).
    QSet<qint32> m_ended;
    // Question numbers of the followed session this web session was asked
    // to announce: only their web questions are ended.
    QSet<qint32> m_announced;
    std::weak_ptr<Lecture> m_followed;
    bool m_fetching = false;
    quint64 m_fetchCall = 0;
    // The steps in the order asked for.
    QList<Step> m_steps;
    quint64 m_nextStep = 0;
    QElapsedTimer m_clock;
    QTimer m_wake;
    int m_retryDelay = kRetryAfterMs;
    int m_overtakeDelay = kOvertakeAfterMs;
    // The program's end: nothing is asked again, nothing waits; the end of
    // its bound, and what did not reach the service meanwhile.
    bool m_finishing = false;
    QDeadlineTimer m_finishBy;
    // A box waits for the instructor: the bound stands still with what was
    // left of it when the box came up.
    bool m_held = false;
    qint64 m_heldLeftNs = 0;
    // Ends finishSteps's wait at the bound; stopped while a box holds it.
    QTimer m_finishWait;
    bool m_waitingForTheEnd = false;
    Unfinished m_unfinished;
    int m_finishingReserve = kFinishingReserveMs;
    // A save of late votes: its question end and totals are not the web
    // steps of a save, which would end the question now running.
    bool m_savingLateVotes = false;
    // Steps given up in this web session whose kind of call the service
    // has not taken since, in words (the last few), and how many in all.
    struct GivenUp
    {
        QString method;
        QString what;
    };
    static constexpr qsizetype kGivenUpNamed = 3;
    QList<GivenUp> m_givenUp;
    int m_givenUpCount = 0;
    // Each kind of call that failed since its last success: how often, and
    // the last failure (only what tells it; the reply's bytes are not kept).
    struct Failing
    {
        int times = 0;
        CallResult last;
        // When it last failed, to tell the latest first.
        quint64 when = 0;
    };
    QMap<QString, Failing> m_failing;
    quint64 m_failureCount = 0;
    bool m_sessionStartFailed = false;
    CallResult m_startFailure;
    // Refused students of the web session (their fingerprints, at most
    // kMaxRefusedCounted) and their number by why; whether more were
    // refused than are counted.
    QSet<quint64> m_refused;
    std::array<int, kRefusals> m_refusedCounts{};
    bool m_refusedUncounted = false;
    bool m_trouble = false;
    QString m_troubleText;
};

} // namespace WebVoting
