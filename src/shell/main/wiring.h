// The composition root's arrows: every seam one subsystem declares is given
// here the implementation another subsystem provides. The program installs
// them all once at start-up; tests of whole roads install them too. No
// library includes this header.
#pragma once

namespace Wiring {

// Registers every implementation for the rest of the run.
void install();
// Puts back the do-nothing seams (the program's end, a test's end).
void uninstall();

} // namespace Wiring
