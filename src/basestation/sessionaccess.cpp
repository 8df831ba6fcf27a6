/*
 * Connects the link to the session model: it tells whether a question runs, and it stops the
 * current session's poll and saves the session in two ways.
 */
#include "basestation/sessionaccess.h"

#include "session/appstate.h"
#include "session/currentsession.h"
#include "basestation/resultschart.h"

namespace SessionAccess {

bool inQuestion()
{
    return AppState::InQuestion();
}

void stopRunningPollAndSave()
{
    const auto session = Voting::CurrentSession(false);
    if (!session)
        return;
    // Only a running poll is stopped; the session is saved either way.
    if (const auto poll = session->poll(-1); poll && poll->running())
        poll->stop();
    session->save(QString(), QString());
}

void finishRunningPoll()
{
    const auto session = Voting::CurrentSession(true);
    // The session is used with no null check, so CurrentSession(true) has to return one here.
    if (const auto poll = session->poll(-1))
        poll->stop();
    session->save(QString(), QString());
    // The chart window must show the stopped poll before its picture is taken.
    session->setChart(-1, Seam<ResultsChart>::get().chartPicture(session->pollIndex()));
}

} // namespace SessionAccess
