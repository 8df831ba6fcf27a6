// The wall clock of the session model: poll start and stop moments, new
// session IDs and the dates the reader restores all ask it, so tests can pin
// the time.
#pragma once

#include "support/seam.h"

#include <QDateTime>

class WallClock
{
public:
    virtual ~WallClock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

namespace SessionClock {

QDateTime now();

// A settable clock for tests; installed while it lives, then whatever was
// installed before is back.
class FakeClock final : public WallClock
{
public:
    explicit FakeClock(const QDateTime &start)
        : m_value(start)
    {
    }

    QDateTime now() const override { return m_value; }
    void set(const QDateTime &value) { m_value = value; }
    void advanceSeconds(qint64 seconds) { m_value = m_value.addSecs(seconds); }
    QDateTime value() const { return m_value; }

private:
    QDateTime m_value;
    Seam<WallClock>::Scoped m_installed{this};
};

} // namespace SessionClock
