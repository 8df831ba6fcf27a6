// The command bar's vote pump on the real heartbeat with the simulated base:
// a crowd of 300 remotes answers within 5 s of a question's start, and the
// event loop runs for 30 s. Reported: the intervals between pump steps
// (p50, p99, max; the heartbeat's period is 20 ms) and how long after the
// crowd's last press every remote's vote is in the poll; beside them, a bare
// 20 ms timer's intervals on the same thread, which show what the machine's
// load lets through.
#include "basestation/baselink.h"
#include "basestation/linkevents.h"
#include "basestation/sim/simulatedbase.h"
#include "basestation/zizozevextensions.h"
#include "commandbar/frmcommand.h"
#include "session/currentsession.h"
#include "support/appinfo.h"
#include "support/eventscripts.h"
#include "support/preferences.h"
#include "uikit/clickcanvas.h"
#include "uikit/fadetimer.h"
#include "voting/linkpolicy.h"
#include "support/programstate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRemotes = 300;
constexpr int kCrowdSeconds = 5;
constexpr int kRunMilliseconds = 30000;

// Every pump step raises "SessionProgress" right after its exchange with
// the base and "PollProgress" (or "Idle") as its last act: the first marks
// the steps, and the gap from a step's end to the next step's mark is the
// heartbeat's 20 ms wait plus the next exchange with the base.
class StepClock final : public ScriptEventRunner
{
public:
    explicit StepClock(const QElapsedTimer &clock)
        : m_clock(clock)
    {
    }
    bool runEvent(const QString &name, const QStringList &, qint32) override
    {
        if (name == QLatin1String("SessionProgress"))
            steps.push_back(m_clock.nsecsElapsed());
        else if (name == QLatin1String("PollProgress") || name == QLatin1String("Idle"))
            ends.push_back(m_clock.nsecsElapsed());
        return false;
    }
    std::vector<qint64> steps;
    std::vector<qint64> ends;

private:
    const QElapsedTimer &m_clock;
    Seam<ScriptEventRunner>::Scoped m_installed{this};
};

double percentile(std::vector<double> sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto at = size_t(std::clamp(p * double(sorted.size() - 1), 0.0, double(sorted.size() - 1)));
    return sorted[at];
}

void BM_PumpWithCrowd(benchmark::State &state)
{
    QTemporaryDir course;
    Preferences::setStoreFile(course.filePath(QStringLiteral("settings.json")));
    AppInfo::setRootFolder(course.path());
    BaseSim::SimulatedBase sim(BaseSim::SimOptions::realistic());
    sim.install();
    BaseStation::Link link; // this run's own, ended before the base
    // Votes read go to the dispatcher, as in the program.
    Voting::LinkPolicy policy;
    const Seam<BaseStation::LinkEvents>::Scoped events(&policy);
    // As in the program: the base is talked to on the link's own thread.
    BaseStation::Link::inUse().startThread();

    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        StepClock steps(clock);
        frmCommand *bar = frmCommand::instance();
        bar->pressPlay(0); // a question whose clock counts up
        const auto poll = Voting::CurrentSession(true)->poll(-1);
        // The start goes on when the base has answered; the crowd presses
        // once the base takes votes, as a class answers a question it sees.
        {
            QElapsedTimer starting;
            starting.start();
            while (!sim.acceptingVotes() && starting.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }

        qint64 lastPress = -1;
        qint64 allIn = -1;
        QObject::connect(&sim, &BaseSim::SimulatedBase::crowdFinished,
                         [&] { lastPress = clock.nsecsElapsed(); });
        sim.startCrowd(kRemotes, kCrowdSeconds, 7);
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (allIn < 0 && poll && poll->uniqueVoteCount() >= kRemotes)
                allIn = clock.nsecsElapsed();
        });
        watch.start();
        // A bare 20 ms timer beside the heartbeat on the same thread: what
        // the machine itself lets through, to read the pump's figures by.
        std::vector<qint64> bareTicks;
        QTimer bare;
        bare.setTimerType(Qt::PreciseTimer);
        bare.setSingleShot(true);
        bare.setInterval(20);
        QObject::connect(&bare, &QTimer::timeout, [&] {
            bareTicks.push_back(clock.nsecsElapsed());
            bare.start();
        });
        bare.start();
        QEventLoop loop;
        QTimer::singleShot(kRunMilliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        watch.stop();
        bare.stop();
        bar->pressPlay(0);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);

        std::vector<double> intervals;
        for (size_t i = 1; i < steps.steps.size(); ++i)
            intervals.push_back(double(steps.steps[i] - steps.steps[i - 1]) / 1e6);
        std::sort(intervals.begin(), intervals.end());
        // The pump's own work after the exchange, and what lies between one
        // step's end and the next one's exchange being done.
        std::vector<double> own;
        std::vector<double> between;
        for (size_t i = 0; i < steps.steps.size() && i < steps.ends.size(); ++i) {
            own.push_back(double(steps.ends[i] - steps.steps[i]) / 1e6);
            if (i + 1 < steps.steps.size())
                between.push_back(double(steps.steps[i + 1] - steps.ends[i]) / 1e6);
        }
        std::sort(own.begin(), own.end());
        std::sort(between.begin(), between.end());
        std::vector<double> bareIntervals;
        for (size_t i = 1; i < bareTicks.size(); ++i)
            bareIntervals.push_back(double(bareTicks[i] - bareTicks[i - 1]) / 1e6);
        std::sort(bareIntervals.begin(), bareIntervals.end());
        state.counters["bare_p99_ms"] = percentile(bareIntervals, 0.99);
        state.counters["bare_max_ms"] = bareIntervals.empty() ? 0 : bareIntervals.back();
        state.counters["own_p99_ms"] = percentile(own, 0.99);
        state.counters["end_to_next_p50_ms"] = percentile(between, 0.50);
        state.counters["end_to_next_max_ms"] = between.empty() ? 0 : between.back();
        state.counters["steps"] = double(steps.steps.size());
        state.counters["p50_ms"] = percentile(intervals, 0.50);
        state.counters["p99_ms"] = percentile(intervals, 0.99);
        state.counters["max_ms"] = intervals.empty() ? 0 : intervals.back();
        state.counters["votes_in"] = poll ? double(poll->uniqueVoteCount()) : 0;
        state.counters["all_in_after_last_press_ms"] =
            allIn >= 0 && lastPress >= 0 ? double(allIn - lastPress) / 1e6 : -1;
        FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff);
        delete bar;
    }
    ZizozevExtensions::resetLink();
}
BENCHMARK(BM_PumpWithCrowd)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ProgramState state;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
