// The framework's tick count: sixtieths of a second since the machine
// started. Everything that counts ticks reads it here, so tests can drive a
// fake clock.
#pragma once

#include "support/seam.h"

#include <QtGlobal>

class TickSource
{
public:
    virtual ~TickSource() = default;
    // The monotonic clock, which counts from boot on Linux as the framework's
    // tick count does.
    virtual qint64 ticks() const;
};

namespace Ticks {

qint64 now();

// A manual tick source for tests; installed while it lives, then whatever
// was installed before is back.
class FakeTicks final : public TickSource
{
public:
    explicit FakeTicks(qint64 start = 1000)
        : m_value(start)
    {
    }

    qint64 ticks() const override { return m_value; }
    qint64 value() const { return m_value; }
    void set(qint64 v) { m_value = v; }
    void advance(qint64 delta) { m_value += delta; }

private:
    qint64 m_value;
    Seam<TickSource>::Scoped m_installed{this};
};

} // namespace Ticks
