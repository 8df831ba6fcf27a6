#include "shell/main/wiring.h"

#include "voting/gridvotes.h"
#include "voting/resultschart.h"
#include "commandbar/frmcommand.h"
#include "results/frmgrid.h"
#include "results/frmhistogram.h"
#include "support/programstate.h"
#include "uikit/fadewindow.h"
#include "uikit/fadetimer.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace Wiring {
namespace {

// The base link stores the chart of a stopped poll as JPEG, drawn and encoded
// off the window thread; the dispatcher refreshes the chart after the
// instructor's remote changed the answer.
class ChartForBase final : public ResultsChart
{
public:
    std::function<QByteArray()> chartPicture(int pollIndex) override
    {
        frmHistogram *chart = frmHistogram::instance();
        chart->setPollIndex(pollIndex);
        return [draw = chart->chartRenderer()] {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            if (!draw().convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG"))
                return QByteArray();
            return jpeg;
        };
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
    // The chart this question's start has just opened, until the grid's
    // clearing of the same start has seen it.
    auto chartJustOpened = std::make_shared<QPointer<frmHistogram>>();
    QObject::connect(bar, &frmCommand::chartPollChosen, bar, [chartJustOpened](qint32 pollIndex) {
        frmHistogram *before = frmHistogram::existing();
        const bool wasOpen = before && !before->isClosed();
        frmHistogram *chart = frmHistogram::instance();
        *chartJustOpened = wasOpen ? nullptr : chart;
        chart->setPollIndex(pollIndex);
        chart->update();
    });
    QObject::connect(bar, &frmCommand::chartUpdateRequested, bar, [] { frmHistogram::instance()->UpdateSelf(); });
    QObject::connect(bar, &frmCommand::gridClearRequested, bar, [bar, chartJustOpened] {
        const QPointer<frmHistogram> chart = std::exchange(*chartJustOpened, nullptr);
        // A window's first showing waits for the window system to map and
        // expose it, and its first drawing fills the whole window: the chart
        // and the grid opened in one step make that step as long as both.
        // The grid opens one heartbeat period after the chart, when the
        // chart has been drawn, with this question's clearing (which shows
        // it only as "ShowGrid" says); a vote coming first opens it at once.
        if (chart && !frmGrid::existing()) {
            QTimer::singleShot(FadeWindow::uiTimer()->period(), bar, [chart] {
                if (chart && !chart->isClosed() && !frmGrid::existing())
                    frmGrid::instance()->clearVotes();
            });
            return;
        }
        frmGrid::instance()->clearVotes();
    });
    // Built in idle steps of their own before the first question, whose
    // start then only opens them.
    QObject::connect(bar, &frmCommand::firstQuestionAhead, bar, [bar] {
        QTimer::singleShot(0, bar, [bar] {
            frmHistogram::prepare();
            QTimer::singleShot(0, bar, [] { frmGrid::prepare(); });
        });
    });
    QObject::connect(bar, &frmCommand::resultsCloseRequested, bar, [] {
        if (frmGrid *grid = frmGrid::existing())
            grid->close();
        if (frmHistogram *chart = frmHistogram::existing())
            chart->close();
    });
}

void installResults()
{
    auto &chart = ProgramState::current().part<ChartForBase>();
    auto &grid = ProgramState::current().part<GridForDispatcher>();
    bind<ResultsChart>(&chart);
    bind<GridVotes>(&grid);
}

} // namespace Wiring
