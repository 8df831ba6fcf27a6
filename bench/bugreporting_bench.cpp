// Masking the secrets of an error report: a report of ordinary log lines
// (addresses, e-mail addresses, paths, JSON, headers, a secret setting's
// value encoded), the same text as one line, and shapes that make each
// pattern work hardest: names with no value after them, a quoted value that
// never closes, user and password parts that never reach a host, "%25" runs,
// query items, element tags, "bearer" words. Each shape at 16K to 4M
// characters: the time per character stays about flat as the text grows
// (once the text and its copies no longer fit the cache it rises a step).
//
// Counters: ns_per_char, the time of one masking over the text's length.
#include "support/gui/bugreporting.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

enum Shape {
    Report = 0,
    OneLine,
    NamesWithoutValues,
    UnclosedQuote,
    UserWithoutHost,
    PercentRuns,
    QueryItems,
    ElementTags,
    BearerWords,
};

QString unit(Shape shape)
{
    switch (shape) {
    case Report:
    case OneLine:
        return QStringLiteral(
            "00042 Fetched https://vote.example.edu/api/poll?session=L2403121015&token=tk-55&flag#top in 120 ms\n"
            "00043 Mail anne@example.org or email:ann@example.org; saved to /home/ann/SessionData/L2403121015.csv\n"
            "00044 {\"user\":\"ann\",\"password\":\"hun ter2\",\"remember\":true} Authorization: Bearer eyJ.x.y\n"
            "00045 GET https://anne:p/w@host.example/x and Wc%2540de%252042%2521 at Service.asmx?WSDL, 1.2.3;b=4\n"
            "00046 <Login><Password>x</Password></Login> user%3Dann%26password%3Dx the bearer of the news\n");
    case NamesWithoutValues:
        return QStringLiteral("password token: apikey=");
    case UnclosedQuote:
        return QStringLiteral("{\"token\":\"aaaaaaaa\\\"bbbb");
    case UserWithoutHost:
        return QStringLiteral("a://b:c/d@e a:f@g.");
    case PercentRuns:
        return QStringLiteral("Wc%25%2525%252525");
    case QueryItems:
        return QStringLiteral("h.example/p?a=1&b&c=2#x=3;y=4");
    case ElementTags:
        return QStringLiteral("<Password a=\"1\"><AdminPwd>");
    case BearerWords:
        return QStringLiteral("bearer Bearer abcdefg ");
    }
    return {};
}

QString textOf(Shape shape, qsizetype length)
{
    const QString piece = unit(shape);
    QString text = piece.repeated(length / piece.size() + 1).left(length);
    if (shape == OneLine)
        text.replace(u'\n', u' ');
    return text;
}

void BM_MaskSecrets(benchmark::State &state)
{
    const auto shape = Shape(state.range(0));
    const QString text = textOf(shape, state.range(1));
    const QStringList secrets = {QStringLiteral("Wc@de 42!"), QStringLiteral("K7-webcode-42")};
    const QList<QPair<QString, QString>> keyed = {{QStringLiteral("AdminPwd"), QStringLiteral("ab")}};
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(BugReporting::maskSecrets(text, secrets, keyed));
    state.counters["ns_per_char"] = double(timer.nsecsElapsed()) / double(state.iterations()) / double(text.size());
}

void shapes(benchmark::internal::Benchmark *b)
{
    for (int shape = Report; shape <= BearerWords; ++shape) {
        for (const int64_t length : {16 << 10, 64 << 10, 256 << 10, 1 << 20, 4 << 20})
            b->Args({shape, length});
    }
}
BENCHMARK(BM_MaskSecrets)->Apply(shapes)->Unit(benchmark::kMillisecond);

} // namespace
