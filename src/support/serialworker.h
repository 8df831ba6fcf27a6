// A thread of its own that runs jobs one after the other, in the order they
// came: work the window thread must not wait for (a settings write, a chart
// picture, a web reply's reading). Jobs and what they hand back cross only
// through the standard library's locks, so ThreadSanitizer sees every
// hand-over; no data is posted across threads through Qt.
#pragma once

#include <QTimer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class SerialWorker
{
public:
    // What a job hands back: it runs on the thread that made the worker.
    using Then = std::function<void()>;

    // Made on the thread that takes the jobs' results, which runs an event
    // loop.
    SerialWorker();
    // Runs the jobs still queued, then ends the thread. What they hand back
    // and was not yet delivered is dropped: its owner is ending too.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // Queues a job; the thread starts with the first one.
    void post(std::function<void()> job);
    // Queues a job whose result comes back: what it returns runs on the
    // thread that made the worker, in the order the jobs ended, when that
    // thread looks (every few milliseconds while any is owed) or at
    // deliver(). An empty Then hands back nothing.
    void postThen(std::function<Then()> job);
    // Returns once every job posted so far has ended.
    void waitIdle();
    // Runs now what ended jobs handed back.
    void deliver();
    // For the owner's end: the jobs queued and not begun are dropped, and
    // nothing more is looked for; the one running ends.
    void dropQueued();

private:
    void run();

    static constexpr int kLookoutMs = 20;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs; // guarded by m_mutex
    std::deque<Then> m_handedBack;            // guarded by m_mutex
    bool m_busy = false;                      // a job runs; guarded by m_mutex
    bool m_ending = false;                    // guarded by m_mutex
    // On the owner's thread: results owed, and the timer that looks for
    // them while any is.
    int m_owed = 0;
    QTimer m_lookout;
    std::thread m_thread;
};
