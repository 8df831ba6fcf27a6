// Settings the windows derive from the shared table: the grid, the command
// bar's size and the question clock's start.
#pragma once

#include <QtGlobal>

namespace PrefsHelpers {

bool ShowingGrid();
bool UsingBigCommandBar();
// The count-down's time while "Timer" holds none the clock can run: the
// settings window's default, "00:30".
inline constexpr qint32 kDefaultCountDown = 30;
// The question clock's start in seconds, or -1 when the clock counts up. A
// count-down never starts at zero: with no time above zero in "Timer"
// (absent, empty, no number) it runs kDefaultCountDown, as the settings
// window shows it.
qint32 countDownTime();

} // namespace PrefsHelpers
