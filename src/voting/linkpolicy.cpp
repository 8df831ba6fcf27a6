#include "voting/linkpolicy.h"

#include "session/appstate.h"
#include "session/currentsession.h"
#include "support/afterstep.h"
#include "support/appquit.h"
#include "support/dialogutils.h"
#include "voting/chartpictures.h"
#include "voting/resultschart.h"
#include "voting/votedispatcher.h"

namespace Voting {

namespace {

QString lostBaseMessage()
{
    return QStringLiteral("Lost connection to base!\n\n"
                          "Please check your connection and click 'Retry', or click 'Quit' to end your Tallix session.\n"
                          "Any current session data has already been saved.");
}

} // namespace

void finishQuestion(const std::shared_ptr<Lecture> &session)
{
    if (const auto poll = session->poll(-1))
        poll->stop();
    session->save(QString(), QString());
    // The chart window must show the stopped poll before its picture is
    // taken; the picture itself is drawn and stored on the pictures' worker.
    const qint32 index = session->pollIndex();
    if (std::function<QByteArray()> render = Seam<ResultsChart>::get().chartPicture(index))
        storeChartPicture(session, index, std::move(render));
    else
        session->setChart(index, QByteArray());
}

void LinkPolicy::voteRead(qint32 remote, qint32 answer)
{
    ProcessVote(remote, answer, false);
}

void LinkPolicy::baseLost()
{
    const auto session = CurrentSession(false);
    if (!session)
        return;
    if (const auto poll = session->poll(-1); poll && poll->running())
        finishQuestion(session);
    else
        session->save(QString(), QString());
}

bool LinkPolicy::retryLostBase()
{
    const int answer = DialogUtils::RunAlertPanel(QString(), lostBaseMessage(), QStringLiteral("Retry"),
                                                  QStringLiteral("Quit"));
    if (answer == 1)
        return true;
    Seam<AppQuit>::get().quit();
    return false;
}

void LinkPolicy::baseBack()
{
    // Whoever asked for the base (the pump, a question's start) goes on with
    // it first: a question it starts takes the votes itself.
    if (m_resume)
        AfterStep::post(m_resume);
}

void LinkPolicy::acceptanceStopped()
{
    // Asking makes an empty current session when there is none.
    if (!AppState::InQuestion())
        return;
    finishQuestion(CurrentSession(true));
}

} // namespace Voting
