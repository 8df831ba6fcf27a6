// Reading property lists: a scripts file of many scripts, a deeply nested
// hostile text, and files nested 200 levels deep (0.9 MB and 45 MB, laid out
// with indentation and without) next to a plain read of the same bytes, with
// the peak memory of each read.
#include "peakmemory.h"
#include "support/plistutils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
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

// `levels` dicts, each inside the one before, each holding entries of every
// kind besides its inner dict, to about `bytes` in all. Indented, every line
// starts with one tab per level, as plistlib and most writers lay a file out;
// dense, there is no white space between elements at all, so nearly every
// byte is a value (the worst case for memory).
QByteArray nestedFile(int levels, qint64 bytes, bool indented)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    out.reserve(bytes + bytes / 10);
    const auto line = [&out, indented](int depth, const QByteArray &text) {
        if (indented)
            out += QByteArray(depth, '\t');
        out += text;
        out += indented ? "\n" : "";
    };
    const qint64 perLevel = bytes / levels;
    for (int l = 0; l < levels; ++l) {
        line(l, "<dict>");
        const qint64 levelStart = out.size();
        for (int i = 0; out.size() - levelStart < perLevel; ++i) {
            const QByteArray n = QByteArray::number(i);
            line(l + 1, "<key>name" + n + "</key>");
            line(l + 1, "<string>Student " + n + " &amp; M\xC3\xBCller</string>");
            line(l + 1, "<key>score" + n + "</key>");
            line(l + 1, "<real>" + QByteArray::number(i * 0.5) + "</real>");
            line(l + 1, "<key>list" + n + "</key>");
            line(l + 1, "<array>");
            line(l + 2, "<integer>1</integer>");
            line(l + 2, "<true/>");
            line(l + 2, "<date>2009-10-28T12:08:53Z</date>");
            line(l + 1, "</array>");
        }
        line(l + 1, "<key>next</key>");
    }
    line(levels, "<true/>");
    for (int l = levels - 1; l >= 0; --l)
        line(l, "</dict>");
    return out + "</plist>\n";
}

void BM_ReadNestedFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested.plist"));
    const qint64 size = [&] {
        const QByteArray bytes = nestedFile(int(state.range(0)), state.range(1), state.range(2) != 0);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return qint64(bytes.size());
    }();
    const auto plainRead = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QElapsedTimer plainTimer;
    plainTimer.start();
    for (int i = 0; i < 5; ++i)
        benchmark::DoNotOptimize(plainRead().size());
    const double plainSeconds = double(plainTimer.nsecsElapsed()) / 5e9;

    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    bool ok = false;
    for (auto _ : state) {
        QVariant value;
        timer.start();
        ok = PlistUtils::readItemFromFile(path, value);
        nanoseconds += timer.nsecsElapsed();
    }
    const qint64 peak = PeakMemory::added([&path] {
        QVariant value;
        PlistUtils::readItemFromFile(path, value);
        benchmark::DoNotOptimize(value.isValid());
    });
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["read"] = ok;
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["vs_plain_read"] = double(nanoseconds) / 1e9 / double(state.iterations()) / plainSeconds;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak_vs_file"] = double(peak) / double(size);
}
// Arguments: levels, bytes, indented.
BENCHMARK(BM_ReadNestedFile)
    ->Args({200, 900 * 1000, 1})
    ->Args({200, 45 * 1000 * 1000, 1})
    ->Args({200, 900 * 1000, 0})
    ->Args({200, 45 * 1000 * 1000, 0})
    ->Args({1, 45 * 1000 * 1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
