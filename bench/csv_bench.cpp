// Loading a 50 MB CSV file of 679,625 records, next to a plain read of the
// same bytes, with the peak memory of each; and key/value table text at a
// table file's bound. The file is made here on first
// use and left in the temporary folder (or at $TALLIX_BENCH_CSV) so that
// bench/csv_python.py can read the very same bytes with Python's csv module.
#include "peakmemory.h"
#include "support/csv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <iterator>

namespace {

constexpr qsizetype kRecords = 679625;

QString csvPath()
{
    const QString env = qEnvironmentVariable("TALLIX_BENCH_CSV");
    return env.isEmpty() ? QDir::temp().filePath(QStringLiteral("tallix-bench-50mb.csv")) : env;
}

// Records like those the program reads: a session ID, a remote ID, a quoted
// name with a comma, an answer, a time, a date-time, points and a note, some
// of them with letters beyond ASCII.
QByteArray makeFile()
{
    static const char *const family[] = {"Smith", "Nguyen", "Garc\xC3\xAD" "a", "Okafor", "M\xC3\xBCller", "Kowalski",
                                         "Brown", "Johansson", "Rossi", "O'Brien", "Tanaka", "Dubois"};
    static const char *const given[] = {"John", "Mary", "Zo\xC3\xAB", "Ahmed", "Li", "Anne-Marie", "Jos\xC3\xA9", "Sam"};
    static const char *const notes[] = {"", "", "", "late", "ok", "absent", "re-vote", "caf\xC3\xA9", "loan remote"};
    quint32 seed = 12345;
    const auto next = [&seed](size_t n) {
        seed = seed * 1664525u + 1013904223u;
        return quint32((seed >> 8) % n);
    };
    QByteArray bytes;
    bytes.reserve(53 * 1024 * 1024);
    for (qsizetype i = 0; i < kRecords; ++i) {
        bytes += "L09" + QByteArray::number(10280800 + i % 997) + ',';
        bytes += '#' + QByteArray::number(0x10000000 + next(0xEFFFFFFF), 16).toUpper() + ',';
        bytes += QByteArray("\"") + family[next(std::size(family))] + ", " + given[next(std::size(given))] + "\",";
        bytes += char('A' + next(5));
        bytes += ',' + QByteArray::number(next(60)) + '.' + QByteArray::number(100 + next(900)) + ',';
        bytes += "2009-10-" + QByteArray::number(10 + next(18)) + " 12:" + QByteArray::number(10 + next(50)) + ":"
            + QByteArray::number(10 + next(50)) + ',';
        bytes += QByteArray::number(next(4)) + ',';
        bytes += notes[next(std::size(notes))];
        bytes += "\r\n";
    }
    return bytes;
}

const QString &file()
{
    static const QString path = [] {
        const QString p = csvPath();
        if (QFileInfo(p).size() == 0) {
            QFile f(p);
            if (f.open(QIODevice::WriteOnly))
                f.write(makeFile());
        }
        return p;
    }();
    return path;
}

QByteArray plainRead()
{
    QFile f(file());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void BM_PlainRead(benchmark::State &state)
{
    file(); // made before anything is timed
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray all = plainRead();
        bytes = all.size();
        benchmark::DoNotOptimize(all.constData());
    }
    const qint64 peak = PeakMemory::added([] { benchmark::DoNotOptimize(plainRead().size()); });
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_LoadCSVFile(benchmark::State &state)
{
    const qint64 size = QFileInfo(file()).size();
    // The plain read's time on this machine, for the ratio.
    QElapsedTimer plainTimer;
    plainTimer.start();
    for (int i = 0; i < 5; ++i)
        benchmark::DoNotOptimize(plainRead().size());
    const double plainSeconds = double(plainTimer.nsecsElapsed()) / 5e9;

    // Timed by hand around the load alone: letting the records go is not
    // part of reading them.
    qsizetype records = 0;
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        QStringList names{QStringLiteral("Session"), QStringLiteral("Remote"), QStringLiteral("Name")};
        timer.start();
        const QList<Dictionary> loaded = CSV::LoadCSVFile(file(), names);
        nanoseconds += timer.nsecsElapsed();
        records = loaded.size();
    }
    const qint64 peak = PeakMemory::added([] {
        QStringList names{QStringLiteral("Session")};
        benchmark::DoNotOptimize(CSV::LoadCSVFile(file(), names).size());
    });
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["records"] = double(records);
    state.counters["vs_plain_read"] = double(nanoseconds) / 1e9 / double(state.iterations()) / plainSeconds;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak_vs_file"] = double(peak) / double(size);
}
BENCHMARK(BM_LoadCSVFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// Key/value table text as large as a script table file may be (16 MB), of
// the two shapes that cost most per byte: one line of nothing but commas,
// and nothing but line ends. The table is empty either way; what counts is
// that reading it holds no more than a small multiple of the text.
void BM_TableTextAtItsBound(benchmark::State &state)
{
    constexpr qsizetype kBytes = qsizetype(16) << 20;
    const QByteArray bytes(kBytes, state.range(0) == 0 ? ',' : '\n');
    const QString text = QString::fromLatin1(bytes);
    for (auto _ : state) {
        Dictionary table;
        CSV::setCSVString(table, text);
        benchmark::DoNotOptimize(table.count());
    }
    const qint64 peak = PeakMemory::added([&text] {
        Dictionary table;
        CSV::setCSVString(table, text);
        benchmark::DoNotOptimize(table.count());
    });
    state.SetBytesProcessed(state.iterations() * kBytes);
    state.counters["peak_MB"] = double(peak) / 1e6;
    // Against the text's own size in memory (two bytes a character).
    state.counters["peak_vs_text"] = double(peak) / double(2 * kBytes);
}
BENCHMARK(BM_TableTextAtItsBound)->Arg(0)->Arg(1)->ArgNames({"lines"})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
