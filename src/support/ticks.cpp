#include "support/ticks.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace Ticks {
namespace {

std::function<qint64()> &source()
{
    static std::function<qint64()> s;
    return s;
}

qint64 realTicks()
{
    // The monotonic clock counts from boot on Linux, like the framework's.
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs() * 60 / 1000000000;
}

} // namespace

qint64 now()
{
    const auto &s = source();
    return s ? s() : realTicks();
}

void setSource(std::function<qint64()> s)
{
    source() = std::move(s);
}

FakeTicks::FakeTicks(qint64 start)
    : m_value(start)
{
    setSource([this] { return m_value; });
}

FakeTicks::~FakeTicks()
{
    setSource({});
}

} // namespace Ticks
