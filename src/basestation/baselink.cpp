#include "basestation/baselink.h"

#include "basestation/linkevents.h"
#include "basestation/zizozevextensions.h"

#include "support/logfileutils.h"
#include "support/preferences.h"

#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace BaseStation {

namespace Internal = ZizozevExtensions::Internal;
using Lock = std::unique_lock<std::mutex>;

namespace {

// How long a caller waits for a job at most. Every wait of the protocol is
// bounded (the worst sequence, a stop against a base that answers nothing,
// takes about 7 s), so this only catches a link that has stopped working.
constexpr int kGuardMs = 60000;

// The link in use, for the ZizozevExtensions operations the windows call.
// Set and cleared by the links themselves, on the window thread: the one
// piece of the link's state outside the object that owns it.
Link *g_current = nullptr;

} // namespace

Link::Link()
    : m_previous(g_current)
{
    g_current = this;
}

Link::~Link()
{
    // The program ends the thread itself; this only keeps a forgotten one
    // from outliving the objects it uses.
    if (m_thread.joinable())
        endThread(false);
    awaitLeftThread();
    delete m_continuationTimer;
    if (g_current == this)
        g_current = m_previous;
}

Link *Link::current()
{
    return g_current;
}

Link &Link::inUse()
{
    Q_ASSERT_X(g_current, "BaseStation::Link", "no base-station link: the program or the test creates one first");
    return *g_current;
}

Internal::LinkState &Link::protocolState()
{
    // Between jobs (a test reading the counters, the reset) any thread that
    // owns the link may look; during one, only the job's own thread.
    [[maybe_unused]] const std::thread::id running = m_jobThread.load();
    Q_ASSERT_X(running == std::thread::id() || running == std::this_thread::get_id(), "BaseStation::Link",
               "the protocol's state touched outside the job that runs");
    return m_protocol;
}

void Link::awaitLeftThread()
{
    if (!m_detached)
        return;
    // The thread uses this object until it has ended. The window thread
    // waits here (the link's end, a restart, a reset); bounded: shutDown()
    // dropped the queue, so the thread ends after the one job it runs, whose
    // every wait is bounded by the protocol (about 7 s at worst).
    Lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_threadEnded; });
    m_detached = false;
}

void Link::startThread()
{
    if (m_threaded)
        return;
    awaitLeftThread();
    {
        const Lock lock(m_mutex);
        m_endThread = false;
        m_dropPumpJobs = false;
        m_threadEnded = false;
    }
    m_threaded = true;
    m_thread = std::thread([this] { workerLoop(); });
}

void Link::stopThread()
{
    endThread(true);
    absorb();
}

void Link::endThread(bool runCommands)
{
    if (!m_thread.joinable())
        return;
    {
        const Lock lock(m_mutex);
        m_endThread = true;
        m_dropPumpJobs = true;
        if (!runCommands) {
            for (Job &job : m_queue)
                job.ticket->done = true;
            m_queue.clear();
        }
    }
    m_work.notify_all();
    m_thread.join();
    m_threaded = false;
}

bool Link::shutDown(std::chrono::milliseconds bound)
{
    if (!m_thread.joinable()) {
        absorb();
        return true;
    }
    {
        const Lock lock(m_mutex);
        m_endThread = true;
        m_dropPumpJobs = true;
    }
    m_work.notify_all();
    Lock lock(m_mutex);
    if (!m_finished.wait_for(lock, bound, [this] { return m_threadEnded; })) {
        // A base that stopped answering in the middle of a sequence: the
        // program does not wait for the rest. The job that runs ends within
        // its own bounds and the thread with it, unless the process is gone
        // by then.
        const qsizetype dropped = qsizetype(m_queue.size());
        for (Job &job : m_queue)
            job.ticket->done = true;
        m_queue.clear();
        lock.unlock();
        LogFileUtils::LogAction(QStringLiteral("The base station link did not end within %1 s; %2 commands dropped")
                                    .arg(double(bound.count()) / 1000.0)
                                    .arg(dropped));
        m_thread.detach();
        m_detached = true;
        m_threaded = false;
        return false;
    }
    lock.unlock();
    m_thread.join();
    m_threaded = false;
    absorb();
    return true;
}

bool Link::waitIdle(int guardMs)
{
    Lock lock(m_mutex);
    const bool idle = m_finished.wait_for(lock, std::chrono::milliseconds(guardMs),
                                          [this] { return m_queue.empty() && !m_jobRunning; });
    lock.unlock();
    absorb();
    return idle;
}

int Link::jobsWaiting()
{
    const Lock lock(m_mutex);
    return int(m_queue.size());
}

int Link::requestsWaiting()
{
    const Lock lock(m_mutex);
    return int(std::count_if(m_queue.begin(), m_queue.end(), [](const Job &job) { return job.kind == Kind::Request; }));
}

Link::TicketPtr Link::submit(Kind kind, std::function<void()> run, bool awaited)
{
    Job job{kind, Internal::LinkSettings::fromPreferences(), std::move(run), std::make_shared<Ticket>()};
    const TicketPtr ticket = job.ticket;
    if (!m_threaded) {
        runJob(job);
        absorb();
        return ticket;
    }
    {
        const Lock lock(m_mutex);
        if (kind != Kind::Command) {
            // The pump asks every 20 ms whatever the base answers: one
            // waiting is enough. Not one queued before a command, though: a
            // look-up in front of a reset answers for the time before it.
            for (auto it = m_queue.rbegin(); it != m_queue.rend() && it->kind != Kind::Command; ++it)
                if (it->kind == kind)
                    return it->ticket;
        } else if (awaited) {
            // Someone waits for this command: a pump request waiting in front
            // of it would only make the wait longer (a silent base holds a
            // request job 1.5 s), and the pump asks again at its next step.
            std::erase_if(m_queue, [](Job &waiting) {
                if (waiting.kind != Kind::Request)
                    return false;
                waiting.ticket->done = true;
                return true;
            });
        }
        m_queue.push_back(std::move(job));
    }
    m_work.notify_one();
    return ticket;
}

bool Link::finished(const TicketPtr &ticket)
{
    const Lock lock(m_mutex);
    return ticket->done;
}

bool Link::wait(const TicketPtr &ticket)
{
    Lock lock(m_mutex);
    const bool done = m_finished.wait_for(lock, std::chrono::milliseconds(kGuardMs), [&] { return ticket->done; });
    lock.unlock();
    if (!done)
        LogFileUtils::LogAction(QStringLiteral("The base station link has not answered for %1 s").arg(kGuardMs / 1000));
    absorb();
    return done;
}

void Link::runJob(Job &job)
{
    m_jobThread = std::this_thread::get_id();
    auto &s = protocolState();
    Internal::JobContext context;
    context.settings = job.settings;
    context.handOn = [this](const Internal::VoteRecord &vote) {
        const Lock lock(m_mutex);
        m_votes.push_back(vote);
    };
    s.job = &context;
    job.run();
    s.job = nullptr;
    m_jobThread = std::thread::id();

    const Lock lock(m_mutex);
    m_published.present = s.present;
    m_published.whyNone = s.whyNone;
    m_published.known = s.lastBase != nullptr;
    m_published.requesting = s.requestingBases.items();
    if (context.firmware)
        m_published.firmware = context.firmware;
    job.ticket->done = true;
}

void Link::workerLoop()
{
    Lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return !m_queue.empty() || m_endThread; });
        if (m_dropPumpJobs) {
            for (auto it = m_queue.begin(); it != m_queue.end();) {
                if (it->kind == Kind::Command) {
                    ++it;
                } else {
                    it->ticket->done = true;
                    it = m_queue.erase(it);
                }
            }
        }
        if (m_queue.empty()) {
            if (m_endThread)
                m_threadEnded = true;
            m_finished.notify_all();
            if (m_endThread)
                return;
            continue;
        }
        // Jobs run in the order asked. A request job carries its read-out,
        // so no other job ever reads the base's replies between the two.
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_jobRunning = true;
        lock.unlock();
        runJob(job);
        lock.lock();
        m_jobRunning = false;
        m_finished.notify_all();
    }
}

void Link::absorb()
{
    std::optional<QString> firmware;
    {
        const Lock lock(m_mutex);
        m_present = m_published.present;
        m_whyNone = m_published.whyNone;
        m_known = m_published.known;
        m_requesting = m_published.requesting;
        firmware.swap(m_published.firmware);
    }
    if (firmware)
        Preferences::PrefsSetValue(QStringLiteral("BaseFirmwareVersion"), *firmware);
}

TdxPtr Link::base(bool retry)
{
    // The lost-base alert runs a nested event loop in which the pump's timer
    // still asks for the base: those asks get no base instead of a second
    // alert stacked on the first.
    if (m_quitting || m_inLostBaseLoop)
        return nullptr;
    const TicketPtr lookUp = submit(Kind::LookUp, [] { Internal::lookUpNow(); });
    // Until a look-up has answered (at the first access, and after a reset)
    // there is nothing to go by: wait for it. Later ones only refresh.
    if (m_threaded && !m_lookedUp)
        wait(lookUp);
    m_lookedUp = true;
    absorb();
    if (m_present)
        return m_present;
    if (!m_known || !retry)
        return nullptr;
    return lostBase();
}

TdxPtr Link::lostBase()
{
    {
        const QScopedValueRollback inLoop(m_inLostBaseLoop, true);
        // Votes read before the base went belong to the poll that is stopped now.
        deliverVotes();
        Seam<LinkEvents>::get().baseLost();
        for (;;) {
            if (!Seam<LinkEvents>::get().retryLostBase()) {
                // Given up: no more look-ups, and the program is on its way out.
                m_quitting = true;
                return nullptr;
            }
            // A complete look-up, which also initialises a base that came back.
            wait(submit(Kind::LookUp, [] { Internal::lookUpNow(); }));
            if (m_quitting)
                return nullptr;
            if (m_present)
                break;
        }
    }
    // Out of the loop, so that whoever hears of it finds the base again.
    const TdxPtr back = m_present;
    Seam<LinkEvents>::get().baseBack();
    return back;
}

void Link::lookUpInBackground(QObject *context, std::function<void(bool)> done)
{
    const TicketPtr lookUp = submit(Kind::LookUp, [] { Internal::lookUpNow(); });
    whenDone(lookUp, [this, context = QPointer<QObject>(context), done = std::move(done)] {
        m_lookedUp = true;
        absorb();
        if (context)
            done(m_present != nullptr && !m_quitting);
    });
}

void Link::whenDone(const TicketPtr &ticket, std::function<void()> run)
{
    if (!m_threaded) {
        run();
        return;
    }
    m_continuations.push_back(Continuation{ticket, std::move(run)});
    if (!m_continuationTimer) {
        // The link's thread never calls into the window side; the window side
        // looks for finished jobs instead, while it has any to look for.
        m_continuationTimer = new QTimer();
        m_continuationTimer->setInterval(5);
        QObject::connect(m_continuationTimer, &QTimer::timeout, m_continuationTimer, [this] { runContinuations(); });
    }
    m_continuationTimer->start();
}

void Link::runContinuations()
{
    std::vector<Continuation> due;
    for (auto it = m_continuations.begin(); it != m_continuations.end();) {
        if (finished(it->ticket)) {
            due.push_back(std::move(*it));
            it = m_continuations.erase(it);
        } else {
            ++it;
        }
    }
    if (m_continuations.empty() && m_continuationTimer)
        m_continuationTimer->stop();
    for (Continuation &c : due)
        c.run();
}

void Link::settleContinuations()
{
    // The window thread waits here for jobs it has queued already, each
    // bounded by the protocol's own waits and at most kGuardMs (wait()).
    while (!m_continuations.empty()) {
        wait(m_continuations.front().ticket);
        runContinuations();
    }
}

void Link::resetBase()
{
    submit(Kind::Command, [] { Internal::resetBaseNow(); });
    m_lookedUp = false;
    // The initialisation the next look-up runs ends the base's acceptance
    // (its poll stop): a base still marked would answer a start with
    // "accepting" at once and take no vote. A stop is refused as for any
    // base not accepting.
    ++m_resets;
    if (m_pollingBases)
        m_pollingBases.emplace();
}

std::shared_ptr<bool> Link::submitRequest(const TdxPtr &base)
{
    auto sent = std::make_shared<bool>(true);
    // On the link's thread the read-out follows its request at once, in the
    // same job: nothing else can read the replies between them, and the
    // read-out never waits for a heartbeat tick.
    submit(Kind::Request, [this, base, sent, withReadOut = m_threaded] {
        *sent = Internal::requestVotesNow(base);
        if (!*sent) {
            const Lock lock(m_mutex);
            m_published.requestRefused = true;
        } else if (withReadOut) {
            Internal::readVotesNow(base);
        }
    });
    return sent;
}

bool Link::requestVotes(const TdxPtr &base)
{
    // A nested event loop (a modal box opened by a vote, or by the stop's
    // save) runs the pump's timer: those steps are skipped, the exchange in
    // progress fetches the votes all the same.
    if (m_delivering > 0 || m_stopping)
        return true;
    deliverVotes();
    // With the thread, a refusal is only known later: it is reported by the
    // first call after the refused request has run.
    bool refusedBefore = false;
    {
        const Lock lock(m_mutex);
        refusedBefore = std::exchange(m_published.requestRefused, false);
    }
    const std::shared_ptr<bool> sent = submitRequest(base);
    if (!m_threaded) {
        const Lock lock(m_mutex);
        m_published.requestRefused = false;
        return *sent;
    }
    return !refusedBefore;
}

bool Link::readVotes(const TdxPtr &base)
{
    if (m_delivering > 0 || m_stopping)
        return true;
    // On the link's thread the request job reads its blocks itself, so this
    // step queues the next request instead (one waits at most): while votes
    // flow the link asks again 80 ms after its last request even when a
    // heartbeat tick comes late.
    if (m_threaded)
        submitRequest(base);
    else
        submit(Kind::ReadOut, [base] { Internal::readVotesNow(base); });
    deliverVotes();
    return true;
}

bool Link::requestPending(const TdxPtr &base)
{
    absorb();
    return std::find(m_requesting.begin(), m_requesting.end(), base) != m_requesting.end();
}

int Link::deliverVotes()
{
    const QScopedValueRollback delivering(m_delivering, m_delivering + 1);
    bool refilled = false;
    int handed = 0;
    for (;;) {
        if (m_batch.empty()) {
            // Once per call: votes that keep coming wait for the next step.
            if (refilled)
                break;
            refilled = true;
            const Lock lock(m_mutex);
            if (m_votes.empty())
                break;
            m_batch.insert(m_batch.end(), m_votes.begin(), m_votes.end());
            m_votes.clear();
        }
        // Taken off before it is handled: a nested delivery goes on with the
        // next one, and a vote whose handling fails is not handed on twice.
        const Internal::VoteRecord vote = m_batch.front();
        m_batch.pop_front();
        Seam<LinkEvents>::get().voteRead(vote.remote, vote.answer);
        ++handed;
    }
    return handed;
}

bool Link::accepting(const TdxPtr &base) const
{
    return m_pollingBases && m_pollingBases->contains(base);
}

bool Link::startAccepting(const TdxPtr &base)
{
    settleContinuations();
    if (accepting(base))
        return true;
    auto ok = std::make_shared<bool>(false);
    if (!wait(submitEnable(base, ok)) || !*ok)
        return false;
    noteAccepting(base);
    return true;
}

void Link::startAcceptingThen(const TdxPtr &base, QObject *context, Done done)
{
    if (accepting(base)) {
        done(true);
        return;
    }
    auto ok = std::make_shared<bool>(false);
    const TicketPtr ticket = submitEnable(base, ok);
    ++m_changingAcceptance;
    whenDone(ticket, [this, base, ok, resets = m_resets, context = QPointer<QObject>(context), done = std::move(done)] {
        --m_changingAcceptance;
        absorb();
        // Reset since it was asked: the base is set up anew, and that stops
        // what this start began.
        const bool accepting = *ok && resets == m_resets;
        if (accepting)
            noteAccepting(base);
        if (context)
            done(accepting);
    });
}

void Link::stopAcceptingThen(const TdxPtr &base, QObject *context, Done done)
{
    if (!mayStop(base)) {
        done(false);
        return;
    }
    // The stop owns the link until its answer is in: pump steps meanwhile
    // neither ask nor read.
    m_stopping = true;
    ++m_changingAcceptance;
    auto ok = std::make_shared<bool>(false);
    const TicketPtr ticket = submitDisable(base, ok);
    whenDone(ticket, [this, base, ok, context = QPointer<QObject>(context), done = std::move(done)] {
        m_stopping = false;
        // Still changing while the poll is finished: a message box of its
        // save runs an event loop in which nothing may take the stop for
        // done yet.
        const bool stopped = finishDisable(base, true, *ok, true);
        if (stopped && m_pollingBases)
            m_pollingBases->remove(base);
        --m_changingAcceptance;
        if (context)
            done(stopped);
    });
}

Link::TicketPtr Link::submitEnable(const TdxPtr &base, const std::shared_ptr<bool> &ok)
{
    return submit(
        Kind::Command,
        [base, ok] {
            *ok = Internal::enableVotingNow(base);
            if (*ok)
                ZizozevExtensions::ClearUSB(base);
        },
        true);
}

void Link::noteAccepting(const TdxPtr &base)
{
    if (!m_pollingBases)
        m_pollingBases.emplace();
    m_pollingBases->insert(base);
}

bool Link::mayStop(const TdxPtr &base) const
{
    if (m_pollingBases && !m_pollingBases->contains(base)) {
        LogFileUtils::LogAction(QStringLiteral("Fail on 00"));
        return false;
    }
    return true;
}

Link::TicketPtr Link::submitDisable(const TdxPtr &base, const std::shared_ptr<bool> &ok)
{
    return submit(Kind::Command, [base, ok] { *ok = Internal::disableUpToSessionNow(base); }, true);
}

bool Link::disable(const TdxPtr &base, bool drainAfter)
{
    settleContinuations();
    // The stop owns the link while it runs: a pump step from a nested event
    // loop must not ask or read under it.
    const QScopedValueRollback stopping(m_stopping, true);
    auto ok = std::make_shared<bool>(false);
    const bool done = wait(submitDisable(base, ok));
    return finishDisable(base, done, *ok, drainAfter);
}

bool Link::finishDisable(const TdxPtr &base, bool done, bool ok, bool drainAfter)
{
    absorb();
    // Every vote read so far, the last ones included, reaches the poll
    // before it stops.
    deliverVotes();
    if (!done || !ok)
        return false;
    Seam<LinkEvents>::get().acceptanceStopped();
    // What follows cannot fail: nobody waits for it.
    submit(Kind::Command, [base, drainAfter] {
        Internal::disableAfterSessionNow(base);
        if (drainAfter)
            ZizozevExtensions::ClearUSB(base);
    });
    return true;
}

bool Link::stopAccepting(const TdxPtr &base)
{
    settleContinuations();
    if (!mayStop(base))
        return false;
    if (!disable(base, true))
        return false;
    if (m_pollingBases)
        m_pollingBases->remove(base);
    return true;
}

bool Link::writeDisplay(const TdxPtr &base, const QString &text, int line)
{
    if (!base)
        return false;
    auto ok = std::make_shared<bool>(false);
    submit(Kind::Command, [base, text, line, ok] { *ok = Internal::displayWriteNow(base, text, line); });
    return m_threaded ? true : *ok;
}

void Link::reset()
{
    endThread(false);
    awaitLeftThread();
    protocolState() = Internal::LinkState{};
    {
        const Lock lock(m_mutex);
        m_queue.clear();
        m_votes.clear();
        m_published = Published{};
        m_jobRunning = false;
    }
    m_batch.clear();
    m_present = nullptr;
    m_known = false;
    m_requesting.clear();
    m_lookedUp = false;
    m_quitting = false;
    m_inLostBaseLoop = false;
    m_stopping = false;
    m_changingAcceptance = 0;
    m_delivering = 0;
    m_resets = 0;
    m_pollingBases.reset();
    m_continuations.clear();
    delete m_continuationTimer;
    m_continuationTimer = nullptr;
}

} // namespace BaseStation
