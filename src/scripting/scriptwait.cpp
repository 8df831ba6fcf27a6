/*
 * Pauses a script by running a nested event loop that a single-shot timer quits.
 */
#include "scripting/scriptwait.h"

namespace ScriptWait {

void pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // User input is held back, so the window cannot start the paused work again meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace ScriptWait
