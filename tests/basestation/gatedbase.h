// A simulated base behind a gate: the link's thread stops at its next wait
// for a report until the test opens the gate again, so a test can act while
// the link is busy with the base (the base-station and command-bar tests).
#pragma once

#include "basestation/baselink.h"
#include "basestation/transport.h"
#include "support/seam.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds the link's thread at its next wait for a report until the test
// opens it again, so a test can act while the link is busy.
class Gate
{
public:
    void shut()
    {
        const std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_held;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        --m_held;
    }
    // Waits (as a guard, not for time) until the link's thread is held.
    bool holding()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_held > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int m_held = 0;
};

class GatedTransport : public BaseStation::Transport
{
public:
    GatedTransport(std::shared_ptr<BaseStation::Transport> inner, Gate &gate)
        : m_inner(std::move(inner))
        , m_gate(gate)
    {
    }
    bool sendReport(const BaseStation::Block &block) override { return m_inner->sendReport(block); }
    BaseStation::OptionalBlock waitForReport(int timeoutMs) override
    {
        m_gate.pass();
        return m_inner->waitForReport(timeoutMs);
    }
    int reportsWaiting() override { return m_inner->reportsWaiting(); }
    QString name() const override { return m_inner->name(); }
    const std::shared_ptr<BaseStation::Transport> &inner() const { return m_inner; }

private:
    std::shared_ptr<BaseStation::Transport> m_inner;
    Gate &m_gate;
};

// The simulated base's devices behind the gate; a new device of the base is
// a new gated device, so the link still tells a re-plugged base apart.
class GatedManager : public BaseStation::DeviceManager
{
public:
    GatedManager(std::shared_ptr<BaseStation::DeviceManager> inner, Gate &gate)
        : m_inner(std::move(inner))
        , m_gate(gate)
    {
    }
    int deviceCount() override { return m_inner->deviceCount(); }
    std::shared_ptr<BaseStation::Transport> device(int index) override
    {
        auto dev = m_inner->device(index);
        if (!dev)
            return nullptr;
        if (!m_current || m_current->inner() != dev)
            m_current = std::make_shared<GatedTransport>(dev, m_gate);
        return m_current;
    }

private:
    std::shared_ptr<BaseStation::DeviceManager> m_inner;
    Gate &m_gate;
    std::shared_ptr<GatedTransport> m_current;
};

// The link on its own thread, as the program runs it, with the simulated
// base's devices behind `gate`, for as long as this lives.
class GatedLinkThread
{
public:
    explicit GatedLinkThread(std::shared_ptr<BaseStation::DeviceManager> inner)
        : m_gated(std::move(inner), gate)
        , m_installed(&m_gated)
    {
        link.reset();
        link.startThread();
    }
    Gate gate;
    BaseStation::Link &link = BaseStation::Link::inUse();

private:
    GatedManager m_gated;
    Seam<BaseStation::DeviceManager>::Scoped m_installed;
};
