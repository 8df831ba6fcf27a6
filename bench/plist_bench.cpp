// Reading a scripts file of many scripts, and a deeply nested hostile file.
#include "support/plistutils.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

QString scriptsFile(int scripts)
{
    QString body = QStringLiteral("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n");
    for (int i = 0; i < scripts; ++i) {
        body += QStringLiteral("<key>Event%1</key>\n<dict>\n<key>Source</key>\n<string>if (votes &gt; %1) "
                               "{ log(&quot;many&quot;); }</string>\n<key>enabled</key>\n<true/>\n"
                               "<key>interval</key>\n<integer>60</integer>\n</dict>\n")
                    .arg(i);
    }
    return body + QStringLiteral("</dict>\n</plist>\n");
}

void BM_ReadScriptsFile(benchmark::State &state)
{
    const QString text = scriptsFile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlistUtils::itemForPListString(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ReadScriptsFile)->Arg(10)->Arg(200);

void BM_ReadDeeplyNested(benchmark::State &state)
{
    QString body = QStringLiteral("<plist>");
    for (int i = 0; i < 10000; ++i)
        body += QStringLiteral("<dict><key>k</key>");
    body += QStringLiteral("<true/>");
    for (int i = 0; i < 10000; ++i)
        body += QStringLiteral("</dict>");
    body += QStringLiteral("</plist>");
    for (auto _ : state)
        benchmark::DoNotOptimize(PlistUtils::itemForPListString(body));
}
BENCHMARK(BM_ReadDeeplyNested)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
