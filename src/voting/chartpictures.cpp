#include "voting/chartpictures.h"

#include "session/lecture.h"
#include "support/atomicwrite.h"
#include "support/programstate.h"
#include "support/serialworker.h"

#include <QFile>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace Voting {
namespace {

void deliver();

// A picture asked for, kept on the window thread until it is stored.
struct Asked
{
    quint64 id = 0;
    std::shared_ptr<Lecture> session;
    qint32 pollIndex = 0;
    QString path; // where the worker writes it: the picture's file at the stop
};

// A picture the worker has made.
struct Made
{
    quint64 id = 0;
    QByteArray jpeg;
    bool written = false;
};

struct ChartPictures
{
    // The worker writes with the whole-file writer.
    ChartPictures()
    {
        AtomicWrite::prepareForThreads();
        lookout.setInterval(kLookoutMs);
        QObject::connect(&lookout, &QTimer::timeout, &lookout, [] { deliver(); });
    }
    // What is still being made ends here, unstored: the program's end
    // stores it before (finishChartPictures).
    ~ChartPictures() { worker.waitIdle(); }
    ChartPictures(const ChartPictures &) = delete;
    ChartPictures &operator=(const ChartPictures &) = delete;

    static constexpr int kLookoutMs = 20;
    quint64 lastId = 0;
    QList<Asked> asked;
    // Runs on the window thread while pictures are being made.
    QTimer lookout;
    std::mutex mutex;
    QList<Made> made; // guarded by mutex
    // Last, so it ends first, with its jobs.
    SerialWorker worker;
};

ChartPictures &pictures()
{
    return ProgramState::current().part<ChartPictures>();
}

void deliver()
{
    ChartPictures &p = pictures();
    QList<Made> made;
    {
        const std::lock_guard lock(p.mutex);
        made.swap(p.made);
    }
    if (p.asked.size() == made.size())
        p.lookout.stop();
    for (const Made &m : std::as_const(made)) {
        const auto it = std::find_if(p.asked.begin(), p.asked.end(), [&m](const Asked &a) { return a.id == m.id; });
        if (it == p.asked.end())
            continue;
        const Asked asked = *it;
        p.asked.erase(it);
        const QString now = asked.session->pollPicFile(QStringLiteral("C"), asked.pollIndex);
        if (m.written && now == asked.path)
            continue;
        // Not written (nothing drawn, or the write failed), or the session
        // took another ID meanwhile: stored the usual way, which says why
        // it cannot be, and nothing is left under the old name.
        asked.session->setChart(asked.pollIndex, m.jpeg);
        if (m.written && now != asked.path)
            QFile::remove(asked.path);
    }
}

} // namespace

void storeChartPicture(const std::shared_ptr<Lecture> &session, qint32 pollIndex, std::function<QByteArray()> render)
{
    ChartPictures &p = pictures();
    const quint64 id = ++p.lastId;
    const QString path = session->pollPicFile(QStringLiteral("C"), pollIndex);
    p.asked.append({id, session, pollIndex, path});
    p.worker.post([&p, id, path, render = std::move(render)] {
        Made m{id, render(), false};
        m.written = !m.jpeg.isEmpty() && AtomicWrite::writeFile(path, m.jpeg);
        const std::lock_guard lock(p.mutex);
        p.made.append(std::move(m));
    });
    p.lookout.start();
}

void finishChartPictures()
{
    if (pictures().asked.isEmpty())
        return;
    pictures().worker.waitIdle();
    deliver();
}

} // namespace Voting
