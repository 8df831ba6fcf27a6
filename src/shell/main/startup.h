// The program's start-up and shut-down around the application object: the
// command line, the settings file, the base station (USB or simulated), the
// message-box presenter and the hooks, the start window, the event loop, and
// the close steps once it ends.
#pragma once

namespace BaseSim {
class SimulatedBase;
}

namespace Startup {

// The whole run; returns the process's exit code.
int run(int argc, char **argv);

// The simulated base of the run in progress (--simulate), else nullptr. The
// heartbeat benchmark runs the program and makes this base fall silent.
BaseSim::SimulatedBase *simulatedBase();

} // namespace Startup
