#include "session/sessionclock.h"

namespace SessionClock {
namespace {

std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}

} // namespace

QDateTime now()
{
    const auto &s = source();
    return s ? s() : QDateTime::currentDateTime();
}

void setSource(std::function<QDateTime()> s)
{
    source() = std::move(s);
}

FakeClock::FakeClock(const QDateTime &start)
    : m_value(start)
{
    setSource([this] { return m_value; });
}

FakeClock::~FakeClock()
{
    setSource({});
}

} // namespace SessionClock
