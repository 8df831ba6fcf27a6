#include "basestation/baseclock.h"

#include <chrono>
#include <thread>

namespace BaseStation {

qint64 Clock::microseconds() const
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(sinceStart).count();
}

void Clock::sleepMicroseconds(qint64 us)
{
    // Called by the link's own thread (pacing, echo waits, read-out passes),
    // never by the window thread in the program.
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void VirtualClock::sleepMicroseconds(qint64 us)
{
    if (us <= 0)
        return;
    m_now += us;
    m_slept += us;
}

} // namespace BaseStation
