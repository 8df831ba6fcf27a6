/*
 * Prepares and clears the shared state of the results tests, and gives them probes for rendered
 * images. SetUp points the application root at the fixture's temporary folder and installs an
 * empty current session. TearDown turns the fade timer off and clears the session. Both delete any
 * existing grid and histogram windows. addPoll starts a poll, records each answer's votes from
 * fresh remote IDs, then stops it. pixel, hasColour and inkCount scan an image area clipped to the
 * image's own bounds.
 */
#include "resultstest.h"

#include "results/frmgrid.h"
#include "results/frmhistogram.h"
#include "session/appstate.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"

#include <QApplication>

void ResultsTest::SetUp()
{
    TempDirTest::SetUp();
    dropWindows();
    AppInfo::setRootFolder(dirPath());
    Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
}

void ResultsTest::TearDown()
{
    dropWindows();
    FadeWindow::uiTimer()->setMode(FadeTimer::ModeOff);
    Voting::SetCurrentSession(nullptr);
}

void ResultsTest::dropWindows()
{
    delete frmGrid::existing();
    delete frmHistogram::existing();
    // Deleting alone does not run deletions queued with deleteLater; sending the posted
    // DeferredDelete events carries them out now instead of at a later event-loop turn.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::shared_ptr<PollData> ResultsTest::addPoll(const QString &name, std::initializer_list<int> counts)
{
    const auto s = session();
    auto poll = s->newPoll(name, QString());
    poll->start();
    // Answers are numbered from 1, so counts {3, 0, 2} record three votes for answer 1, none for 2
    // and two for 3.
    int answer = 1;
    for (int count : counts) {
        for (int k = 0; k < count; ++k)
            s->recordVote(answer, ZizozevChecksum::normalisedRemoteID(m_remote++), -1, -1);
        ++answer;
    }
    poll->stop();
    return poll;
}

void ResultsTest::setSetting(const QString &key, const QVariant &value)
{
    Preferences::PrefsSetValue(key, value);
}

QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y)).toRgb();
}

bool hasColour(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    // An area partly outside the image is checked only where it overlaps; an area wholly outside
    // checks nothing and gives false.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = pixel(image, x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance
                && qAbs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

int inkCount(const QImage &image, const QRect &area)
{
    const QRect r = area.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // Any pixel that is not pure white counts as ink, near-white ones included.
            if (pixel(image, x, y) != QColor(Qt::white))
                ++n;
        }
    }
    return n;
}
