#include "shell/main/startup.h"

#include "shell/main/wiring.h"
#include "commandbar/frmcommand.h"
#include "shell/app.h"
#include "shell/frmassign.h"
#include "shell/frmwelcome.h"
#include "shell/displaycheck.h"
#include "shell/guard.h"
#include "shell/signalquit.h"
#include "shell/shelloptions.h"
#include "basestation/baselink.h"
#include "basestation/hid/hidtransport.h"
#include "basestation/sim/simulatedbase.h"
#include "basestation/transport.h"
#include "basestation/zizozevextensions.h"
#include "session/courselock.h"
#include "session/keptcopies.h"
#include "support/logfileutils.h"
#include "support/appinfo.h"
#include "support/courseaccess.h"
#include "support/dialogutils.h"
#include "support/gui/winalertpanel.h"
#include "support/preferences.h"
#include "support/programstate.h"
#include "voting/chartpictures.h"
#include "webvoting/modgeneralfunctions.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"
#include "commandbar/webvotinglink.h"

#include <QDir>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTextStream>

#include <memory>
#include <optional>

namespace Startup {
namespace {

// What the run keeps of its start for others to ask: the simulated base.
struct RunDevices
{
    BaseSim::SimulatedBase *simulated = nullptr;
};

RunDevices &runDevices()
{
    return ProgramState::current().part<RunDevices>();
}

// Keeps the simulated crowd pressing for as long as the program runs, each
// round with other answers.
void keepCrowdGoing(BaseSim::SimulatedBase *sim, const ShellOptions &options)
{
    if (options.crowdSize <= 0)
        return;
    auto seed = std::make_shared<quint32>(1);
    QObject::connect(sim, &BaseSim::SimulatedBase::crowdFinished, sim, [sim, options, seed] {
        ++*seed;
        sim->startCrowd(options.crowdSize, options.crowdSeconds, *seed);
    });
    sim->startCrowd(options.crowdSize, options.crowdSeconds, *seed);
}

void closeWindows()
{
    delete frmWelcome::existing();
    delete frmAssign::existing();
    if (frmCommand *bar = frmCommand::existing()) {
        FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff);
        delete bar;
    }
    // Any other window still open (a settings window, an alert's owner):
    // deleting one may delete others, so each is checked before.
    QList<QPointer<QWidget>> rest;
    for (QWidget *w : QApplication::topLevelWidgets())
        rest.append(w);
    for (const QPointer<QWidget> &w : rest)
        delete w.data();
}

// What the command line asks for when no window is needed for it (the help,
// a mistake in it, no display to open windows on): the exit code, told on
// the terminal; nothing when the program opens its windows.
std::optional<int> answerWithoutWindows(const ShellOptions &options, const QStringList &command,
                                        const QString &pathProblem)
{
    QTextStream err(stderr);
    if (!options.error.isEmpty()) {
        err << options.error << "\n\n" << options.helpText;
        return 2;
    }
    if (options.help) {
        QTextStream(stdout) << options.helpText;
        return 0;
    }
    if (!DisplayCheck::sessionNamed(QProcessEnvironment::systemEnvironment())) {
        if (!pathProblem.isEmpty()) {
            err << pathProblem << '\n';
            return 2;
        }
        err << DisplayCheck::noDisplayMessage(command);
        return 1;
    }
    return std::nullopt;
}

void nameApplication()
{
    QApplication::setApplicationName(QStringLiteral("Tallix"));
    QApplication::setApplicationVersion(AppInfo::versionText());
    // Quitting is always asked for explicitly (the start window's close, the
    // command bar's close, Exit, ...): hiding the last window must not end
    // the program, as it does when the welcome window hands over to the bar.
    QApplication::setQuitOnLastWindowClosed(false);
}

// The base station the run talks to: the simulated one (--simulate) or the
// USB devices.
struct BaseDevices
{
    std::unique_ptr<BaseSim::SimulatedBase> sim;
    std::unique_ptr<HidBase::HidDeviceManager> usb;
    std::optional<Seam<BaseStation::DeviceManager>::Scoped> usbInstalled;
};

void installBase(const ShellOptions &options, BaseDevices &devices)
{
    if (options.simulate) {
        devices.sim = std::make_unique<BaseSim::SimulatedBase>(BaseSim::SimOptions::realistic());
        devices.sim->install();
        runDevices().simulated = devices.sim.get();
        keepCrowdGoing(devices.sim.get(), options);
        LogFileUtils::LogAction(QStringLiteral("Simulated base station with %1 virtual remotes").arg(options.crowdSize));
    } else {
        devices.usb = std::make_unique<HidBase::HidDeviceManager>();
        devices.usbInstalled.emplace(devices.usb.get());
    }
}

// The close steps once the event loop has ended, however it ended (a
// signal, the last window).
void endWindows(App &app)
{
    Guard::run([] {
        if (frmCommand *bar = frmCommand::existing())
            bar->stopVoteIntake();
    });
    // The chart pictures of the last questions (the one the stop above
    // ended among them) may still be being drawn.
    Guard::run([] { Voting::finishChartPictures(); });
    // However the program ends (a signal, the last window), the web
    // session ends with it; uninstalling waits for that call.
    Guard::run([] {
        Seam<WebVotingLink>::get().endSession();
    });
    Guard::run([&app] { app.Event_Close(); });
    closeWindows();
    // Window places saved in the last second are still waiting for their
    // write; the error path's save and quit ends here too.
    Guard::run([] { Preferences::flush(); });
}

// The program's windows, from the start window to the close steps; returns
// the event loop's exit code.
int runWindows(GuardedApplication &qapp, const ShellOptions &options)
{
    int exitCode = 0;
    App app;
    Wiring::install();
    Wiring::checkInstalled();
    SignalQuit signalQuit(&app);
    Wiring::connectSignalQuit(&signalQuit);

    app.Event_Open(options.rootFolder(QCoreApplication::applicationDirPath()));
    // The course's name from the start, for the browser-voting setup.
    modGeneralFunctions::webState().strCurrentCourseName = Preferences::PrefsText(QStringLiteral("CourseName"), QString());
    // Held for the whole run. A second program on the folder is told who
    // holds it and may quit; going on, it writes nothing into the folder.
    const CourseLock courseLock(AppInfo::rootFolder());
    if (courseLock.inUse())
        Guard::run([&courseLock] { CourseAccess::tell(courseLock.inUseMessage(), QStringLiteral("Continue")); });

    // The start window; without a base it has already asked to quit.
    if (!app.quitRequested())
        Guard::run([] { Wiring::assignWindow(); });
    if (!app.quitRequested())
        exitCode = qapp.exec();

    endWindows(app);
    Wiring::uninstall();
    // What no place could keep (the course folder, the user's data folder
    // and the temporary folder all refused it) ends with the program: said
    // once more, and the program ends with a failure.
    if (const QStringList lost = KeptCopies::onlyInMemory(); !lost.isEmpty()) {
        const QString told = QStringLiteral("Not saved anywhere, and lost as Tallix ends: ") + lost.join(QStringLiteral("; "));
        LogFileUtils::LogAction(told);
        QTextStream(stderr) << "Tallix: " << told << '\n';
        if (exitCode == 0)
            exitCode = 1;
    }
    return exitCode;
}

} // namespace

BaseSim::SimulatedBase *simulatedBase()
{
    return ProgramState::exists() ? runDevices().simulated : nullptr;
}

int run(int argc, char **argv)
{
    // The command line is read before the application object exists, so the
    // help needs no display and a missing display is told plainly.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ShellOptions options = ShellOptions::parse(arguments, QDir::currentPath());
    // A course folder or settings file that cannot serve ends the run as a
    // mistake on the command line does.
    const QString pathProblem = options.pathProblem();
    if (const std::optional<int> exitCode = answerWithoutWindows(options, arguments, pathProblem))
        return *exitCode;

    std::optional<DisplayCheck::FatalGuard> displayGuard(std::in_place, arguments);
    GuardedApplication qapp(argc, argv);
    displayGuard.reset();
    nameApplication();

    // The run's state, owned here from now until the end (after the
    // application object, so it ends first).
    auto state = std::make_unique<ProgramState>();
    DialogUtils::WidgetPresenter presenter;
    Seam<DialogUtils::Presenter>::set(&presenter);

    if (!pathProblem.isEmpty()) {
        // Started from a launcher there is no terminal: the message is shown
        // as well as written.
        QTextStream(stderr) << pathProblem << '\n';
        DialogUtils::MsgBox(pathProblem);
        Seam<DialogUtils::Presenter>::set(nullptr);
        return 2;
    }
    if (!options.settingsFile.isEmpty())
        Preferences::setStoreFile(options.settingsFile);

    AppInfo::setExecutableFile(QCoreApplication::applicationFilePath());

    BaseDevices devices;
    installBase(options, devices);
    // The run's link, created and ended here; from now on the base is
    // talked to on the link's own thread only.
    auto link = std::make_unique<BaseStation::Link>();
    link->startThread();

    const int exitCode = runWindows(qapp, options);
    if (devices.sim)
        devices.sim->stopCrowd();
    runDevices().simulated = nullptr;
    // The stop's last steps still waiting run before the thread ends, for a
    // few seconds at most; a link still busy then, and the base it talks to,
    // are left to the process's end rather than destroyed under its thread.
    // The state the protocol reads (its clock among the seams) stays too.
    if (!link->shutDown(Wiring::kLinkShutdownBound)) {
        (void)link.release();
        (void)devices.usb.release();
        (void)devices.sim.release();
        (void)state.release();
        return exitCode;
    }
    link.reset();
    Seam<DialogUtils::Presenter>::set(nullptr);
    return exitCode;
}

} // namespace Startup
