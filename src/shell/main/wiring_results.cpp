#include "shell/main/wiring.h"

#include "voting/gridvotes.h"
#include "voting/resultschart.h"
#include "commandbar/frmcommand.h"
#include "results/frmgrid.h"
#include "results/frmhistogram.h"

#include <QBuffer>
#include <QImage>

namespace Wiring {
namespace {

// The base link stores the chart of a stopped poll as JPEG; the dispatcher
// refreshes the chart after the instructor's remote changed the answer.
class ChartForBase final : public ResultsChart
{
public:
    QByteArray chartPicture(int pollIndex) override
    {
        frmHistogram *chart = frmHistogram::instance();
        chart->setPollIndex(pollIndex);
        const QImage picture = chart->currentChart();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG"))
            return {};
        return jpeg;
    }
    void update() override { frmHistogram::instance()->UpdateSelf(); }
};

class GridForDispatcher final : public GridVotes
{
public:
    void recordVote(const QString &letter, const QString &remoteId) override
    {
        frmGrid::instance()->recordVote(letter, remoteId);
    }
};

} // namespace

void connectBarToResults(frmCommand *bar)
{
    QObject::connect(bar, &frmCommand::chartPollChosen, bar, [](qint32 pollIndex) {
        frmHistogram *chart = frmHistogram::instance();
        chart->setPollIndex(pollIndex);
        chart->update();
    });
    QObject::connect(bar, &frmCommand::chartUpdateRequested, bar, [] { frmHistogram::instance()->UpdateSelf(); });
    QObject::connect(bar, &frmCommand::gridClearRequested, bar, [] { frmGrid::instance()->clearVotes(); });
    QObject::connect(bar, &frmCommand::resultsCloseRequested, bar, [] {
        if (frmGrid *grid = frmGrid::existing())
            grid->close();
        if (frmHistogram *chart = frmHistogram::existing())
            chart->close();
    });
}

void installResults()
{
    static ChartForBase chart;
    static GridForDispatcher grid;
    bind<ResultsChart>(&chart);
    bind<GridVotes>(&grid);
}

} // namespace Wiring
