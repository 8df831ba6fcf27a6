// A small program that runs the real command bar, results chart, Retrieve
// Remote ID window and roll call on the simulated base, through the
// program's wiring and its real alerts, and saves pictures of these roads
// for a look under xvfb-run (not a test):
//   commandbar_roadshots OUTDIR
//   - the chart shown during a question while votes come, then stopped;
//   - a base lost mid-question and plugged in again ("Retry"): the alert,
//     then the bar;
//   - a start refused by the base while the Retrieve Remote ID window's
//     acceptance runs: the alert, then the bar;
//   - a "PollEnd" script that presses the instructor's A: the bar with the
//     question it started;
//   - a base lost and plugged in again ("Retry") while the Retrieve Remote
//     ID window waits, and while roll call runs: a press shown after it, and
//     the lanes taking the crowd's letters after it.
#include "support/programstate.h"
#include "basestation/baselink.h"
#include "widgetpart.h"
#include "basestation/sim/simulatedbase.h"
#include "basestation/zizozevextensions.h"
#include "commandbar/frmcommand.h"
#include "results/frmgrid.h"
#include "results/frmhistogram.h"
#include "roster/gui/frmregister.h"
#include "session/appstate.h"
#include "shell/app.h"
#include "shell/frmassign.h"
#include "shell/main/wiring.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "support/dialogutils.h"
#include "support/gui/winalertpanel.h"
#include "uikit/clickcanvas.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QString g_out;

void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void save(QWidget *w, const QString &name)
{
    QApplication::processEvents();
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
}

// The next alert: saved as a picture, then answered with the button named.
void answerNextAlert(const QString &name, const QString &button, std::function<void()> before = {})
{
    auto *look = new QTimer(qApp);
    look->setInterval(50);
    QObject::connect(look, &QTimer::timeout, look, [look, name, button, before] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            look->stop();
            look->deleteLater();
            wait(100);
            save(dialog, name);
            if (before)
                before();
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text().remove(QLatin1Char('&')) == button) {
                    b->click();
                    return;
                }
            }
            dialog->accept();
            return;
        }
    });
    look->start();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    const ProgramState state;
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(g_out);
    QTemporaryDir course;
    Preferences::setStoreFile(course.filePath(QStringLiteral("settings.json")));
    AppInfo::setRootFolder(course.path());
    {
        QFile roster(course.filePath(QStringLiteral("Roster.txt")));
        roster.open(QIODevice::WriteOnly);
        roster.write("Abara,Kim,S2001\r\nBrandt,Lea,S2002\r\nCastell,Max,S2003\r\nDorn,Ada,S2004\r\n"
                     "Ekwueme,Obi,S2005\r\nFalk,Uma,S2006\r\nGravina,Rui,S2007\r\nHolm,Ida,S2008\r\n");
    }
    BaseSim::SimulatedBase sim;
    sim.install();
    BaseStation::Link link; // this run's own, ended before the base
    App app;
    app.setQuitter([] {});
    app.Event_Open(course.path());
    Wiring::install();
    // The program's own alerts.
    DialogUtils::WidgetPresenter presenter;
    Seam<DialogUtils::Presenter>::Scoped alerts(&presenter);
    // The link on its own thread, as the program runs it.
    BaseStation::Link::inUse().startThread();

    frmCommand *bar = Wiring::commandBar();
    bar->move(40, 40);
    bar->show();

    // The chart shown during a question follows the votes, then the stop.
    part<ClickCanvas>(bar, "clkPlay0")->push();
    part<ClickCanvas>(bar, "clkGraph0")->push();
    frmHistogram *chart = frmHistogram::instance();
    chart->move(300, 40);
    wait(500);
    save(chart, QStringLiteral("chart-question-no-votes-yet"));
    for (int i = 0; i < 23; ++i)
        sim.press(0x100000 + i * 7919, 1 + (i * i) % 5);
    wait(1500);
    save(chart, QStringLiteral("chart-question-votes-coming"));
    save(bar, QStringLiteral("bar-question-running"));
    for (int i = 23; i < 31; ++i)
        sim.press(0x100000 + i * 7919, 2);
    part<ClickCanvas>(bar, "clkPlay0")->push();
    wait(1000);
    save(chart, QStringLiteral("chart-question-stopped"));
    part<ClickCanvas>(bar, "clkGraph0")->push();

    // A base lost mid-question and back on "Retry".
    part<ClickCanvas>(bar, "clkPlay0")->push();
    for (int i = 0; i < 5; ++i)
        sim.press(0x300000 + i * 7919, 3);
    wait(500);
    save(bar, QStringLiteral("bar-before-lost-base"));
    answerNextAlert(QStringLiteral("alert-lost-base"), QStringLiteral("Retry"), [&sim] { sim.replug(); });
    sim.unplug();
    wait(1500);
    save(bar, QStringLiteral("bar-after-lost-base-retry"));

    // The Retrieve Remote ID window's acceptance runs; the base then refuses
    // everything and play is pressed.
    AppState::state().AssigningRemote = true;
    bar->startRemoteLookup();
    for (int i = 0; i < 60 && !ZizozevExtensions::acceptingVotes(ZizozevExtensions::ZizozevBase(true)); ++i)
        wait(50);
    sim.faults().refusedSends = 1000000;
    answerNextAlert(QStringLiteral("alert-refused-start"), QStringLiteral("OK"));
    part<ClickCanvas>(bar, "clkPlay0")->push();
    wait(800);
    save(bar, QStringLiteral("bar-after-refused-start"));
    sim.faults().refusedSends = 0;
    AppState::state().AssigningRemote = false;

    // A "PollEnd" script presses the instructor's A: the next question
    // starts, and the bar shows it (its clock page, the stop icon) once the
    // collapse of the stopped one is over.
    {
        QFile scripts(course.filePath(QStringLiteral("Scripts.plist")));
        scripts.open(QIODevice::WriteOnly);
        scripts.write("<plist><dict><key>PollEnd</key><dict><key>enabled</key><true/><key>Source</key>"
                      "<string>if (tableValue('Walk', 'pressed', 0) == 0) { setTableValue('Walk', 'pressed', 1);"
                      " ProcessInstructorVote('A'); }</string></dict></dict></plist>");
    }
    wait(1200); // the scripts file's date is looked at once a second
    part<ClickCanvas>(bar, "clkPlay0")->push();
    wait(800);
    part<ClickCanvas>(bar, "clkPlay0")->push();
    wait(1500);
    save(bar, QStringLiteral("bar-after-pollend-script-pressed-a"));
    std::printf("question running: %s\n", bar->currentMode() == frmCommand::Mode::Running ? "yes" : "no");

    part<ClickCanvas>(bar, "clkPlay0")->push();
    wait(800);
    save(bar, QStringLiteral("bar-after-stopping-the-scripts-question"));
    QFile::remove(course.filePath(QStringLiteral("Scripts.plist")));
    wait(1200);

    // The Retrieve Remote ID window waits for presses; the base is lost and
    // plugged in again: a press after "Retry" shows.
    frmAssign *assign = Wiring::assignWindow();
    // Until its look-up has found the base.
    for (int i = 0; i < 100 && part<QLabel>(assign, "textInstruction")->text() != frmAssign::instructionText(); ++i)
        wait(50);
    wait(300);
    answerNextAlert(QStringLiteral("alert-lost-base-remote-lookup"), QStringLiteral("Retry"), [&sim] { sim.replug(); });
    sim.unplug();
    wait(2000);
    sim.press(0x4A5B6C, 4);
    wait(1000);
    save(assign, QStringLiteral("assign-press-after-lost-base-retry"));

    // Roll call runs; the base is lost and plugged in again: the crowd's
    // letters are still taken (green boxes in the lanes).
    part<ClickCanvas>(bar, "clkRegister0")->push();
    wait(800);
    if (frmRegister *rollCall = frmRegister::existing()) {
        answerNextAlert(QStringLiteral("alert-lost-base-roll-call"), QStringLiteral("Retry"), [&sim] { sim.replug(); });
        sim.unplug();
        wait(2000);
        sim.startCrowd(40, 8);
        wait(9000);
        save(rollCall, QStringLiteral("rollcall-after-lost-base-retry"));
        rollCall->close();
        wait(300);
    }

    BaseStation::Link::inUse().stopThread();
    Wiring::uninstall();
    delete frmRegister::existing();
    delete frmAssign::existing();
    delete frmGrid::existing();
    delete frmHistogram::existing();
    delete frmCommand::existing();
    ZizozevExtensions::resetLink();
    return 0;
}
