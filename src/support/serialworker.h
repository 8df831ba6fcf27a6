// A thread of its own that runs jobs one after the other, in the order they
// came: work the window thread must not wait for (a settings write, a chart
// picture, a web reply's reading). Jobs and what they hand back cross only
// through the standard library's locks, so ThreadSanitizer sees every
// hand-over; no data is posted across threads through Qt. The window thread
// learns that a job ended by looking (a timer of its own, or waitIdle), or is
// woken by a queued call that carries nothing.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class SerialWorker
{
public:
    SerialWorker() = default;
    // Runs the jobs still queued, then ends the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // Queues a job; the thread starts with the first one.
    void post(std::function<void()> job);
    // Returns once every job posted so far has ended.
    void waitIdle();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs; // guarded by m_mutex
    bool m_busy = false;                      // a job runs; guarded by m_mutex
    bool m_ending = false;                    // guarded by m_mutex
    std::thread m_thread;
};
