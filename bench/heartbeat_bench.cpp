// The real program on the real clock: Startup::run with the simulated base
// answering as a USB base does (3 ms, one report a millisecond) and a crowd
// of 300 remotes answering within 5 s, round after round. Measured from
// inside the run:
//   - the time from main() to the first paint of the start window;
//   - the heartbeat (the shared 20 ms fade timer whose tick runs the vote
//     pump): intervals between ticks over 30 s of a running question, then
//     30 s more with the base silent for 5 s in the middle;
//   - how long the window thread spends in one vote request and one
//     read-out step (the pump's two calls), with the base answering and with
//     the base silent;
//   - votes per second from the base into the poll, fed at 10,000 presses a
//     second for 10 s, and whether every one arrived.
// Two shorter runs of the same program without the crowd:
//   --startstop: the window thread's longest wait while the bar starts and
//     stops questions (play pressed as the instructor's remote presses it),
//     with the base answering and with a silent base: the time inside the
//     press itself and the longest gap of a 1 ms timer on the window thread
//     until the bar has gone on (its wheel stopped);
//   --idle: the CPU the program at rest takes (the start window and the
//     idle bar, nothing pressed), over 20 s.
// Needs a display: scripts/bench.sh runs it under Xvfb when it can, else on
// the offscreen platform. Arguments for Google Benchmark are ignored.
// Alongside the heartbeat, a second process runs nothing but a bare 20 ms
// Qt timer and reports its intervals for the same minute: on a shared,
// loaded machine that is how late a timer fires whatever the program does.
#include "basestation/baselink.h"
#include "voting/barremote.h"
#include "basestation/sim/simulatedbase.h"
#include "basestation/zizozevextensions.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "shell/app.h"
#include "shell/frmassign.h"
#include "shell/main/startup.h"
#include "support/logfileutils.h"
#include "uikit/fadewindow.h"
#include "support/programstate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QThread>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

namespace {

QElapsedTimer &sinceMain()
{
    static QElapsedTimer t;
    return t;
}

double g_firstPaintMs = -1;
double g_connectedMs = -1;
enum class Run { Heartbeat, StartStop, Idle };
Run g_run = Run::Heartbeat;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures
{
    double p50 = 0, p99 = 0, max = 0;
    int n = 0;
};

Figures figures(std::vector<double> v)
{
    Figures f;
    if (v.empty())
        return f;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))]; };
    f.p50 = at(0.50);
    f.p99 = at(0.99);
    f.max = v.back();
    f.n = int(v.size());
    return f;
}

// The first paint of the start window (or of anything on it).
class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (g_firstPaintMs < 0 && event->type() == QEvent::Paint) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && w->window()->objectName() == QLatin1String("frmAssign"))
                g_firstPaintMs = double(sinceMain().nsecsElapsed()) / 1e6;
        }
        return false;
    }
};

// A hidden window on the shared heartbeat that notes when each tick comes.
class HeartbeatProbe : public FadeWindow
{
public:
    HeartbeatProbe() { visibleAtOpen = false; }
    void startRecording()
    {
        m_ticks.clear();
        m_recording = true;
        requestUIUpdates();
    }
    std::vector<double> intervals(qint64 fromNs, qint64 toNs) const
    {
        std::vector<double> out;
        for (size_t i = 1; i < m_ticks.size(); ++i)
            if (m_ticks[i - 1] >= fromNs && m_ticks[i] <= toNs)
                out.push_back(double(m_ticks[i] - m_ticks[i - 1]) / 1e6);
        return out;
    }

protected:
    bool Event_UIUpdate() override
    {
        if (m_recording)
            m_ticks.push_back(sinceMain().nsecsElapsed());
        return true;
    }

private:
    bool m_recording = false;
    std::vector<qint64> m_ticks;
};

// The scenario, step by step on the event loop.
class Scenario : public QObject
{
public:
    void start() { QTimer::singleShot(0, this, [this] { waitForBase(); }); }

private:
    void after(int ms, std::function<void()> next) { QTimer::singleShot(ms, this, std::move(next)); }
    static qint64 nowNs() { return sinceMain().nsecsElapsed(); }

    void waitForBase()
    {
        frmAssign *w = frmAssign::existing();
        if (!w || w->findChild<QLabel *>(QStringLiteral("textInstruction"))->text() == frmAssign::lookingText()) {
            after(5, [this] { waitForBase(); });
            return;
        }
        g_connectedMs = double(nowNs()) / 1e6;
        m_sim = Startup::simulatedBase();
        // The question, started as the instructor's remote would start it.
        BarRemote &bar = Seam<BarRemote>::get();
        if (bar.commandMode() == -1)
            bar.pushPlay(bar.visiblePage());
        if (bar.commandMode() == 0)
            bar.pushOK();
        m_probe = new HeartbeatProbe();
        m_probe->open();
        m_probe->startRecording();
        m_t0 = nowNs();
        m_baseline.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--timer-baseline")});
        // 30 s of a question with the crowd answering.
        after(30000, [this] {
            m_t1 = nowNs();
            after(10000, [this] { m_sim->goSilent(5'000'000); });
            after(30000, [this] {
                m_t2 = nowNs();
                measureCalls();
            });
        });
    }

    // The window thread's time in the pump's two calls.
    void measureCalls()
    {
        const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
        const auto time = [&](std::vector<double> &request, std::vector<double> &readOut) {
            for (int i = 0; i < 100; ++i) {
                QElapsedTimer t;
                t.start();
                ZizozevExtensions::RequestVotes(base, 5);
                request.push_back(double(t.nsecsElapsed()) / 1e6);
                QCoreApplication::processEvents();
                t.restart();
                ZizozevExtensions::ReadVotes(base);
                readOut.push_back(double(t.nsecsElapsed()) / 1e6);
                QCoreApplication::processEvents();
            }
        };
        time(m_requestAnswering, m_readAnswering);
        m_sim->goSilent(3'000'000);
        time(m_requestSilent, m_readSilent);
        after(3500, [this] { measureIntake(); });
    }

    // Presses fed at the protocol's ceiling for 10 s, into the running
    // question, once the crowd's last presses are in.
    void measureIntake()
    {
        m_sim->stopCrowd();
        m_sim->changeOptions([](BaseSim::SimOptions &o) { o.storeCapacity = 200'000; });
        after(2000, [this] { feed(); });
    }

    void feed()
    {
        m_poll = Voting::CurrentSession(true)->poll(-1);
        m_votesBefore = m_poll ? m_poll->rawVoteCount() : 0;
        m_feedStart = nowNs();
        m_feedTimer = new QTimer(this);
        m_feedTimer->setTimerType(Qt::PreciseTimer);
        m_feedTimer->setInterval(5);
        connect(m_feedTimer, &QTimer::timeout, this, [this] {
            const qint64 due = std::min<qint64>(kFeed, (nowNs() - m_feedStart) * kFeedPerSecond / 1'000'000'000);
            // The class's 300 remotes, each pressing again and again.
            for (; m_fed < due; ++m_fed)
                m_sim->press(0x200000 + m_fed % 300, 1 + (m_fed / 300) % 5);
            if (m_fed >= kFeed) {
                m_feedTimer->stop();
                m_feedEnd = nowNs();
            }
        });
        m_feedTimer->start();
        waitForIntake();
    }

    void waitForIntake()
    {
        const int arrived = m_poll ? m_poll->rawVoteCount() - m_votesBefore : 0;
        if (arrived > m_lastArrived) {
            m_lastArrived = arrived;
            m_lastArrival = nowNs();
        }
        const bool allIn = m_fed >= kFeed && arrived >= kFeed;
        const bool stalled = m_fed >= kFeed && nowNs() - m_lastArrival > 5'000'000'000LL;
        if (!allIn && !stalled) {
            after(10, [this] { waitForIntake(); });
            return;
        }
        report();
        App::instance()->quit();
    }

    void report()
    {
        QTextStream out(stdout);
        const auto line = [&](const char *what, const Figures &f, int decimals = 1) {
            out << QStringLiteral("  %1 p50 %2 ms, p99 %3 ms, max %4 ms (%5)\n")
                       .arg(QLatin1String(what))
                       .arg(f.p50, 0, 'f', decimals)
                       .arg(f.p99, 0, 'f', decimals)
                       .arg(f.max, 0, 'f', decimals)
                       .arg(f.n);
        };
        out << "Tallix heartbeat benchmark (platform " << QGuiApplication::platformName() << ")\n";
        out << QStringLiteral("  first paint of the start window: %1 ms after main(); base connected at %2 ms\n")
                   .arg(g_firstPaintMs, 0, 'f', 1)
                   .arg(g_connectedMs, 0, 'f', 1);
        out << "Heartbeat, question running, 300 remotes answering every 5 s:\n";
        line("30 s:", figures(m_probe->intervals(m_t0, m_t1)));
        out << "Heartbeat, the same with the base silent for 5 s in the middle:\n";
        line("30 s:", figures(m_probe->intervals(m_t1, m_t2)));
        m_baseline.waitForFinished(60000);
        out << "A bare 20 ms Qt timer in another process over the same minute:\n"
            << QString::fromLocal8Bit(m_baseline.readAllStandardOutput());
        out << "Window thread time per pump call:\n";
        line("vote request, base answering:", figures(m_requestAnswering), 3);
        line("read-out,     base answering:", figures(m_readAnswering), 3);
        line("vote request, base silent:   ", figures(m_requestSilent), 3);
        line("read-out,     base silent:   ", figures(m_readSilent), 3);
        const double seconds = double(m_lastArrival - m_feedStart) / 1e9;
        out << QStringLiteral("Intake: %1 presses fed at %2/s; %3 reached the poll in %4 s (%5 votes/s), the last "
                              "%6 ms after the last press; lost %7\n")
                   .arg(kFeed)
                   .arg(kFeedPerSecond)
                   .arg(m_lastArrived)
                   .arg(seconds, 0, 'f', 2)
                   .arg(double(m_lastArrived) / seconds, 0, 'f', 0)
                   .arg(double(m_lastArrival - m_feedEnd) / 1e6, 0, 'f', 0)
                   .arg(kFeed - m_lastArrived);
        // What the link logged of blocks dropped or drained unread, if anything.
        const QStringList trouble = LogFileUtils::RecentActions(QStringLiteral("\n"))
                                        .split(QLatin1Char('\n'))
                                        .filter(QRegularExpression(QStringLiteral("expected|clearing|Cksum|full")));
        out << "  link log lines about dropped or drained blocks among the last 101: " << trouble.size() << "\n";
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly))
            out << "Machine load average at the end: " << load.readAll().trimmed() << " (" << QThread::idealThreadCount()
                << " cores)\n";
        out.flush();
    }

    static constexpr qint64 kFeedPerSecond = 9'600;
    static constexpr int kFeed = 96'000;

    BaseSim::SimulatedBase *m_sim = nullptr;
    HeartbeatProbe *m_probe = nullptr;
    QProcess m_baseline;
    qint64 m_t0 = 0, m_t1 = 0, m_t2 = 0;
    std::vector<double> m_requestAnswering, m_readAnswering, m_requestSilent, m_readSilent;
    std::shared_ptr<PollData> m_poll;
    int m_votesBefore = 0;
    QTimer *m_feedTimer = nullptr;
    qint64 m_feedStart = 0;
    qint64 m_feedEnd = 0;
    int m_fed = 0;
    int m_lastArrived = 0;
    qint64 m_lastArrival = 0;
};

// The window thread's longest waits while the bar starts and stops
// questions.
class StartStopScenario : public QObject
{
public:
    void start() { QTimer::singleShot(0, this, [this] { waitForBase(); }); }

private:
    struct Operation
    {
        double pressMs = 0;   // inside the press itself
        double longestGapMs = 0; // the longest gap of the 1 ms timer until done
        double doneMs = 0;    // until the bar has gone on
    };

    static qint64 nowNs() { return sinceMain().nsecsElapsed(); }

    void waitForBase()
    {
        frmAssign *w = frmAssign::existing();
        if (!w || w->findChild<QLabel *>(QStringLiteral("textInstruction"))->text() == frmAssign::lookingText()) {
            QTimer::singleShot(5, this, [this] { waitForBase(); });
            return;
        }
        m_sim = Startup::simulatedBase();
        m_probe = new QTimer(this);
        m_probe->setTimerType(Qt::PreciseTimer);
        m_probe->setInterval(1);
        connect(m_probe, &QTimer::timeout, this, [this] {
            const qint64 now = nowNs();
            if (m_lastProbe)
                m_longestGap = std::max(m_longestGap, now - m_lastProbe);
            m_lastProbe = now;
        });
        m_probe->start();
        QTimer::singleShot(1000, this, [this] { rest(); });
    }

    // The same probe with nothing under way: how late the 1 ms timer comes
    // on this machine anyway (painting, the heartbeat, the machine's load).
    void rest()
    {
        if (m_rest.size() == 10) {
            next();
            return;
        }
        m_lastProbe = 0;
        m_longestGap = 0;
        QTimer::singleShot(650, this, [this] {
            m_rest.push_back(double(m_longestGap) / 1e6);
            rest();
        });
    }

    bool barDone(bool running) const
    {
        const BarRemote &bar = Seam<BarRemote>::get();
        return !ZizozevExtensions::changingAcceptance()
               && const_cast<BarRemote &>(bar).commandMode() == (running ? 1 : -1);
    }

    // Answering: 10 starts and stops; then silent: 2 of each.
    void next()
    {
        const int round = int(m_start[0].size() + m_start[1].size());
        if (round == 10)
            m_sim->goSilent(3600'000'000LL);
        if (round == 12) {
            report();
            App::instance()->quit();
            return;
        }
        const int kind = round < 10 ? 0 : 1;
        operate(true, [this, kind](Operation op) {
            m_start[kind].push_back(op);
            QTimer::singleShot(300, this, [this, kind] {
                operate(false, [this, kind](Operation op) {
                    m_stop[kind].push_back(op);
                    QTimer::singleShot(300, this, [this] { next(); });
                });
            });
        });
    }

    void operate(bool starting, std::function<void(Operation)> done)
    {
        BarRemote &bar = Seam<BarRemote>::get();
        m_lastProbe = 0;
        m_longestGap = 0;
        const qint64 from = nowNs();
        Operation op;
        bar.pushPlay(bar.visiblePage());
        if (starting && bar.commandMode() == 0)
            bar.pushOK();
        op.pressMs = double(nowNs() - from) / 1e6;
        // The press itself counts as a wait of the window thread too.
        m_longestGap = std::max<qint64>(m_longestGap, nowNs() - from);
        m_lastProbe = nowNs();
        waitUntil(starting, from, op, std::move(done));
    }

    void waitUntil(bool running, qint64 from, Operation op, std::function<void(Operation)> done)
    {
        if (!barDone(running)) {
            QTimer::singleShot(2, this, [=, this] { waitUntil(running, from, op, done); });
            return;
        }
        op.doneMs = double(nowNs() - from) / 1e6;
        op.longestGapMs = double(m_longestGap) / 1e6;
        done(op);
    }

    void report()
    {
        QTextStream out(stdout);
        out << "Tallix start/stop benchmark (platform " << QGuiApplication::platformName() << ")\n"
            << "The window thread's waits while the bar starts and stops a question:\n";
        out << QStringLiteral("  nothing under way (650 ms each): longest gap max %1 ms (p50 %2 ms) (%3)\n")
                   .arg(figures(m_rest).max, 0, 'f', 2)
                   .arg(figures(m_rest).p50, 0, 'f', 2)
                   .arg(m_rest.size());
        const char *bases[] = {"base answering", "silent base   "};
        for (int kind = 0; kind < 2; ++kind) {
            for (const bool starting : {true, false}) {
                const auto &ops = starting ? m_start[kind] : m_stop[kind];
                std::vector<double> press, gap, done;
                for (const Operation &op : ops) {
                    press.push_back(op.pressMs);
                    gap.push_back(op.longestGapMs);
                    done.push_back(op.doneMs);
                }
                out << QStringLiteral("  %1, %2: press max %3 ms, longest window-thread gap max %4 ms "
                                      "(p50 %5 ms); the bar went on after %6 ms (p50) (%7)\n")
                           .arg(QLatin1String(bases[kind]))
                           .arg(starting ? QStringLiteral("start") : QStringLiteral("stop "))
                           .arg(figures(press).max, 0, 'f', 2)
                           .arg(figures(gap).max, 0, 'f', 2)
                           .arg(figures(gap).p50, 0, 'f', 2)
                           .arg(figures(done).p50, 0, 'f', 0)
                           .arg(ops.size());
            }
        }
        // The first question builds what every later one reuses.
        if (!m_start[0].empty() && !m_stop[0].empty())
            out << QStringLiteral("  base answering, the first start and stop alone: longest gap %1 ms and %2 ms\n")
                       .arg(m_start[0].front().longestGapMs, 0, 'f', 2)
                       .arg(m_stop[0].front().longestGapMs, 0, 'f', 2);
        // Part of a stop's time on the window thread is the session's save
        // (written safely, with fsync) and the chart picture stored with the
        // poll, not the link.
        std::vector<double> saves;
        const auto session = Voting::CurrentSession(true);
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer t;
            t.start();
            session->save();
            saves.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        out << QStringLiteral("  the stop's save of this session (%1 polls) alone: max %2 ms (p50 %3 ms)\n")
                   .arg(session->pollCount())
                   .arg(figures(saves).max, 0, 'f', 2)
                   .arg(figures(saves).p50, 0, 'f', 2);
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly))
            out << "Machine load average at the end: " << load.readAll().trimmed() << " ("
                << QThread::idealThreadCount() << " cores)\n";
        out.flush();
    }

    BaseSim::SimulatedBase *m_sim = nullptr;
    QTimer *m_probe = nullptr;
    qint64 m_lastProbe = 0;
    qint64 m_longestGap = 0;
    std::vector<Operation> m_start[2], m_stop[2];
    std::vector<double> m_rest;
};

// The program at rest: the start window and the idle bar.
class IdleScenario : public QObject
{
public:
    void start() { QTimer::singleShot(0, this, [this] { waitForBase(); }); }

private:
    void waitForBase()
    {
        frmAssign *w = frmAssign::existing();
        if (!w || w->findChild<QLabel *>(QStringLiteral("textInstruction"))->text() == frmAssign::lookingText()) {
            QTimer::singleShot(5, this, [this] { waitForBase(); });
            return;
        }
        // Settled first, then 20 s of nothing.
        QTimer::singleShot(3000, this, [this] {
            m_cpu = cpuSeconds();
            m_wall.start();
            QTimer::singleShot(20000, this, [this] { report(); });
        });
    }

    void report()
    {
        const double cpu = cpuSeconds() - m_cpu;
        const double wall = double(m_wall.nsecsElapsed()) / 1e9;
        QTextStream out(stdout);
        out << "Tallix idle benchmark (platform " << QGuiApplication::platformName() << ")\n"
            << QStringLiteral("  the program at rest (start window and idle bar): %1 s of CPU in %2 s = %3 % of a core\n")
                   .arg(cpu, 0, 'f', 3)
                   .arg(wall, 0, 'f', 1)
                   .arg(100.0 * cpu / wall, 0, 'f', 2);
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly))
            out << "Machine load average at the end: " << load.readAll().trimmed() << " ("
                << QThread::idealThreadCount() << " cores)\n";
        out.flush();
        App::instance()->quit();
    }

    double m_cpu = 0;
    QElapsedTimer m_wall;
};

// The bare timer: 20 ms single-shot periods, re-armed when each fires, as
// the heartbeat is, for two halves of 30 s.
int timerBaseline(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const ProgramState state;
    QElapsedTimer clock;
    clock.start();
    std::vector<double> halves[2];
    qint64 last = 0;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last)
            halves[now < 30'000'000'000LL ? 0 : 1].push_back(double(now - last) / 1e6);
        last = now;
        if (now >= 60'000'000'000LL) {
            for (int h = 0; h < 2; ++h) {
                const Figures f = figures(halves[h]);
                std::printf("  30 s: p50 %.1f ms, p99 %.1f ms, max %.1f ms (%d)\n", f.p50, f.p99, f.max, f.n);
            }
            app.quit();
            return;
        }
        timer.start(20);
    });
    timer.start(20);
    return app.exec();
}

void hook()
{
    if (QCoreApplication::arguments().contains(QStringLiteral("--timer-baseline")))
        return;
    qApp->installEventFilter(new PaintWatch());
    if (g_run == Run::StartStop) {
        (new StartStopScenario())->start();
        return;
    }
    if (g_run == Run::Idle) {
        (new IdleScenario())->start();
        return;
    }
    auto *scenario = new Scenario();
    scenario->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(hook)

int main(int argc, char **argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--timer-baseline")
        return timerBaseline(argc, argv);
    sinceMain().start();
    if (argc > 1 && std::string_view(argv[1]) == "--startstop")
        g_run = Run::StartStop;
    if (argc > 1 && std::string_view(argv[1]) == "--idle")
        g_run = Run::Idle;
    QTemporaryDir course;
    const QByteArray folder = course.path().toLocal8Bit();
    const QByteArray settings = course.filePath(QStringLiteral("settings.json")).toLocal8Bit();
    if (g_run != Run::Heartbeat) {
        const char *args[] = {argv[0], "--simulate", "--course", folder.constData(), "--settings", settings.constData()};
        int count = int(std::size(args));
        return Startup::run(count, const_cast<char **>(args));
    }
    const char *args[] = {argv[0],           "--simulate", "--crowd",          "300",
                          "--crowd-seconds", "5",          "--course",         folder.constData(),
                          "--settings",      settings.constData()};
    int count = int(std::size(args));
    return Startup::run(count, const_cast<char **>(args));
}
