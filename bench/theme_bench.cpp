// Colour look-ups as paint events make them: palette names, and a name that
// no theme file answers (a cached miss).
#include "support/gui/resources.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_PaletteColour(benchmark::State &state)
{
    Resources::resetThemeCache();
    const QString name = QStringLiteral("WindowBackdrop");
    for (auto _ : state)
        benchmark::DoNotOptimize(Resources::ThemeColour(QString(), name));
}
BENCHMARK(BM_PaletteColour);

void BM_CachedMissColour(benchmark::State &state)
{
    QTemporaryDir empty;
    Resources::setResourcesFolder(empty.path());
    Resources::resetThemeCache();
    const QString name = QStringLiteral("TabButton.4");
    for (auto _ : state)
        benchmark::DoNotOptimize(Resources::ThemeColour(QString(), name));
    Resources::setResourcesFolder(QString());
}
BENCHMARK(BM_CachedMissColour);

} // namespace
