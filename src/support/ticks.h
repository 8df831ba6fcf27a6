// The framework's tick count: sixtieths of a second since the machine
// started. Everything that counts ticks reads it here, so tests can drive a
// fake clock.
#pragma once

#include <QtGlobal>
#include <functional>

namespace Ticks {

qint64 now();

// Replaces the tick source; an empty function restores the real clock.
void setSource(std::function<qint64()> source);

// A manual tick source for tests; installs itself and restores the real
// clock when it goes away.
class FakeTicks
{
public:
    explicit FakeTicks(qint64 start = 1000);
    ~FakeTicks();
    FakeTicks(const FakeTicks &) = delete;
    FakeTicks &operator=(const FakeTicks &) = delete;

    qint64 value() const { return m_value; }
    void set(qint64 v) { m_value = v; }
    void advance(qint64 delta) { m_value += delta; }

private:
    qint64 m_value;
};

} // namespace Ticks
