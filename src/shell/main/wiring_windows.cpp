// The windows linked to each other. A window says what it needs of a
// sibling through its signals, and takes values from one through the makers
// and callbacks it is handed; here, when each window is made, its signals
// are connected to what the others do. Every road that makes one of these
// windows comes through the functions below, so none opens unlinked.
#include "shell/main/wiring.h"

#include "commandbar/frmcommand.h"
#include "roster/gui/frmregister.h"
#include "roster/studentroster.h"
#include "shell/frmassign.h"
#include "shell/frmwarnbasecode.h"
#include "shell/frmwelcome.h"
#include "shell/signalquit.h"
#include "shell/winonthefly.h"
#include "support/logfileutils.h"

#include <QApplication>

namespace Wiring {
namespace {

void showInFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// A frequency-code warning holding back the bar's question of `poll`.
QWidget *openQuestionWarning(frmCommand *bar, const std::shared_ptr<PollData> &poll)
{
    auto *warning = new frmWarnBasecode(poll);
    QObject::connect(warning, &frmWarnBasecode::questionReleased, bar, &frmCommand::warningClosed);
    QObject::connect(warning, &frmWarnBasecode::questionDismissed, bar, &frmCommand::warningDismissed);
    warning->open();
    return warning;
}

// Roll call's frequency-code warning: a new window without a poll, shown
// modally; its Close button goes on with roll call. A warning that outlived
// its roll-call window starts nothing.
bool showRollCallWarning(frmRegister *rollCall)
{
    auto *warning = new frmWarnBasecode();
    QObject::connect(warning, &frmWarnBasecode::rollCallReleased, rollCall, [rollCall] {
        // On the way out nothing takes votes again: the warning's timer or
        // its Close button may still run in a wait of the close steps.
        if (const frmCommand *bar = frmCommand::existing(); bar && bar->intakeStopped()) {
            LogFileUtils::LogAction(QStringLiteral("Roll call not started: the program is quitting"));
            return;
        }
        rollCall->finishStartingRegistration();
    });
    warning->runModal();
    return true;
}

// Every frequency-code warning still open speaks of roll call and comes to
// the front.
void bringWarningsToFront()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *warning = qobject_cast<frmWarnBasecode *>(window);
        if (warning && warning->isVisible())
            warning->switchToRollCall();
    }
}

QList<frmAssign::Student> rosterStudents()
{
    QList<frmAssign::Student> list;
    const qint32 count = StudentRoster::studentCount();
    list.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        const QString id = StudentRoster::studentID(i);
        list.append({id, StudentRoster::studentFirstName(id), StudentRoster::studentLastName(id)});
    }
    return list;
}

void linkBar(frmCommand *bar)
{
    connectBarToWebVoting(bar);
    connectBarToSettings(bar);
    connectBarToResults(bar);
    bar->setFrequencyWarningMaker(
        [bar](const std::shared_ptr<PollData> &poll) { return openQuestionWarning(bar, poll); });
    bar->setOnTheFlyMaker([bar]() -> QWidget * { return openOnTheFly(bar); });
    QObject::connect(bar, &frmCommand::rollCallRequested, bar, [] {
        frmRegister *window = rollCallWindow();
        window->show();
        window->raise();
    });
    QObject::connect(bar, &frmCommand::rollCallEndRequested, bar, [] {
        if (frmRegister *window = frmRegister::existing())
            window->close();
    });
    QObject::connect(bar, &frmCommand::assignWindowCloseRequested, bar, [] {
        if (frmAssign *window = frmAssign::existing())
            window->close();
    });
}

} // namespace

winOnTheFly *openOnTheFly(frmCommand *bar)
{
    // It opens with the bar's answer, clear of the shown bar.
    auto *window = new winOnTheFly(bar->answerText(), bar->isVisible() ? bar->frameGeometry() : QRect());
    QObject::connect(window, &winOnTheFly::closed, bar, &frmCommand::onTheFlyClosed);
    window->open();
    return window;
}

frmCommand *commandBar()
{
    return frmCommand::instance(linkBar);
}

frmAssign *assignWindow()
{
    return frmAssign::instance([](frmAssign *window) {
        window->setStudentSource(rosterStudents);
        QObject::connect(window, &frmAssign::lookupOpened, window, [] { commandBar()->setRegButtonValue(true); });
        QObject::connect(window, &frmAssign::baseFound, window, [] { commandBar()->startRemoteLookup(); });
        QObject::connect(window, &frmAssign::sessionStartRequested, window, [] { showInFront(welcomeWindow()); });
    });
}

frmWelcome *welcomeWindow()
{
    return frmWelcome::instance([](frmWelcome *window) {
        QObject::connect(window, &frmWelcome::sessionStarted, window, [] {
            StudentRoster::CheckCMSRoster();
            frmCommand *bar = commandBar();
            bar->show();
            bar->raise();
        });
        QObject::connect(window, &frmWelcome::settingsRequested, window, [] { openSettingsForWelcome(); });
    });
}

frmRegister *rollCallWindow()
{
    frmCommand *bar = commandBar();
    return frmRegister::instance([bar](frmRegister *window) {
        window->setFrequencyWarning([window] { return showRollCallWarning(window); });
        QObject::connect(window, &frmRegister::started, bar, [bar] {
            bar->setRegButtonValue(true);
            bar->requestUIUpdates();
        });
        QObject::connect(window, &frmRegister::ended, bar, [bar] {
            bar->setRegButtonValue(false);
            bar->update();
            // Roll call's end stopped the base's acceptance, which the
            // Retrieve Remote ID window needs as much as roll call did.
            bar->resumeRemoteLookup();
        });
        QObject::connect(window, &frmRegister::scrollingStarted, window, bringWarningsToFront);
    });
}

void resumeVotesWithoutQuestion()
{
    if (frmAssign *lookup = frmAssign::existing())
        lookup->baseWasReset();
    if (frmRegister *rollCall = frmRegister::existing(); rollCall && rollCall->isRunning())
        rollCall->baseWasReset();
    else if (frmCommand *bar = frmCommand::existing())
        bar->resumeRemoteLookup();
}

void connectSignalQuit(SignalQuit *catcher)
{
    QObject::connect(catcher, &SignalQuit::quitting, catcher, [] {
        if (frmCommand *bar = frmCommand::existing())
            bar->stopVoteIntake();
    });
}

} // namespace Wiring
