// The results display against the heartbeat's 20 ms tick: one chart of each
// kind rendered as the results window renders it (at the stored picture's
// 400 x 300 and at the window's default canvas), the response grid repainted
// with 1,000 remotes (one page, and every cell on one page), and a batch of
// browser votes recorded and drawn once.
#include "results/chartingpicture.h"
#include "results/eventcanvas.h"
#include "results/frmgrid.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "support/programstate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

enum Kind { Pie, ColourBars, MonochromeBars, Lines };

// A chart filled as the results window fills it for a poll of 37 votes.
void fill(chartingPicture &chart, Kind kind)
{
    const int counts[] = {11, 4, 17, 3, 2};
    chart.clearValues();
    chart.chartType = kind == Pie ? 2 : kind == Lines ? 3 : 1;
    chart.yFormat = QStringLiteral("#\\%");
    chart.showValues = true;
    chart.title = QStringLiteral("Which of these planets has the shortest day?");
    const QString letters = QStringLiteral("ABCDE");
    for (int i = 0; i < 5; ++i) {
        const double value = counts[i] / 37.0 * 100;
        const QString caption = chartingPicture::formatValue(value, QStringLiteral("0")) + QStringLiteral("%\n(")
                                + QString::number(counts[i]) + QLatin1Char(')');
        chart.addColoredValue(value, caption, QColor(), QString(letters.at(i)));
    }
}

void BM_RenderChart(benchmark::State &state)
{
    const Kind kind = Kind(state.range(0));
    Preferences::PrefsSetValue(QStringLiteral("ChartType"), kind == MonochromeBars ? 2 : 1);
    Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    chartingPicture chart(int(state.range(1)), int(state.range(2)));
    for (auto _ : state) {
        fill(chart, kind);
        chart.drawChart();
        benchmark::DoNotOptimize(chart.picture().constBits());
    }
    Voting::SetCurrentSession(nullptr);
    static const char *const names[] = {"pie", "colour bars", "monochrome bars", "lines"};
    state.SetLabel(names[kind]);
}
BENCHMARK(BM_RenderChart)
    ->ArgsProduct({{Pie, ColourBars, MonochromeBars, Lines}, {400}, {300}})
    ->ArgsProduct({{Pie, ColourBars}, {502}, {431}})
    ->Unit(benchmark::kMillisecond);

// The grid with 1,000 remotes that have voted, drawn at a canvas size.
void BM_PaintGrid(benchmark::State &state)
{
    Preferences::PrefsSetValue(QStringLiteral("ShowGrid"), QStringLiteral("False"));
    Preferences::PrefsSetValue(QStringLiteral("ShowGridVotes"), true);
    frmGrid *grid = frmGrid::instance();
    for (int k = 0; k < 1000; ++k)
        grid->recordVote(k % 5 + 1, ZizozevChecksum::normalisedRemoteID(0x100000 + k * 7));
    QImage canvas(int(state.range(0)), int(state.range(1)), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter g(&canvas);
        grid->cvsVotes_Paint(g);
    }
    state.SetLabel(QStringLiteral("%1 cells shown").arg(grid->rows() * grid->cols()).toStdString());
    delete grid;
}
BENCHMARK(BM_PaintGrid)->Args({487, 162})->Args({1940, 800})->Unit(benchmark::kMillisecond);

// A batch of browser votes: each recorded (the canvas only asked to
// repaint), then the one paint that follows.
void BM_BrowserVoteBatch(benchmark::State &state)
{
    Preferences::PrefsSetValue(QStringLiteral("ShowGrid"), QStringLiteral("True"));
    Preferences::PrefsSetValue(QStringLiteral("ShowGridVotes"), true);
    Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    frmGrid *grid = frmGrid::instance();
    grid->resize(1990, 860);
    const int batch = int(state.range(0));
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < batch; ++k)
            grid->recordVote(QString(QLatin1Char(char('A' + (k + round) % 5))),
                             ZizozevChecksum::normalisedRemoteID(0x200000 + k));
        QApplication::processEvents();
    }
    delete grid;
    Voting::SetCurrentSession(nullptr);
}
BENCHMARK(BM_BrowserVoteBatch)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ProgramState state;
    // Settings of a scratch file, never the user's.
    QTemporaryDir settings;
    Preferences::setStoreFile(settings.filePath(QStringLiteral("settings.json")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
