// A named pipe put where the program expects a file, and a guard around the
// call that meets it: opening a pipe nobody writes to (or reads from) waits
// for ever, so the call runs on a thread of its own. When it has not
// returned within a generous bound the probe fails, and opens the pipe's
// other end itself so that the stuck call returns and the test can end.
#pragma once

#include <QString>

#include <functional>

namespace FifoProbe {

// Makes a named pipe at `path` (the file there first removed); false when
// it could not be made.
bool make(const QString &path);

// Runs `call` on a thread; true when it returned within the bound. Any
// work `call` touches must be safe off the main thread for the time it runs
// (the main thread only waits meanwhile).
bool returns(const QString &fifo, const std::function<void()> &call);

} // namespace FifoProbe
