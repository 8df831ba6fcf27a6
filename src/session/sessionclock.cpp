/*
 * Reads the current time from whichever WallClock the seam has installed.
 */
#include "session/sessionclock.h"

namespace SessionClock {

QDateTime now()
{
    return Seam<WallClock>::get().now();
}

} // namespace SessionClock
