// Work that must not run inside the step of the event loop that asks for it.
// A script event raised from the heartbeat's step would otherwise run its
// script inside that step: a script that waits (a web request, a command)
// would hold the heartbeat, and with it the vote pump and the clock, for as
// long as it waits. Posted here, the script runs right after the step, and
// the heartbeat keeps beating through the script's wait.
#pragma once

#include <functional>

namespace AfterStep {

// Runs `work` once control is back in the event loop, in the order posted.
// Without an application object (no event loop at all) it runs at once.
void post(std::function<void()> work);

} // namespace AfterStep
