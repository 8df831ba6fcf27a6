// The main of the benchmarks that need no application object: the measured
// code finds its state (settings, caches) in the program state made here.
#include "support/programstate.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    const ProgramState state;
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
