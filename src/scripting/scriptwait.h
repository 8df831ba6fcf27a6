// How a script waits for the network, a process or a pause without freezing
// the program. Scripts run on the window thread, and so do these waits: a
// nested event loop, never a sleep, so the thread's event loop keeps running (timers, painting, sockets),
// but the instructor's clicks and keys wait until the script goes on, so
// nothing the script is in the middle of can be started a second time from
// the window. A wait always ends: at its event, at its time limit, or when
// the program quits.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace ScriptWait {

// Runs the event loop until `sender` emits `signal` or `milliseconds` pass.
// True when the signal came first.
template <typename Sender, typename Signal>
bool until(Sender *sender, Signal signal, int milliseconds)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool arrived = false;
    QObject::connect(sender, signal, &loop, [&arrived, &loop] {
        arrived = true;
        loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(milliseconds);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return arrived;
}

// Lets the event loop run for `milliseconds`.
void pause(int milliseconds);

} // namespace ScriptWait
