/*
 * Runs posted jobs one at a time on a single thread that the first post starts, and carries what
 * postThen jobs return back to the owner's thread. Jobs and their returned callables pass through
 * two deques under one mutex. The condition variable wakes the worker on a new job or on ending,
 * and wakes waitIdle when a job finishes. A QTimer on the owner's thread calls deliver every
 * kLookoutMs while m_owed counts results not yet delivered.
 */
#include "support/serialworker.h"

SerialWorker::SerialWorker()
{
    m_lookout.setInterval(kLookoutMs);
    QObject::connect(&m_lookout, &QTimer::timeout, &m_lookout, [this] { deliver(); });
}

SerialWorker::~SerialWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialWorker::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void SerialWorker::postThen(std::function<Then()> job)
{
    // m_owed and m_lookout are touched only here, in deliver and in dropQueued, all on the owner's
    // thread, so they take no lock.
    ++m_owed;
    m_lookout.start();
    post([this, job = std::move(job)] {
        Then then = job();
        const std::lock_guard lock(m_mutex);
        m_handedBack.push_back(std::move(then));
    });
}

void SerialWorker::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void SerialWorker::deliver()
{
    std::deque<Then> handedBack;
    {
        const std::lock_guard lock(m_mutex);
        handedBack.swap(m_handedBack);
    }
    // With three owed and two handed back, one stays owed and the timer keeps running. A job
    // already running when dropQueued zeroed the count can still hand back, which takes it below
    // zero; hence the clamp.
    m_owed -= int(handedBack.size());
    if (m_owed <= 0) {
        m_owed = 0;
        m_lookout.stop();
    }
    for (Then &then : handedBack) {
        if (then)
            then();
    }
}

void SerialWorker::dropQueued()
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.clear();
    }
    m_owed = 0;
    m_lookout.stop();
}

void SerialWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_ending; });
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // m_jobs is already empty while the popped job runs, so m_busy is what keeps waitIdle
        // waiting for it.
        m_busy = true;
        lock.unlock();
        job();
        // What the job holds ends on this thread, before it counts as done.
        job = nullptr;
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
