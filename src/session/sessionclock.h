// The wall clock of the session model: poll start and stop moments, new
// session IDs and the dates the reader restores all ask it, so tests can pin
// the time.
#pragma once

#include <QDateTime>
#include <functional>

namespace SessionClock {

QDateTime now();

// Replaces the clock; an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);

// A settable clock for tests; installs itself and restores the system clock
// when it goes away.
class FakeClock
{
public:
    explicit FakeClock(const QDateTime &start);
    ~FakeClock();
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    void set(const QDateTime &value) { m_value = value; }
    void advanceSeconds(qint64 seconds) { m_value = m_value.addSecs(seconds); }
    QDateTime value() const { return m_value; }

private:
    QDateTime m_value;
};

} // namespace SessionClock
