#include "voting/chartpictures.h"

#include "session/lecture.h"
#include "support/atomicwrite.h"
#include "support/programstate.h"
#include "support/serialworker.h"

#include <QFile>

namespace Voting {
namespace {

struct ChartPictures
{
    // The worker writes with the whole-file writer.
    ChartPictures() { AtomicWrite::prepareForThreads(); }

    // What is still being made ends here, unstored: the program's end
    // stores it before (finishChartPictures).
    SerialWorker worker;
};

ChartPictures &pictures()
{
    return ProgramState::current().part<ChartPictures>();
}

} // namespace

void storeChartPicture(const std::shared_ptr<Lecture> &session, qint32 pollIndex, std::function<QByteArray()> render)
{
    const QString path = session->pollPicFile(QStringLiteral("C"), pollIndex);
    pictures().worker.postThen([session, pollIndex, path, render = std::move(render)]() -> SerialWorker::Then {
        const QByteArray jpeg = render();
        const bool written = !jpeg.isEmpty() && AtomicWrite::writeFile(path, jpeg);
        return [session, pollIndex, path, jpeg, written] {
            const QString now = session->pollPicFile(QStringLiteral("C"), pollIndex);
            if (written && now == path)
                return;
            // Not written (nothing drawn, or the write failed), or the
            // session took another ID meanwhile: stored the usual way, which
            // says why it cannot be, and nothing is left under the old name.
            session->setChart(pollIndex, jpeg);
            if (written)
                QFile::remove(path);
        };
    });
}

void finishChartPictures()
{
    SerialWorker &worker = pictures().worker;
    worker.waitIdle();
    worker.deliver();
}

} // namespace Voting
