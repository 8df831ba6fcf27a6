// The vote pump: the command bar's update on every 20 ms heartbeat step. It
// alternately asks the base for votes and reads them, stops a counted-down
// question whose time is over, keeps the clock repainting and raises the
// periodic script events.
#include "commandbar/frmcommand.h"

#include "basestation/zizozevextensions.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "support/eventscripts.h"
#include "support/gui/resources.h"
#include "support/logfileutils.h"
#include "support/ticks.h"
#include "commandbar/barwidgets.h"
#include "uikit/clickcanvas.h"
#include "uikit/countdownclock.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

namespace {

// A stop the base refuses is tried again at most this often, and given up
// after this many refusals (the play button still stops the question).
constexpr qint64 kAutoStopRetryTicks = 5 * 60;
constexpr int kAutoStopAttempts = 3;

} // namespace

bool frmCommand::Event_UIUpdate()
{
    // A message box or a script inside a step runs a nested event loop in
    // which the heartbeat can come due again: that step is skipped.
    if (m_inPump)
        return true;
    const QScopedValueRollback inPump(m_inPump, true);

    // A press of play that came while the base answered a start or stop,
    // or while the bar slid to a new page (this step may run inside that
    // slide: whatever changes the mode waits for its end).
    if (takeKeptPress())
        TogglePolling();

    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    if (base) {
        if (iter % 2 == 0) {
            if (!ZizozevExtensions::RequestVotes(base, 5))
                LogFileUtils::LogAction(QStringLiteral("Error requesting votes"));
        } else if (!ZizozevExtensions::ReadVotes(base)) {
            LogFileUtils::LogAction(QStringLiteral("Error reading votes"));
        }
        ++iter;
    }

    if (questionStoppedElsewhere())
        showQuestionStopped();

    EventScripts::TriggerAfterStep(QStringLiteral("SessionProgress"), {}, 18000);

    if (autoStopDue()) {
        autoStop();
        return true;
    }

    const auto session = Voting::CurrentSession(true);
    if ((session->runningPoll() && cvsClock->countUp()) || cvsClock->remaining() > 0 || AppState::state().AssigningRemote) {
        cvsClock->update();
        // The base's votes reach the poll through the dispatcher: the count
        // on show follows them as they come.
        if (const auto poll = session->poll(-1); poll && poll->uniqueVoteCount() != m_countShown)
            cvsCount->update();
        EventScripts::TriggerAfterStep(QStringLiteral("PollProgress"), {}, 60);
    } else {
        EventScripts::TriggerAfterStep(QStringLiteral("Idle"), {}, 60);
    }
    if (mode == Mode::Idle && !ZizozevExtensions::changingAcceptance() && !std::exchange(m_firstQuestionAheadTold, true)) {
        // The stop icons a question's pages show, loaded in a step of their
        // own before the first question rather than at its start.
        QTimer::singleShot(0, this, [] {
            for (const char *icon : {"Stop", "StopBig"})
                Resources::ThemePicture(QString(), QLatin1String(icon));
        });
        emit firstQuestionAhead();
    }
    return true;
}

bool frmCommand::takeKeptPress()
{
    if (m_pressesPending <= 0 || ZizozevExtensions::changingAcceptance() || m_modeChanging > 0)
        return false;
    --m_pressesPending;
    LogFileUtils::LogAction(QStringLiteral("Play pressed while the bar slid or the base answered: taken now"));
    return true;
}

void frmCommand::dropKeptPresses(const QString &why)
{
    if (m_pressesPending <= 0)
        return;
    LogFileUtils::LogAction(QStringLiteral("Play pressed while the bar slid or the base answered, %1 time(s): not taken, "
                                           "%2")
                                .arg(std::exchange(m_pressesPending, 0))
                                .arg(why));
}

bool frmCommand::pumpOnce()
{
    const bool more = Event_UIUpdate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return more;
}

bool frmCommand::questionStoppedElsewhere() const
{
    // Only the question the bar started and has not stopped itself.
    return mode == Mode::Running && m_runningPoll && !m_runningPoll->running() && !ZizozevExtensions::changingAcceptance()
           && m_modeChanging == 0;
}

bool frmCommand::autoStopDue()
{
    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    // The base also accepts votes while the Retrieve Remote ID window waits
    // for presses with no question on the bar: only a question stops.
    if (!base || !ZizozevExtensions::acceptingVotes(base) || mode != Mode::Running || AppState::state().Registering
        || cvsClock->countUp() || ZizozevExtensions::changingAcceptance() || m_modeChanging > 0)
        return false;
    if (cvsClock->remaining() > 0)
        return false;
    if (m_autoStopFailures >= kAutoStopAttempts)
        return false;
    return m_autoStopFailures == 0 || Ticks::now() >= m_nextAutoStopTick;
}

void frmCommand::autoStop()
{
    delayClose = true;
    m_autoStopping = true;
    clkPlay[size_t(visiblePage())]->push();
    // A press that stopped nothing (none under way) leaves no mark.
    m_autoStopping = false;
}

void frmCommand::autoStopAnswered(bool stopped)
{
    if (stopped) {
        m_autoStopFailures = 0;
        return;
    }
    // Refused: nothing collapses, and the next try waits.
    delayClose = false;
    ++m_autoStopFailures;
    m_nextAutoStopTick = Ticks::now() + kAutoStopRetryTicks;
    if (m_autoStopFailures >= kAutoStopAttempts)
        LogFileUtils::LogAction(QStringLiteral("The base refused to stop the question; automatic stop given up"));
}
