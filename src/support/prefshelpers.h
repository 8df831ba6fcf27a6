// Settings the windows derive from the shared table: the grid, the command
// bar's size and the question clock's start.
#pragma once

#include <QtGlobal>

namespace PrefsHelpers {

bool ShowingGrid();
bool UsingBigCommandBar();
// The question clock's start in seconds, or -1 when the clock counts up.
qint32 countDownTime();

} // namespace PrefsHelpers
