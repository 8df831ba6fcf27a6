// The composition root's arrows: every seam one subsystem declares is given
// here the implementation another subsystem provides. Each subsystem's
// adapters live in a file of their own (wiring_<subsystem>.cpp) with one
// install function listed below. The program installs them all once at
// start-up; tests of whole roads install them too. No library includes this
// header.
#pragma once

#include "support/seam.h"

#include <functional>

namespace WebVoting {
class BrowserVoting;
}

namespace Wiring {

// Registers every implementation for the rest of the run.
void install();
// Puts back the do-nothing seams (the program's end, a test's end).
void uninstall();

// For the parts: registers `impl` and remembers to take it back.
void remember(std::function<void()> undo);
template <class Interface>
void bind(Interface *impl)
{
    Seam<Interface>::set(impl);
    remember([] { Seam<Interface>::set(nullptr); });
}

// The parts, one per providing subsystem.
void installSystem();     // quitting, key presses, the beep, message boxes' state
void installShell();      // the start windows
void installCommandBar(); // the command bar
void installSettings();   // the settings window
void installScripting();  // the event scripts
void installResults();    // the results chart and the response grid
void installRoster();     // the roster and roll call
void installWebVoting();  // the browser-voting client

// The composition root's browser-voting object while installed (tests of
// whole roads set its time-out and watch its state), otherwise nullptr.
WebVoting::BrowserVoting *webVoting();

} // namespace Wiring
