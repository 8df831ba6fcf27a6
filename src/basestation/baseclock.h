// The one clock and sleeper of the base-station link: command pacing, echo
// waits and read-out passes all measure and wait through it. The program uses
// real time; tests, the benchmark and the simulated base share a virtual
// clock, so a 550 ms read-out costs no real time.
#pragma once

#include <QtGlobal>

namespace BaseStation {

class Clock
{
public:
    virtual ~Clock() = default;
    // Microseconds on a monotonic clock; only differences matter.
    virtual qint64 microseconds() const = 0;
    // Blocks the calling thread (real clock) or moves time on (virtual clock).
    virtual void sleepMicroseconds(qint64 us) = 0;
};

// The clock in use: the real one unless a virtual clock is installed.
Clock &clock();
void setClock(Clock *clock); // nullptr restores the real clock

inline qint64 nowMicroseconds()
{
    return clock().microseconds();
}
inline void sleepMilliseconds(int ms)
{
    clock().sleepMicroseconds(qint64(ms) * 1000);
}

// Time that moves only when someone sleeps or the test advances it. It
// installs itself while it exists, as Ticks::FakeTicks does.
class VirtualClock : public Clock
{
public:
    explicit VirtualClock(qint64 start = 1'000'000);
    ~VirtualClock() override;
    VirtualClock(const VirtualClock &) = delete;
    VirtualClock &operator=(const VirtualClock &) = delete;

    qint64 microseconds() const override { return m_now; }
    void sleepMicroseconds(qint64 us) override;
    void advance(qint64 us) { m_now += us; }
    // Total virtual time spent asleep, for tests that check waits.
    qint64 sleptMicroseconds() const { return m_slept; }

private:
    Clock *m_previous = nullptr;
    qint64 m_now;
    qint64 m_slept = 0;
};

} // namespace BaseStation
