// The one clock and sleeper of the base-station link: command pacing, echo
// waits and read-out passes all measure and wait through it. The program uses
// real time; tests, the benchmark and the simulated base share a virtual
// clock (registered through Seam<Clock>), so a 550 ms read-out costs no real
// time. Both may be used from any thread: the link runs on its own.
#pragma once

#include "support/seam.h"

#include <QtGlobal>

#include <atomic>

namespace BaseStation {

// The real clock; a registered Seam<Clock> replaces it.
class Clock
{
public:
    virtual ~Clock() = default;
    // Microseconds on a monotonic clock; only differences matter.
    virtual qint64 microseconds() const;
    // Blocks the calling thread (real clock) or moves time on (virtual clock).
    virtual void sleepMicroseconds(qint64 us);
};

inline Clock &clock()
{
    return Seam<Clock>::get();
}
inline qint64 nowMicroseconds()
{
    return clock().microseconds();
}
inline void sleepMilliseconds(int ms)
{
    clock().sleepMicroseconds(qint64(ms) * 1000);
}

// Time that moves only when someone sleeps or the test advances it. It is
// the link's clock while it exists; then whatever was registered before is
// back, as with Ticks::FakeTicks.
class VirtualClock final : public Clock
{
public:
    explicit VirtualClock(qint64 start = 1'000'000)
        : m_now(start)
    {
    }
    VirtualClock(const VirtualClock &) = delete;
    VirtualClock &operator=(const VirtualClock &) = delete;

    qint64 microseconds() const override { return m_now.load(); }
    void sleepMicroseconds(qint64 us) override;
    void advance(qint64 us) { m_now += us; }
    // Total virtual time spent asleep, for tests that check waits.
    qint64 sleptMicroseconds() const { return m_slept.load(); }

private:
    std::atomic<qint64> m_now;
    std::atomic<qint64> m_slept{0};
    Seam<Clock>::Scoped m_installed{this};
};

} // namespace BaseStation
