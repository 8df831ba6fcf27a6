// The chart pictures stored with stopped polls. A question's stop must not
// wait for one: each is drawn, encoded and written to its file on a worker
// thread of its own, in the order the polls stopped, while the window thread
// goes on. The program's end waits for the last ones.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>

class Lecture;

namespace Voting {

// Runs `render` (the work the results chart prepared; any thread) on the
// pictures' worker and stores the JPEG it gives as the chart of poll
// `pollIndex` of `session`. Empty bytes remove the stored picture, as
// Lecture::setChart does. Where the session's ID has changed meanwhile (it
// was deleted), the picture is stored under the new one.
void storeChartPicture(const std::shared_ptr<Lecture> &session, qint32 pollIndex, std::function<QByteArray()> render);

// Waits for every picture still being made and stores it: at the program's
// end, and for tests.
void finishChartPictures();

} // namespace Voting
