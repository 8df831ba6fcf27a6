/*
 * Binds every seam at start-up and takes the bindings back at the end. install() runs the eight
 * per-subsystem installers, and each binding they make through bind() leaves an undo closure in
 * one list kept for the run. uninstall() runs that list and empties it. unsetProductSeams() names
 * the product seams still unset after install(), and checkInstalled() stops a debug build when any
 * is.
 */
#include "shell/main/wiring.h"

#include "basestation/linkevents.h"
#include "commandbar/webvotinglink.h"
#include "session/modgeneralfunctions.h"
#include "session/totalsposter.h"
#include "support/appquit.h"
#include "support/eventscripts.h"
#include "support/keyposting.h"
#include "support/systembeep.h"
#include "uikit/fadewindow.h"
#include "voting/assignwindow.h"
#include "voting/barremote.h"
#include "voting/gridvotes.h"
#include "voting/resultschart.h"
#include "voting/rollcallvotes.h"
#include "webvoting/modgeneralfunctions.h"

#include <QtGlobal>

#include <vector>

namespace Wiring {
namespace {

std::vector<std::function<void()>> &undos()
{
    // Made on first use and kept for the whole run, so an install() after uninstall() fills it
    // afresh.
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

void remember(std::function<void()> undo)
{
    undos().push_back(std::move(undo));
}

void install()
{
    installSystem();
    installVoting();
    installShell();
    installCommandBar();
    installScripting();
    installResults();
    installRoster();
    installWebVoting();
}

QStringList unsetProductSeams()
{
    QStringList unset;
    // Adds the name only when the seam is unset, so an empty list means every listed seam is
    // bound.
    const auto check = [&unset](bool set, const char *name) {
        if (!set)
            unset << QLatin1String(name);
    };
// The interface's spelling becomes its reported name: BaseStation::LinkEvents is reported as
// "BaseStation::LinkEvents".
#define TALLIX_PRODUCT_SEAM(Interface) check(Seam<Interface>::isSet(), #Interface)
    // The system.
    TALLIX_PRODUCT_SEAM(AppQuit);
    TALLIX_PRODUCT_SEAM(KeyPosting);
    TALLIX_PRODUCT_SEAM(SystemBeep);
    TALLIX_PRODUCT_SEAM(PollStartQuery);
    // What the base-station link reports.
    TALLIX_PRODUCT_SEAM(BaseStation::LinkEvents);
    // The start windows.
    TALLIX_PRODUCT_SEAM(AssignWindow);
    // The command bar.
    TALLIX_PRODUCT_SEAM(BarRemote);
    TALLIX_PRODUCT_SEAM(TotalsPoster);
    // The event scripts.
    TALLIX_PRODUCT_SEAM(ScriptEventRunner);
    // The results chart and the response grid.
    TALLIX_PRODUCT_SEAM(ResultsChart);
    TALLIX_PRODUCT_SEAM(GridVotes);
    // The roster and roll call.
    TALLIX_PRODUCT_SEAM(RollCallVotes);
    // The browser-voting client.
    TALLIX_PRODUCT_SEAM(WebSessionStarter);
    TALLIX_PRODUCT_SEAM(StopPollingHandler);
    TALLIX_PRODUCT_SEAM(WebVotingLink);
#undef TALLIX_PRODUCT_SEAM
    return unset;
}

void checkInstalled()
{
#ifndef QT_NO_DEBUG
    // Only debug builds look; with QT_NO_DEBUG defined, this function does nothing.
    const QStringList unset = unsetProductSeams();
    if (!unset.isEmpty())
        qFatal("Unwired product seams: %s", qPrintable(unset.join(QStringLiteral(", "))));
#endif
}

void uninstall()
{
    // Undos run in the order they were remembered; clearing afterwards makes a second uninstall()
    // do nothing.
    for (const auto &undo : undos())
        undo();
    undos().clear();
}

} // namespace Wiring
