// Loading a scripts' Environment table (Sandbox/Environment.csv) through the
// scripting library, references resolved: 200 and 2,000 keys (2,000 keys
// are about 21 KB of plain values), with values that are plain, that each
// refer to the entry before, that each refer to the entry after (a chain the
// resolving meets backwards), and that each refer twice to the entry before
// or after (doubling: about every 14 levels a value would pass the longest
// value resolved, so references are cut and come up again and again).
#include "scripting/scripttables.h"
#include "support/appinfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

enum Shape { Plain = 0, ReferToBefore = 1, ReferToAfter = 2, DoublingBefore = 3, DoublingAfter = 4 };

QByteArray environmentFile(int keys, Shape shape)
{
    QByteArray bytes;
    for (int i = 0; i < keys; ++i) {
        QByteArray value;
        if (shape == Plain || ((shape == ReferToBefore || shape == DoublingBefore) && i == 0)
            || ((shape == ReferToAfter || shape == DoublingAfter) && i == keys - 1))
            value = "v" + QByteArray::number(i);
        else if (shape == ReferToBefore)
            value = "$K" + QByteArray::number(i - 1) + "/x";
        else if (shape == DoublingBefore)
            value = "$K" + QByteArray::number(i - 1) + "$K" + QByteArray::number(i - 1) + "/x";
        else if (shape == DoublingAfter)
            value = "$K" + QByteArray::number(i + 1) + "$K" + QByteArray::number(i + 1) + "/x";
        else
            value = "$K" + QByteArray::number(i + 1) + "/x";
        bytes += "\"K" + QByteArray::number(i) + "\",\"" + value + "\"\r\n";
    }
    return bytes;
}

void BM_LoadEnvironment(benchmark::State &state)
{
    QTemporaryDir folder;
    AppInfo::setRootFolder(folder.path());
    QDir(folder.path()).mkpath(QStringLiteral("Sandbox"));
    const QByteArray bytes = environmentFile(int(state.range(0)), Shape(state.range(1)));
    QFile file(QDir(folder.path()).filePath(QStringLiteral("Sandbox/Environment.csv")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("the Environment file could not be written");
        return;
    }
    file.close();
    for (auto _ : state) {
        ScriptTables::revertTableData(ScriptTables::EnvironmentName);
        benchmark::DoNotOptimize(ScriptTables::table(ScriptTables::EnvironmentName).count());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadEnvironment)
    ->ArgsProduct({{200, 2000}, {Plain, ReferToBefore, ReferToAfter, DoublingBefore, DoublingAfter}})
    ->Unit(benchmark::kMillisecond);

} // namespace
