// The composition root's arrows: every seam one subsystem declares is given
// here the implementation another subsystem provides. Each subsystem's
// adapters live in a file of their own (wiring_<subsystem>.cpp) with one
// install function listed below. The program installs them all once at
// start-up; tests of whole roads install them too. No library includes this
// header.
#pragma once

#include "support/seam.h"

#include <QStringList>

#include <chrono>
#include <functional>

class frmAssign;
class frmCommand;
class frmInstructorRegistration;
class frmRegister;
class frmWelcome;
class QWidget;
class SignalQuit;
class winOnTheFly;
namespace WebVoting {
class BrowserVoting;
}

namespace Wiring {

// Registers every implementation for the rest of the run.
void install();
// Puts back the do-nothing seams (the program's end, a test's end).
void uninstall();

// The product seams (docs/architecture.md lists them): every seam a library
// declares for another subsystem to fill, which install() binds. A seam left
// unset would do nothing in silence. Their names, when any is unset.
QStringList unsetProductSeams();
// Debug builds: stops the program with the names of the unset ones. The
// start-up calls it after install().
void checkInstalled();

// How long the program's end waits for the base-station link's last
// commands (a stop's last steps, display writes). A few seconds above the
// longest sequence against a base that answers nothing.
inline constexpr std::chrono::milliseconds kLinkShutdownBound{10000};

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
void installVoting();     // what the base-station link reports
void installShell();      // the start windows
void installCommandBar(); // the command bar
void installScripting();  // the event scripts
void installResults();    // the results chart and the response grid
void installRoster();     // the roster and roll call
void installWebVoting();  // the browser-voting client

// The program's browser-voting object while the wiring is installed (tests
// of whole roads shorten its delays and look at its steps); nullptr else.
WebVoting::BrowserVoting *browserVoting();

// The windows, each linked to its siblings when it is made
// (wiring_windows.cpp): its signals connected to what the others do, the
// makers and values it needs handed to it. Each gives the one shared window,
// making it when there is none; the program and the tests of whole roads
// open the windows through these, so that none is left unlinked.
frmCommand *commandBar();     // hidden when new
frmAssign *assignWindow();    // the Retrieve Remote ID window; its opening makes the bar
frmWelcome *welcomeWindow();  // shown when new
frmRegister *rollCallWindow(); // roll call, opened when new
// The bar's "On The Fly": a new on-the-fly window for `bar`, opened.
winOnTheFly *openOnTheFly(frmCommand *bar);
// A signal's quit stops the bar's vote intake before the program quits.
void connectSignalQuit(SignalQuit *catcher);
// The base was set up anew (the settings window's reset, a lost base back
// after "Retry"), which ended its acceptance of votes and blanked its
// display: what was taking them without a question takes them again, roll
// call, else the idle bar for the Retrieve Remote ID window, and that
// window's prompt is written on the display again.
void resumeVotesWithoutQuestion();

// The settings window (wiring_settings.cpp). A new settings window without
// an opener, shown: the welcome window's settings tile; its close brings
// the welcome window back.
void openSettingsForWelcome();
// The bar's Preferences command opens its one settings window, with the bar
// as its opener; called once for a new bar.
void connectBarToSettings(frmCommand *bar);

// The results windows (wiring_results.cpp): the bar's requests to the chart
// and the grid; called once for a new bar.
void connectBarToResults(frmCommand *bar);

// The browser-voting windows (wiring_webvotingwindows.cpp).
// The bar, once created, is connected to the windows it opens (the student
// login status); called once for a new bar.
void connectBarToWebVoting(frmCommand *bar);
// The settings window's browser-voting setup: with a current course and its
// "config.csv", hides the settings window, opens a new registration window
// for the course (modal) and shows the settings window again when it closes;
// without "config.csv" it asks for the course's preferences first. The new
// window, or nullptr when none was opened.
frmInstructorRegistration *openInstructorRegistration(QWidget *settingsWindow);

} // namespace Wiring
