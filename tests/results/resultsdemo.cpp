// The results windows on a real screen, for a look under xvfb-run; not a
// test. Each scene is built from a session in a scratch folder and saved as
// a PNG of the window (QWidget::grab) in the folder given:
//   results_demo OUTDIR
// pie, colour bars and monochrome bars with the correct answer marked (and
// the strip over the chart), paging, a comparison of two polls (and the
// whole screen with the comparison where it opens), and the grid during a
// live question answered by the simulated crowd through the program's own
// wiring.
#include "basestation/baselink.h"
#include "widgetpart.h"
#include "basestation/sim/simulatedbase.h"
#include "basestation/zizozevextensions.h"
#include "commandbar/frmcommand.h"
#include "results/eventcanvas.h"
#include "results/frmgrid.h"
#include "results/frmhistogram.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "shell/main/wiring.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "uikit/clickcanvas.h"
#include "voting/chartpictures.h"
#include "support/programstate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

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
    wait(150);
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
}

// Two windows side by side (or one above the other) in one picture.
void saveStacked(QWidget *top, QWidget *bottom, const QString &name)
{
    wait(150);
    const QPixmap a = top->grab();
    const QPixmap b = bottom->grab();
    QImage both(qMax(a.width(), b.width()), a.height() + 4 + b.height(), QImage::Format_RGB32);
    both.fill(Qt::darkGray);
    QPainter g(&both);
    g.drawPixmap(0, 0, a);
    g.drawPixmap(0, a.height() + 4, b);
    g.end();
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    both.save(path);
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
}

std::shared_ptr<PollData> poll(const QString &title, std::initializer_list<int> counts, int correct)
{
    static int remote = 0x100000;
    const auto session = Voting::CurrentSession(true);
    auto p = session->newPoll(title, QString());
    p->start();
    int answer = 1;
    for (int n : counts) {
        for (int k = 0; k < n; ++k)
            session->recordVote(answer, ZizozevChecksum::normalisedRemoteID(remote++), -1, -1);
        ++answer;
    }
    p->stop();
    if (correct > 0) {
        p->setCorrectAnswer(correct);
        p->showAnswer = true;
    }
    return p;
}

void chartScenes()
{
    Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    poll(QStringLiteral("Which planet has the shortest day?"), {4, 21, 6, 2, 1}, 2);
    poll(QStringLiteral("Which gas makes up most of the air?"), {17, 3, 9, 0, 5}, 0);
    poll(QStringLiteral("How many moons has Mars?"), {2, 11, 14, 3, 0}, 2);
    AppState::state().ShowingGraph = true;
    frmHistogram *w = frmHistogram::instance();
    w->setGeometry(60, 60, 517, 431);
    w->setPollIndex(0);
    w->UpdateSelf();

    struct Kind
    {
        int setting;
        const char *name;
    };
    for (const Kind &k : {Kind{0, "pie"}, Kind{1, "colour-bars"}, Kind{2, "monochrome-bars"}}) {
        Preferences::PrefsSetValue(QStringLiteral("ChartType"), k.setting);
        w->UpdateSelf();
        save(w, QStringLiteral("chart-%1").arg(QLatin1String(k.name)));
    }
    // Monochrome without a marked answer: every bar in the one colour.
    w->setPollIndex(1);
    w->UpdateSelf();
    save(w, QStringLiteral("chart-monochrome-unmarked"));
    w->setPollIndex(0);

    // The strip over the chart, as when the pointer moves over it.
    Preferences::PrefsSetValue(QStringLiteral("ChartType"), 1);
    w->cvsHist_MouseMove(100, 100);
    w->UpdateSelf();
    save(w, QStringLiteral("chart-strip"));
    w->cvsHist_MouseExit();

    // Paging: the middle poll, both page buttons and the compare button.
    part<ClickCanvas>(w, "clkNext")->push();
    save(w, QStringLiteral("chart-paging"));

    // Comparison: the main window on the last poll, its comparison below.
    part<ClickCanvas>(w, "clkNext")->push();
    part<ClickCanvas>(w, "clkCompare1")->push();
    frmHistogram *other = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *h = qobject_cast<frmHistogram *>(top); h && h->isComparison())
            other = h;
    }
    if (other)
        saveStacked(w, other, QStringLiteral("chart-compare"));
    w->close();
}

// The comparison where it opens on this screen, the main window where it
// first opens (its default size at the right edge, at the top): the whole
// screen in one picture, to see what the comparison covers.
void comparisonOnScreen()
{
    Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    poll(QStringLiteral("Which planet has the shortest day?"), {4, 21, 6, 2, 1}, 2);
    poll(QStringLiteral("How many moons has Mars?"), {2, 11, 14, 3, 0}, 2);
    for (const char *key : {"GraphWidth", "GraphHeight", "GraphLeft", "GraphTop"})
        Preferences::PrefsDictionary().remove(QLatin1String(key));
    Preferences::PrefsSetValue(QStringLiteral("ChartType"), 1);
    AppState::state().ShowingGraph = true;
    frmHistogram *w = frmHistogram::instance();
    w->setPollIndex(1);
    w->UpdateSelf();
    part<ClickCanvas>(w, "clkCompare1")->push();
    wait(300);
    if (QScreen *screen = w->screen()) {
        const QString path = QDir(g_out).filePath(QStringLiteral("chart-compare-screen.png"));
        screen->grabWindow(0).save(path);
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    }
    w->close();
}

// Pies whose small slices need their labels beside the pie, and a title
// too long for one line, with the compare button at the header's end.
void labelScenes()
{
    Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    poll(QStringLiteral("Is the answer obvious?"), {96, 1, 1, 1, 1}, 0);
    poll(QStringLiteral("Is the answer obvious now?"), {1, 1, 1, 1, 96}, 5);
    poll(QStringLiteral("Which of the following statements about the conservation of angular momentum in a "
                        "closed system holds when the moment of inertia of the spinning body halves?"),
         {4, 21, 6, 2, 1}, 0);
    poll(QStringLiteral("Which of the following statements about the conservation of angular momentum holds?"),
         {90, 4, 3, 2, 1}, 0);
    AppState::state().ShowingGraph = true;
    Preferences::PrefsSetValue(QStringLiteral("ChartType"), 0);
    frmHistogram *w = frmHistogram::instance();
    w->setGeometry(60, 60, 517, 431);
    w->setPollIndex(0);
    w->UpdateSelf();
    save(w, QStringLiteral("pie-small-slices"));
    w->setPollIndex(1);
    w->UpdateSelf();
    save(w, QStringLiteral("pie-small-slices-answer"));
    w->setPollIndex(3);
    w->UpdateSelf();
    save(w, QStringLiteral("pie-two-line-title"));
    Preferences::PrefsSetValue(QStringLiteral("ChartType"), 1);
    w->setPollIndex(2);
    w->UpdateSelf();
    save(w, QStringLiteral("bars-long-title"));
    std::printf("tooltip of the long title: %s\n", qPrintable(part<EventCanvas>(w, "cvsHist")->toolTip()));
    w->resize(300, 250);
    w->UpdateSelf();
    save(w, QStringLiteral("bars-long-title-small"));
    w->close();
}

void gridScene(int remotes)
{
    QTemporaryDir course;
    AppInfo::setRootFolder(course.path());
    Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    Preferences::PrefsSetValue(QStringLiteral("ShowGrid"), QStringLiteral("True"));
    Preferences::PrefsSetValue(QStringLiteral("ShowGridVotes"), true);

    BaseSim::SimulatedBase sim;
    sim.install();
    BaseStation::Link link; // this run's own, ended before the base
    Wiring::install();
    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    if (!base) {
        std::fprintf(stderr, "no simulated base\n");
        return;
    }
    // A question as the command bar starts it.
    const auto session = Voting::CurrentSession(true);
    auto p = session->newPoll(QStringLiteral("Live question"), QString());
    emit Wiring::commandBar()->chartPollChosen(session->pollIndex());
    emit Wiring::commandBar()->gridClearRequested();
    p->start();
    ZizozevExtensions::startedAcceptingVotes(base);
    frmGrid *grid = frmGrid::instance();
    grid->move(40, 40);
    sim.startCrowd(remotes, 4, 7);

    // The vote pump, as the bar's heartbeat runs it.
    int iter = 0;
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] {
        if (iter++ % 2 == 0)
            ZizozevExtensions::RequestVotes(base, 5);
        else
            ZizozevExtensions::ReadVotes(base);
    });
    pump.start(20);
    wait(5500);
    save(grid, QStringLiteral("grid-live-votes"));
    Preferences::PrefsSetValue(QStringLiteral("ShowGridVotes"), false);
    grid->refreshUI();
    save(grid, QStringLiteral("grid-live-receipts"));
    Preferences::PrefsSetValue(QStringLiteral("ShowGridVotes"), true);
    grid->resize(1060, 400);
    grid->refreshUI();
    save(grid, QStringLiteral("grid-live-large"));
    ZizozevExtensions::stoppedAcceptingVotes(base);

    // A second question, answered by the crowd anew: each stopped poll
    // keeps a chart picture of its own.
    auto second = session->newPoll(QStringLiteral("Second live question"), QString());
    emit Wiring::commandBar()->chartPollChosen(session->pollIndex());
    emit Wiring::commandBar()->gridClearRequested();
    second->start();
    ZizozevExtensions::startedAcceptingVotes(base);
    sim.startCrowd(remotes, 4, 99);
    wait(5500);
    pump.stop();
    ZizozevExtensions::stoppedAcceptingVotes(base);
    // The pictures are drawn and written on a worker of their own.
    Voting::finishChartPictures();
    for (int i = 0; i < 2; ++i) {
        const QString stored = session->pollPicFile(QStringLiteral("C"), i);
        const QString copy = QDir(g_out).filePath(QStringLiteral("stored-chart-poll%1.jpg").arg(i));
        QFile::remove(copy);
        QFile::copy(stored, copy);
        std::printf("%s -> %s\n", qPrintable(stored), qPrintable(copy));
        std::fflush(stdout);
    }
    grid->close();
    Wiring::uninstall();
    ZizozevExtensions::resetLink();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ProgramState state;
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(g_out);
    QTemporaryDir settings;
    Preferences::setStoreFile(settings.filePath(QStringLiteral("settings.json")));
    chartScenes();
    comparisonOnScreen();
    labelScenes();
    gridScene(argc > 2 ? QByteArray(argv[2]).toInt() : 80);
    return 0;
}
