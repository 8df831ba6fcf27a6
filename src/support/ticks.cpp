/*
 * Turns monotonic nanoseconds into sixtieths of a second, read through whichever TickSource the
 * seam holds.
 */
#include "support/ticks.h"

#include <QDeadlineTimer>

qint64 TickSource::ticks() const
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs() * 60 / 1000000000;
}

namespace Ticks {

qint64 now()
{
    return Seam<TickSource>::get().ticks();
}

} // namespace Ticks
