// Stops a runaway script. The script runs on the GUI thread, so only another
// thread can notice that it has run too long; this one keeps a stack that
// mirrors the nesting of script runs and of the calls in which a script waits
// for something outside it (the instructor, the network, a process, another
// event's script). Only time spent running counts against a run's limit;
// a run's budget counts all of its time, waiting included, so a script that
// waits again and again still ends.
#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Watchdog
{
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `interrupt` is called on the watchdog's own thread when the innermost
    // run passes its limit; it must be safe to call from there. Without a
    // thread of its own (tests), the watchdog looks only when check() is
    // called, at the time `now` gives.
    explicit Watchdog(std::function<void()> interrupt, Now now = &Clock::now, bool ownThread = true);
    ~Watchdog();
    // Tests put a clock of their own in place, also while the thread runs:
    // time then passes only as that clock says, and the thread waits real
    // time no longer than the clock's own time to the next bound, so a
    // clock that stands still costs it nothing.
    void setClock(Now now);
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // A script run begins; returns its ticket for endRun. A budget of 0
    // means none.
    quint64 startRun(std::chrono::milliseconds limit, std::chrono::milliseconds budget = {});
    // The run has returned. True when its limit or its budget passed and it
    // was interrupted; `overBudget` then tells which.
    bool endRun(quint64 ticket, bool *overBudget = nullptr);

    // The running script waits outside itself: the time until the matching
    // resume does not count against its limit, but does against its budget.
    // A run found past its budget when the wait ends is interrupted then.
    void suspend();
    void resume();

    // Interrupts when the innermost run is past its limit or its budget;
    // true when it did.
    bool check();

    // True when the innermost run, waiting or not, is past its budget: a
    // wait should not begin another round.
    bool pastBudget();

private:
    struct Entry
    {
        quint64 ticket = 0;
        bool run = false;
        Clock::time_point deadline{};
        Clock::time_point budgetEnd = Clock::time_point::max();
        Clock::time_point suspendedAt{};
        bool fired = false;
        bool overBudget = false;
    };

    void loop();
    bool fireIfDue(); // with the mutex held

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Entry> m_stack;
    quint64 m_nextTicket = 1;
    bool m_stopping = false;
    std::function<void()> m_interrupt;
    Now m_now;
    std::thread m_thread;
};
