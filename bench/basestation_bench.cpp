// The vote path from the base to the session: vote blocks built by the
// simulated base, requested and read by the link, checked and handed to the
// dispatcher, which records them into the running poll. Time is virtual, so
// the figures are the CPU cost alone. The base's USB link carries about 1,000
// reports a second of 14 votes: 14,000 votes a second is the most the program
// ever has to take, and "core_at_14k" is the share of one core that costs.
#include "basestation/baselink.h"
#include "basestation/linkevents.h"
#include "basestation/baseclock.h"
#include "basestation/protocol.h"
#include "basestation/sim/simulatedbase.h"
#include "voting/linkpolicy.h"
#include "voting/votedispatcher.h"
#include "basestation/zizozevextensions.h"
#include "session/currentsession.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "support/programstate.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

constexpr int kRemotes = 400; // a large lecture hall

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void report(benchmark::State &state, qint64 votes, double cpu)
{
    state.SetItemsProcessed(votes);
    state.counters["votes_per_s"] = benchmark::Counter(double(votes), benchmark::Counter::kIsRate);
    const double perVote = votes ? cpu / double(votes) : 0;
    state.counters["cpu_us_per_vote"] = perVote * 1e6;
    state.counters["core_at_14k_pct"] = perVote * 14000 * 100;
}

// A connected simulated base accepting votes for a running question.
struct Scene
{
    explicit Scene(bool question)
    {
        AppInfo::setRootFolder(folder().path());
        Preferences::setStoreFile(folder().filePath(QStringLiteral("settings.json")));
        Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("#00000100"));
        ZizozevExtensions::resetLink();
        sim.install();
        base = ZizozevExtensions::ZizozevBase(true);
        ZizozevExtensions::startedAcceptingVotes(base);
        Voting::SetCurrentSession(nullptr);
        if (question)
            Voting::CurrentSession(true)->newPoll(QStringLiteral("Q1"), QStringLiteral("A"))->start();
    }
    ~Scene()
    {
        ZizozevExtensions::resetLink();
        Voting::SetCurrentSession(nullptr);
    }

    BaseStation::VirtualClock clock;
    BaseSim::SimulatedBase sim;
    BaseStation::Link link; // the scene's own, ended before the base
    // Votes read go to the dispatcher, as in the program.
    Voting::LinkPolicy policy;
    Seam<BaseStation::LinkEvents>::Scoped events{&policy};
    TdxPtr base;
};

// One request and read-out per iteration, the base holding `range(0)` full
// blocks of 14 votes. A read-out makes at most 55 reads, so 48 blocks is
// near the most one request can bring in.
void runVotePath(benchmark::State &state, bool question)
{
    Scene scene(question);
    const int blocks = int(state.range(0));
    qint64 votes = 0;
    int press = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < blocks * 14; ++i, ++press)
            scene.sim.press(0x100000 + press % kRemotes, 1 + press % 5);
        state.ResumeTiming();
        const double start = cpuSeconds();
        ZizozevExtensions::RequestVotes(scene.base, 5);
        ZizozevExtensions::ReadVotes(scene.base);
        cpu += cpuSeconds() - start;
        votes += blocks * 14;
    }
    report(state, votes, cpu);
}

void BM_VotePathDuringQuestion(benchmark::State &state)
{
    runVotePath(state, true);
}
BENCHMARK(BM_VotePathDuringQuestion)->Arg(1)->Arg(8)->Arg(48);

void BM_VotePathNoQuestion(benchmark::State &state)
{
    runVotePath(state, false);
}
BENCHMARK(BM_VotePathNoQuestion)->Arg(1)->Arg(48);

// The pieces: parsing and checking one full block, and dispatching one vote.
void BM_ParseVoteBlock(benchmark::State &state)
{
    BaseStation::Block b{};
    b[0] = 0x02;
    b[1] = 0x18;
    b[6] = 14;
    for (int k = 0; k < 14; ++k) {
        b[size_t(7 + 4 * k)] = quint8(0x61 + k % 5);
        b[size_t(10 + 4 * k)] = quint8(k + 1);
    }
    b[63] = BaseProtocol::voteChecksum(b);
    for (auto _ : state) {
        auto v = BaseProtocol::parseVoteBlock(b);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * 14);
}
BENCHMARK(BM_ParseVoteBlock);

void BM_ProcessVoteDuringQuestion(benchmark::State &state)
{
    Scene scene(true);
    int i = 0;
    const double start = cpuSeconds();
    for (auto _ : state) {
        Voting::ProcessVote(0x100000 + i % kRemotes, 1 + i % 5, false);
        ++i;
    }
    report(state, i, cpuSeconds() - start);
}
BENCHMARK(BM_ProcessVoteDuringQuestion);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const ProgramState state;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
