#include "scripting/watchdog.h"

#include <algorithm>

Watchdog::Watchdog(std::function<void()> interrupt, Now now, bool ownThread)
    : m_interrupt(std::move(interrupt))
    , m_now(std::move(now))
{
    if (ownThread)
        m_thread = std::thread([this] { loop(); });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Watchdog::setClock(Now now)
{
    {
        std::lock_guard lock(m_mutex);
        m_now = std::move(now);
    }
    m_wake.notify_all();
}

quint64 Watchdog::startRun(std::chrono::milliseconds limit, std::chrono::milliseconds budget)
{
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = m_nextTicket++;
        Entry e;
        e.ticket = ticket;
        e.run = true;
        const Clock::time_point now = m_now();
        e.deadline = now + limit;
        if (budget.count() > 0)
            e.budgetEnd = now + budget;
        m_stack.push_back(e);
    }
    m_wake.notify_all();
    return ticket;
}

bool Watchdog::endRun(quint64 ticket, bool *overBudget)
{
    bool fired = false;
    if (overBudget)
        *overBudget = false;
    {
        std::lock_guard lock(m_mutex);
        // Runs end in the reverse order of their start; anything above the
        // run (a wait left open by an exception) goes with it.
        while (!m_stack.empty()) {
            const Entry e = m_stack.back();
            m_stack.pop_back();
            if (e.ticket == ticket) {
                fired = e.fired;
                if (overBudget)
                    *overBudget = e.overBudget;
                break;
            }
        }
    }
    m_wake.notify_all();
    return fired;
}

void Watchdog::suspend()
{
    {
        std::lock_guard lock(m_mutex);
        Entry e;
        e.suspendedAt = m_now();
        m_stack.push_back(e);
    }
    m_wake.notify_all();
}

void Watchdog::resume()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stack.empty() || m_stack.back().run)
            return;
        const Clock::duration waited = m_now() - m_stack.back().suspendedAt;
        m_stack.pop_back();
        if (!m_stack.empty() && m_stack.back().run)
            m_stack.back().deadline += waited;
        // The thread does not look while the script waits: a budget that
        // ran out meanwhile stops the script as soon as it goes on.
        fireIfDue();
    }
    m_wake.notify_all();
}

bool Watchdog::check()
{
    std::lock_guard lock(m_mutex);
    return fireIfDue();
}

bool Watchdog::pastBudget()
{
    std::lock_guard lock(m_mutex);
    const Clock::time_point now = m_now();
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (it->run)
            return now >= it->budgetEnd;
    }
    return false;
}

bool Watchdog::fireIfDue()
{
    if (m_stack.empty() || !m_stack.back().run || m_stack.back().fired)
        return false;
    Entry &top = m_stack.back();
    const Clock::time_point now = m_now();
    if (now < top.deadline && now < top.budgetEnd)
        return false;
    top.fired = true;
    top.overBudget = now >= top.budgetEnd;
    m_interrupt();
    return true;
}

void Watchdog::loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (fireIfDue())
            continue;
        if (m_stack.empty() || !m_stack.back().run || m_stack.back().fired) {
            m_wake.wait(lock);
        } else {
            // Measured on the watchdog's clock, waited in real time; a copy:
            // the stack may grow while the thread waits.
            const Clock::time_point deadline = std::min(m_stack.back().deadline, m_stack.back().budgetEnd);
            m_wake.wait_for(lock, deadline - m_now()); // then look again
        }
    }
}
