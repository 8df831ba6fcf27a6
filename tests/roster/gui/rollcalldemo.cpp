// Roll call on screen, in real time, through the program's own wiring: a
// course of invented students, the simulated base with a crowd of virtual
// remotes pressing letters, the roll-call window opened as the command bar's
// register button opens it. It saves pictures of the window, closes roll
// call, and reads the saved table of remotes back. Run under xvfb-run to
// look at roll call; it is not one of the tests.
//
//   rollcall_demo [seconds] [remotes] [picture folder]
#include "basestation/baselink.h"
#include "basestation/sim/simulatedbase.h"
#include "basestation/transport.h"
#include "basestation/zizozevextensions.h"
#include "commandbar/frmcommand.h"
#include "roster/gui/frmregister.h"
#include "roster/studentroster.h"
#include "session/remotetranslation.h"
#include "session/sessionfolder.h"
#include "shell/main/wiring.h"
#include "support/appinfo.h"
#include "support/dialogutils.h"
#include "support/preferences.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"
#include "support/programstate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

const char *const kFamilies[] = {"Abara", "Brandt", "Castell", "Dorn", "Ekwueme", "Falk", "Gravina", "Holm",
                                 "Ishikawa", "Jessup", "Kovacs", "Lindqvist", "Marais", "Nowak", "Okafor", "Pereira",
                                 "Quist", "Roux", "Sandoval", "Tanaka", "Ueda", "Varga", "Whitlock", "Xu"};
const char *const kGiven[] = {"Ada", "Bram", "Cleo", "Dev", "Elin", "Femi", "Gio", "Hana", "Ivo", "Juno", "Kai",
                              "Lena", "Milo", "Nia", "Omar", "Pia", "Quinn", "Rosa", "Sami", "Tove", "Uma", "Vik",
                              "Wren", "Yara"};

QByteArray inventedRoster()
{
    QByteArray lines;
    for (int i = 0; i < 24; ++i)
        lines += QByteArray(kFamilies[i]) + ',' + kGiven[(i * 7) % 24] + ",S" + QByteArray::number(2001 + i) + "\r\n";
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ProgramState state;
    const QStringList args = QCoreApplication::arguments();
    const int seconds = args.size() > 1 ? args.at(1).toInt() : 40;
    const int remotes = args.size() > 2 ? args.at(2).toInt() : 40;
    const QString pictures = args.size() > 3 ? args.at(3) : QDir::tempPath();
    QTextStream out(stdout);

    QTemporaryDir course;
    Preferences::setStoreFile(course.filePath(QStringLiteral("settings.json")));
    AppInfo::setRootFolder(course.path());
    {
        QFile roster(course.filePath(QStringLiteral("Roster.txt")));
        if (!roster.open(QIODevice::WriteOnly))
            return 1;
        roster.write(inventedRoster());
    }
    DialogUtils::ScriptedPresenter alerts; // any message box would be a fault here

    BaseSim::SimulatedBase sim;
    sim.install();
    BaseStation::Link link; // this run's own, ended before the base
    quint32 seed = 1;
    QObject::connect(&sim, &BaseSim::SimulatedBase::crowdFinished, &sim,
                     [&] { sim.startCrowd(remotes, 2, ++seed); });
    sim.startCrowd(remotes, 2, seed);

    Wiring::install();
    // The bar's register button opens roll call.
    Wiring::commandBar()->cmmFuncAction(QStringLiteral("REGISTER"));
    frmRegister *window = frmRegister::existing();
    if (!window || !window->isRunning()) {
        out << "roll call did not start\n";
        return 1;
    }
    out << "roll call of " << StudentRoster::studentCount() << " students, " << remotes << " remotes pressing\n";

    int shot = 0;
    QTimer pictureTimer;
    QObject::connect(&pictureTimer, &QTimer::timeout, [&] {
        if (frmRegister *w = frmRegister::existing()) {
            const QString file = QDir(pictures).filePath(QStringLiteral("rollcall-%1.png").arg(++shot));
            w->grab().save(file);
            out << "picture " << file << ": " << RemoteTranslation::remotes().count() << " remotes bound\n";
            out.flush();
        }
    });
    pictureTimer.start(seconds * 1000 / 4);
    QTimer::singleShot(seconds * 1000 + 200, &app, &QApplication::quit);
    app.exec();

    // The bar's register button released: roll call ends and its bindings go
    // to disk.
    if (frmRegister *w = frmRegister::existing())
        w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const Dictionary bound = RemoteTranslation::remotes();
    out << "bound " << bound.count() << " remotes:";
    for (const Dictionary::Entry &e : bound.entries())
        out << ' ' << e.key << '=' << e.value.toString();
    out << '\n';

    RemoteTranslation::resetForTests();
    int same = 0;
    for (const Dictionary::Entry &e : bound.entries())
        same += RemoteTranslation::studentForRemote(e.key) == e.value.toString() ? 1 : 0;
    out << "read back from " << SessionFolder::filePath(QStringLiteral("RemoteTranslation.csv")) << ": " << same
        << " of " << bound.count() << " the same\n";

    delete frmCommand::existing();
    FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff);
    Wiring::uninstall();
    sim.stopCrowd();
    ZizozevExtensions::resetLink();
    return same == bound.count() && alerts.shown().isEmpty() ? 0 : 1;
}
