// Loading a scripts' Environment table (Sandbox/Environment.csv) through the
// scripting library, references resolved: 200 and 2,000 keys (2,000 plain
// keys are about 30 KB), with values that are plain, that each refer to the
// entry before, that each refer to the entry after (a chain the resolving
// meets backwards), that each refer twice to the entry before or after
// (doubling: about every 14 levels a value would pass the longest value
// resolved), a head of 14 doubling levels that every other entry refers
// to, four levels of 500 entries each referring to three of the level
// below, written from the top level down, and a chain met backwards whose
// every "$K" meets the value put in after it (which the rule's own passes
// resolve, within their bound of work). Each shape comes with keys named
// K1, K2 ... K10 ..., where a reference to K10 begins with one to K1 (which
// ends it early, since a reference has no end marker), and with keys all of
// one width (K0001 ...), where none is the front of another and every chain
// runs its whole length.
//
// Counters: vs_plain is the time against the plain table of the same keys
// and names, loaded beside each measured load; plain_ms that table's time;
// peak_MB the most memory the load added; table_chars the resolved table's
// characters in all.
#include "scripting/scripttables.h"
#include "support/appinfo.h"
#include "support/variantconv.h"

#include "peakmemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

enum Shape {
    Plain = 0,
    ReferToBefore,
    ReferToAfter,
    DoublingBefore,
    DoublingAfter,
    DeepHeadForAll,
    LevelsTopDown,
    MeetingTextAfter
};
enum Names { Prefixed = 0, OneWidth = 1 };

QByteArray key(int i, Names names)
{
    return names == Prefixed ? "K" + QByteArray::number(i) : "K" + QByteArray::number(i).rightJustified(4, '0');
}

constexpr int HeadLevels = 14;

QByteArray environmentFile(int keys, Shape shape, Names names)
{
    QByteArray bytes;
    for (int i = 0; i < keys; ++i) {
        const QByteArray before = i > 0 ? "$" + key(i - 1, names) : QByteArray();
        const QByteArray after = i + 1 < keys ? "$" + key(i + 1, names) : QByteArray();
        QByteArray value;
        switch (shape) {
        case Plain:
            break;
        case ReferToBefore:
            value = before.isEmpty() ? QByteArray() : before + "/x";
            break;
        case ReferToAfter:
            value = after.isEmpty() ? QByteArray() : after + "/x";
            break;
        case DoublingBefore:
            value = before.isEmpty() ? QByteArray() : before + before + "/x";
            break;
        case DoublingAfter:
            value = after.isEmpty() ? QByteArray() : after + after + "/x";
            break;
        case DeepHeadForAll:
            // K0 doubles K1, ... down to a 4-character value: 65,536
            // characters, the longest a value may be. Everyone else refers
            // to K0.
            if (i < HeadLevels)
                value = after + after;
            else if (i > HeadLevels)
                value = "$" + key(0, names);
            break;
        case LevelsTopDown: {
            // Level 3 first; level 0 (the last quarter) plain.
            const int perLevel = keys / 4;
            const int below = (i / perLevel + 1) * perLevel;
            if (below < keys) {
                for (int r = 1; r <= 3; ++r)
                    value += "$" + key(below + (i * 7 + r * 131) % perLevel, names) + "/" + QByteArray::number(r) + ":";
            }
            break;
        }
        case MeetingTextAfter:
            // "$K" is the front of every name, and the value put in after
            // it begins with a digit.
            value = after.isEmpty() ? QByteArray() : "0$K" + after + "/x";
            break;
        }
        if (value.isEmpty())
            value = "v" + QByteArray::number(i).rightJustified(3, '0');
        bytes += "\"" + key(i, names) + "\",\"" + value + "\"\r\n";
    }
    return bytes;
}

class EnvironmentFolder
{
public:
    explicit EnvironmentFolder(const QByteArray &bytes)
    {
        QDir(m_folder.path()).mkpath(QStringLiteral("Sandbox"));
        QFile file(QDir(m_folder.path()).filePath(QStringLiteral("Sandbox/Environment.csv")));
        m_written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    bool written() const { return m_written; }
    // The table loaded afresh from this folder's file.
    qsizetype load() const
    {
        AppInfo::setRootFolder(m_folder.path());
        ScriptTables::revertTableData(ScriptTables::EnvironmentName);
        return ScriptTables::table(ScriptTables::EnvironmentName).count();
    }

private:
    QTemporaryDir m_folder;
    bool m_written = false;
};

void BM_LoadEnvironment(benchmark::State &state)
{
    const int keys = int(state.range(0));
    const auto shape = Shape(state.range(1));
    const auto names = Names(state.range(2));
    const QByteArray bytes = environmentFile(keys, shape, names);
    const EnvironmentFolder folder(bytes);
    // The plain table of the same keys, loaded beside each load measured,
    // so that both meet the machine as it is at the time.
    const EnvironmentFolder plain(environmentFile(keys, Plain, names));
    if (!folder.written() || !plain.written()) {
        state.SkipWithError("the Environment file could not be written");
        return;
    }
    QElapsedTimer timer;
    qint64 plainNanoseconds = 0;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        timer.start();
        benchmark::DoNotOptimize(plain.load());
        plainNanoseconds += timer.nsecsElapsed();
        state.ResumeTiming();
        timer.start();
        benchmark::DoNotOptimize(folder.load());
        nanoseconds += timer.nsecsElapsed();
    }
    // From an empty table: the one loaded last would otherwise hand its
    // memory to the next.
    ScriptTables::table(ScriptTables::EnvironmentName) = Dictionary();
    const qint64 peak = PeakMemory::added([&folder] { benchmark::DoNotOptimize(folder.load()); });
    qint64 characters = 0;
    for (const Dictionary::Entry &e : ScriptTables::table(ScriptTables::EnvironmentName).entries())
        characters += VariantConv::toText(e.value).size();
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["plain_ms"] = double(plainNanoseconds) / 1e6 / double(state.iterations());
    state.counters["vs_plain"] = double(nanoseconds) / double(plainNanoseconds);
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["table_chars"] = double(characters);
}
BENCHMARK(BM_LoadEnvironment)
    ->ArgNames({"keys", "shape", "one_width"})
    ->ArgsProduct({{200, 2000},
                   {Plain, ReferToBefore, ReferToAfter, DoublingBefore, DoublingAfter, DeepHeadForAll, LevelsTopDown,
                    MeetingTextAfter},
                   {Prefixed, OneWidth}})
    ->Unit(benchmark::kMillisecond);

} // namespace
