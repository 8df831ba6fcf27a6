// The base-station link: the one owner of the device manager and of the
// base's transport. It runs the protocol's sequences (look-up with
// initialisation, vote request, read-out, start and stop of acceptance,
// display writes) one job at a time, in the order they were asked for, on a
// thread of its own once startThread() has run (the program), else on the
// caller's thread (the protocol's tests). The window side never waits for a
// vote request, a read-out or a display write: the pump collects the votes
// read so far at each step and hands them to its LinkEvents seam in the order
// read. Starting and stopping acceptance, the first look-up and a look-up
// after "Retry" wait for their job, bounded by the protocol's own waits.
// The ZizozevExtensions operations are the way in; they act on the link in
// use (current()): the one the program's composition root created, or a
// test's own. docs/architecture.md has the design and its bounds.
#pragma once

#include "basestation/linkstate.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QObject;
class QTimer;

namespace BaseStation {

class Link
{
public:
    // The new link is the one in use until it ends; then the one before it
    // is again. Create and end it on the window thread.
    Link();
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
    // Ends a thread still running, running nothing more it had waiting;
    // after a shutDown() that left its thread, waits for that thread.
    ~Link();

    // The link in use; nullptr when none was created.
    static Link *current();
    // The same where one must exist: none is a wiring fault, told at once
    // in debug builds.
    static Link &inUse();

    // From now on the jobs run on the link's own thread. Call on the window
    // thread, after the backend and the clock are registered.
    void startThread();
    // Runs the commands still waiting (a stop's last steps, display writes;
    // not the pump's requests and read-outs, whose votes nobody would take)
    // and ends the thread.
    void stopThread();
    // The program's end: like stopThread(), but bounded. When the commands
    // still waiting have not ended within `bound`, the rest is dropped, a
    // line is logged and the thread is left to end on its own: false, and
    // the link must then outlive the thread (the caller does not destroy it).
    bool shutDown(std::chrono::milliseconds bound);
    bool threaded() const { return m_threaded; }
    // Blocks until no job waits or runs (tests; the end of the run). False
    // when `guardMs` of real time passed first.
    bool waitIdle(int guardMs = 60000);
    // Jobs queued and not yet begun (tests that hold the link's thread);
    // requestsWaiting() counts the pump's requests among them.
    int jobsWaiting();
    int requestsWaiting();

    // The window side's operations (see zizozevextensions.h).
    TdxPtr base(bool retry);
    // The first look-up without waiting for it: `done` runs on the window
    // thread once it has finished (at once without the link's thread), and
    // not at all when `context` is gone by then.
    void lookUpInBackground(QObject *context, std::function<void(bool found)> done);
    // Why the last look-up found no base (the device manager's words);
    // empty when it found one or has no reason to give.
    QString whyNoBase() const { return m_whyNone; }
    // The next look-up initialises the base again, which stops its
    // acceptance of votes: no base counts as accepting from here on, and a
    // start asked before the reset and answered after it marks none.
    void resetBase();
    bool quitting() const { return m_quitting; }

    bool requestVotes(const TdxPtr &base);
    bool readVotes(const TdxPtr &base);
    bool requestPending(const TdxPtr &base);
    // Hands the votes read so far to LinkEvents, oldest first; returns
    // how many. A vote's handling may start or stop a question, which
    // delivers again: each vote is still handed on once, in order.
    int deliverVotes();

    bool accepting(const TdxPtr &base) const;
    bool startAccepting(const TdxPtr &base);
    bool stopAccepting(const TdxPtr &base);
    // The same without waiting: `done` runs on the window thread once the
    // base has answered (at once without the link's thread), and not at all
    // when `context` is gone by then; the link's own record of the bases
    // accepting votes follows the answer either way. The stop hands on the
    // last votes and reports the stop (LinkEvents) before `done`.
    using Done = std::function<void(bool ok)>;
    void startAcceptingThen(const TdxPtr &base, QObject *context, Done done);
    void stopAcceptingThen(const TdxPtr &base, QObject *context, Done done);
    // A start or stop asked without waiting has not been answered yet.
    bool changingAcceptance() const { return m_changingAcceptance > 0; }
    bool writeDisplay(const TdxPtr &base, const QString &text, int line);

    // Everything back to the start of the run; the thread is ended and what
    // it had waiting is dropped.
    void reset();

    // The protocol's state (the sequences in linkstate.h). Only the thread
    // of the job that runs may touch it while one runs; checked in debug
    // builds.
    ZizozevExtensions::Internal::LinkState &protocolState();

private:

    enum class Kind { Command, LookUp, Request, ReadOut };
    struct Ticket
    {
        bool done = false;
    };
    using TicketPtr = std::shared_ptr<Ticket>;
    struct Job
    {
        Kind kind = Kind::Command;
        ZizozevExtensions::Internal::LinkSettings settings;
        std::function<void()> run;
        TicketPtr ticket;
    };
    struct Published
    {
        TdxPtr present;
        QString whyNone;
        bool known = false;
        std::vector<TdxPtr> requesting;
        std::optional<QString> firmware;
        bool requestRefused = false;
    };
    // Work for the window thread once a job has finished; each checks its
    // own caller's context.
    struct Continuation
    {
        TicketPtr ticket;
        std::function<void()> run;
    };

    // `awaited`: a command its caller waits for, which pump requests not yet
    // begun do not hold up.
    TicketPtr submit(Kind kind, std::function<void()> run, bool awaited = false);
    std::shared_ptr<bool> submitRequest(const TdxPtr &base);
    bool wait(const TicketPtr &ticket);
    bool finished(const TicketPtr &ticket);
    void runJob(Job &job);
    void workerLoop();
    void endThread(bool runCommands);
    // After a shutDown() that left its thread: waits until it has ended.
    void awaitLeftThread();
    void absorb();
    TdxPtr lostBase();
    bool disable(const TdxPtr &base, bool drainAfter);
    // The start of acceptance (and the drain of what the base held before),
    // shared by the waited-for and the asked start; `ok` gets the answer.
    TicketPtr submitEnable(const TdxPtr &base, const std::shared_ptr<bool> &ok);
    // The base answered a start: it is one of the bases accepting votes.
    void noteAccepting(const TdxPtr &base);
    // A stop is refused (and logged) for a base the record of accepting
    // bases leaves out; before any start is recorded, every base may stop.
    bool mayStop(const TdxPtr &base) const;
    TicketPtr submitDisable(const TdxPtr &base, const std::shared_ptr<bool> &ok);
    bool finishDisable(const TdxPtr &base, bool done, bool ok, bool drainAfter);
    void whenDone(const TicketPtr &ticket, std::function<void()> run);
    void runContinuations();
    // Runs what waits for jobs asked without waiting, after those jobs (a
    // waited-for start or stop must find the record of accepting bases
    // true).
    void settleContinuations();

    // Shared with the link's thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finished;
    std::deque<Job> m_queue;
    bool m_jobRunning = false;
    bool m_endThread = false;
    bool m_dropPumpJobs = false;
    std::vector<ZizozevExtensions::Internal::VoteRecord> m_votes;
    Published m_published;

    bool m_threadEnded = false;
    bool m_detached = false;

    std::thread m_thread;
    bool m_threaded = false;
    // The thread running a job now (the link's, or the caller's without
    // it); none between jobs.
    std::atomic<std::thread::id> m_jobThread{};
    ZizozevExtensions::Internal::LinkState m_protocol;
    Link *m_previous = nullptr;

    // The window thread's own.
    std::deque<ZizozevExtensions::Internal::VoteRecord> m_batch;
    TdxPtr m_present;
    QString m_whyNone;
    bool m_known = false;
    std::vector<TdxPtr> m_requesting;
    bool m_lookedUp = false;
    bool m_quitting = false;
    bool m_inLostBaseLoop = false;
    bool m_stopping = false;
    int m_changingAcceptance = 0;
    int m_delivering = 0;
    // Resets so far: a start answered after a reset it was asked before
    // leaves no mark.
    int m_resets = 0;
    std::optional<ZizozevExtensions::Internal::HandleSet> m_pollingBases;
    std::vector<Continuation> m_continuations;
    QTimer *m_continuationTimer = nullptr;
};

} // namespace BaseStation
