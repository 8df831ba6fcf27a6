#include "basestation/baseclock.h"

#include <QElapsedTimer>
#include <QThread>

namespace BaseStation {
namespace {

class RealClock : public Clock
{
public:
    RealClock() { m_timer.start(); }
    qint64 microseconds() const override { return m_timer.nsecsElapsed() / 1000; }
    void sleepMicroseconds(qint64 us) override
    {
        if (us > 0)
            QThread::usleep(static_cast<unsigned long>(us));
    }

private:
    QElapsedTimer m_timer;
};

RealClock &realClock()
{
    static RealClock c;
    return c;
}

Clock *&current()
{
    static Clock *c = nullptr;
    return c;
}

} // namespace

Clock &clock()
{
    Clock *c = current();
    return c ? *c : realClock();
}

void setClock(Clock *c)
{
    current() = c;
}

VirtualClock::VirtualClock(qint64 start)
    : m_previous(current())
    , m_now(start)
{
    setClock(this);
}

VirtualClock::~VirtualClock()
{
    if (current() == this)
        setClock(m_previous);
}

void VirtualClock::sleepMicroseconds(qint64 us)
{
    if (us <= 0)
        return;
    m_now += us;
    m_slept += us;
}

} // namespace BaseStation
