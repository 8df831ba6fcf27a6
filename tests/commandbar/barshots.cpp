// A small program that opens the real command bar on the simulated base and
// saves a picture of each of its faces: both sizes collapsed, the question
// box, the clock page of a running question with votes, the anonymous marker,
// the frequency-code warning, the on-the-fly question window, and the
// browser-voting marker with its tooltip (a picture of the whole screen,
// which only a real display shows). Run under xvfb-run to look at them; it
// is not one of the tests.
#include "support/programstate.h"
#include "basestation/baselink.h"
#include "widgetpart.h"
#include "basestation/sim/simulatedbase.h"
#include "basestation/zizozevextensions.h"
#include "commandbar/frmcommand.h"
#include "session/modgeneralfunctions.h"
#include "shell/app.h"
#include "shell/frmwarnbasecode.h"
#include "shell/main/wiring.h"
#include "shell/winonthefly.h"
#include "support/appinfo.h"
#include "support/dialogutils.h"
#include "support/preferences.h"
#include "uikit/clickcanvas.h"
#include "webvoting/browservoting.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolTip>

namespace {

QString g_folder;

// Writes one picture of `w` as `<name>.png` into `g_folder` and prints its path. Events are
// processed first so that layout and paint requests made just before the call reach the widget
// before `grab()` copies it.
void save(QWidget *w, const QString &name)
{
    QApplication::processEvents();
    const QString path = QDir(g_folder).filePath(name + QStringLiteral(".png"));
    w->grab().save(path);
    qInfo("%s", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    const ProgramState state;
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    // The settings store and the course root both point into this temporary folder, which
    // `QTemporaryDir` removes when `main` returns, so a run leaves no settings or course files
    // behind.
    QTemporaryDir course;
    Preferences::setStoreFile(course.filePath(QStringLiteral("settings.json")));
    AppInfo::setRootFolder(course.path());
    BaseSim::SimulatedBase sim;
    sim.install();
    BaseStation::Link link; // this run's own, ended before the base
    App app;
    // The quitter does nothing, so a quit that the app asks for during the run does not end this
    // program.
    app.setQuitter([] {});
    app.Event_Open(course.path());
    Wiring::install();

    // These are set before the bar is fetched and shown, so every face is drawn with a count-down
    // clock from 01:30 and with the question box turned on.
    Preferences::PrefsSetValue(QStringLiteral("TimerMode"), QStringLiteral("Down"));
    Preferences::PrefsSetValue(QStringLiteral("Timer"), QStringLiteral("01:30"));
    Preferences::PrefsSetValue(QStringLiteral("ShowQuestionBox"), true);
    frmCommand *bar = Wiring::commandBar();
    bar->move(40, 40);
    bar->show();
    save(bar, QStringLiteral("bar-small"));
    // Play on the small bar opens the question box that the next picture shows.
    part<ClickCanvas>(bar, "clkPlay0")->push();
    part<QLineEdit>(bar, "txtQuestion")->setText(QStringLiteral("Capitals of Europe"));
    // `setText` leaves the cursor at the end, which scrolls a long text to its tail; moving it to
    // 0 shows the start of the question in the field.
    part<QLineEdit>(bar, "txtQuestion")->setCursorPosition(0);
    part<QLineEdit>(bar, "txtAnswer")->setText(QStringLiteral("B"));
    save(bar, QStringLiteral("bar-small-question-box"));
    // OK starts the question. The 17 presses come from distinct remotes 7919 apart (0x100000,
    // 0x100000+7919, ...), and their answers cycle 1 to 5, so i = 0 and i = 5 both answer 1. The
    // eight pumps then let the bar take the votes in before the clock picture.
    part<ClickCanvas>(bar, "clkOK")->push();
    for (int i = 0; i < 17; ++i)
        sim.press(0x100000 + i * 7919, 1 + i % 5);
    for (int i = 0; i < 8; ++i)
        bar->pumpOnce();
    save(bar, QStringLiteral("bar-small-clock"));
    // Play again on the running question. The anonymous flag is then raised only for one picture,
    // and `PaintMe` redraws the bar at once so the marker appears and then goes away again, since
    // no later face should show it.
    part<ClickCanvas>(bar, "clkPlay0")->push();
    modGeneralFunctions::state().blnAnonymousPolling = true;
    bar->PaintMe();
    save(bar, QStringLiteral("bar-small-anonymous"));
    modGeneralFunctions::state().blnAnonymousPolling = false;
    bar->PaintMe();

    // The large size is both stored in the preferences and applied to the bar by `makeBig(true)`.
    Preferences::PrefsSetValue(QStringLiteral("CommandBarSize"), QStringLiteral("Large"));
    bar->makeBig(true);
    save(bar, QStringLiteral("bar-big"));
    part<ClickCanvas>(bar, "clkPlay1")->push();
    save(bar, QStringLiteral("bar-big-question-box"));
    part<ClickCanvas>(bar, "clkOK")->push();
    // These remotes start at 0x200000, above the highest of the first batch (0x100000 + 16 * 7919
    // = 1175280, below 2097152), so no ID repeats.
    for (int i = 0; i < 9; ++i)
        sim.press(0x200000 + i * 7919, 1 + i % 5);
    for (int i = 0; i < 8; ++i)
        bar->pumpOnce();
    save(bar, QStringLiteral("bar-big-clock"));
    part<ClickCanvas>(bar, "clkPlay1")->push();

    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    Preferences::PrefsSetValue(QStringLiteral("Frequency2"), QStringLiteral("C"));
    Preferences::PrefsSetValue(QStringLiteral("FREQUENCYALERT"), 2);
    // The frequency preferences above are in place before the warning opens. Its update step is
    // called directly so the window is filled in without waiting for its timer. It has no parent,
    // so it is deleted here once pictured.
    auto *warning = new frmWarnBasecode();
    warning->open();
    warning->tmrUpdate_Action();
    save(warning, QStringLiteral("frequency-warning"));
    delete warning;

    // The on-the-fly window is opened through the bar's command function by its text. The cast
    // yields null when no such window is there, and then this picture is skipped.
    bar->cmmFuncAction(QStringLiteral("On The Fly"));
    if (auto *fly = qobject_cast<winOnTheFly *>(bar->onTheFlyWindow())) {
        part<QTextEdit>(fly, "TxtQuestionBody")->setPlainText(QStringLiteral("Which city is the capital of Australia?\n\n"
                                                          "A. Sydney\nB. Canberra\nC. Melbourne"));
        part<QLineEdit>(fly, "txtAnswer")->setText(QStringLiteral("B"));
        save(fly, QStringLiteral("on-the-fly"));
        fly->close();
    }

    // Browser voting in trouble: the web session could not be opened at
    // Start (nothing listens on the service's port) and two students' IDs
    // are refused. The marker's tooltip says so.
    {
        QFile config(course.filePath(QStringLiteral("Web_Voting_Config.Xml")));
        if (config.open(QIODevice::WriteOnly))
            config.write("<WebVoting><Service wsHost=\"http://127.0.0.1:9/service\" wsNameSpace=\"urn:x\"/></WebVoting>");
        config.close();
        Preferences::PrefsSetValue(QStringLiteral("EnableWebVoting"), QStringLiteral("TRUE"));
        // The scripted presenter takes the message the failed start is expected to raise, so no
        // box waits for a press.
        DialogUtils::ScriptedPresenter told;
        told.expectMessage();
        WebVoting::Client client;
        WebVoting::BrowserVoting voting(client);
        voting.startSession(QStringLiteral("<Session/>"));
        // Waits up to 10000 ms for the client's calls to the service.
        client.waitForCalls(10000);
        WebVoting::XmlElement reply;
        // The reply holds three votes for answer B in question 1, one for each StudentID listed.
        for (const char *id : {"=HYPERLINK(\"http://example.org\")", "@SUM(A1:A9)", "ann.lee@example.edu"}) {
            WebVoting::XmlElement vote;
            vote.attributes = {{QStringLiteral("StudentID"), QString::fromUtf8(id)}, {QStringLiteral("Vote"), QStringLiteral("B")},
                               {QStringLiteral("IdX"), QStringLiteral("1")}};
            reply.children.append(vote);
        }
        voting.mergeVotes(reply, 1);
        // The bar goes back to small before the marker is shown and pictured.
        bar->makeBig(false);
        bar->showWebVotingTrouble(voting.inTrouble(), voting.troubleText());
        save(bar, QStringLiteral("bar-web-trouble"));
        // Only on xcb, where a screen grab shows the tooltip. Tooltip effects are turned off so
        // the tip is fully drawn when grabbed; events run for 500 ms to show it, and
        // `grabWindow(0)` takes the whole screen.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
            QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
            auto *marker = part<QLabel>(bar, "lblWebTrouble");
            QToolTip::showText(marker->mapToGlobal(QPoint(5, 12)), marker->toolTip(), marker);
            QElapsedTimer shown;
            shown.start();
            while (shown.elapsed() < 500)
                QApplication::processEvents();
            const QString path = QDir(g_folder).filePath(QStringLiteral("bar-web-trouble-tooltip.png"));
            QGuiApplication::primaryScreen()->grabWindow(0).save(path);
            qInfo("%s", qPrintable(path));
        }
    }

    // Wiring is uninstalled, the bar deleted and the link reset before the locals (link, app,
    // base) are destroyed in reverse order.
    Wiring::uninstall();
    delete frmCommand::existing();
    ZizozevExtensions::resetLink();
    return 0;
}
