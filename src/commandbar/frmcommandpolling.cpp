// The command bar's question: the play button's state machine, the question
// box's OK and Cancel, the start that the frequency-code warning may hold
// back, and the clock page's buttons and vote count.
#include "commandbar/frmcommand.h"
#include "commandbar/webvotinglink.h"

#include "commandbar/barwidgets.h"
#include "basestation/baseconnection.h"
#include "voting/votedispatcher.h"
#include "basestation/zizozevextensions.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "session/questions.h"
#include "support/afterstep.h"
#include "support/courseaccess.h"
#include "support/dialogutils.h"
#include "support/eventscripts.h"
#include "support/gui/picmover.h"
#include "support/logfileutils.h"
#include "support/morestringstuff.h"
#include "support/preferences.h"
#include "support/prefshelpers.h"
#include "uikit/clickcanvas.h"
#include "uikit/countdownclock.h"
#include "webvoting/modgeneralfunctions.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <QTimer>

namespace {


QString baseError()
{
    return QStringLiteral("There was an error comunicating with the ") + QStringLiteral("Tallix")
           + QStringLiteral(" base.");
}

bool showQuestionBox()
{
    return Preferences::PrefsBool(QStringLiteral("ShowQuestionBox"), false);
}

} // namespace

void frmCommand::clkPlay_Action()
{
    if (!modGeneralFunctions::webState().blnPlayAsOutvane)
        TogglePolling();
}

void frmCommand::TogglePolling()
{
    if (tmrDelayedClose->isActive())
        delayClose = false;
    if (!mayToggleNow())
        return;

    bool &pollStart = modGeneralFunctions::state().blnPollStart;
    const bool pollStartBefore = pollStart;
    pollStart = !pollStart;
    if (!pollStart)
        modGeneralFunctions::state().blnAnonymousPolling = false;
    prepareToggle(pollStart);

    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    if (!base || !ZizozevExtensions::acceptingVotes(base)) {
        continueToggle(base != nullptr, pollStartBefore);
        return;
    }
    stopBaseThenToggle(base, pollStartBefore);
}

bool frmCommand::mayToggleNow()
{
    if (AppState::state().Registering) {
        DialogUtils::FMsgBox(QStringLiteral("Can't run poll AND do roll call\n\n"
                                            "You must finish roll call before you start a new question"));
        return false;
    }
    if (mode == Mode::Idle && !modGeneralFunctions::state().blnPollStart) {
        // A question's votes go into the course folder: none starts while
        // another copy of the program holds it (the instructor's remote can
        // press play with no session started).
        if (!CourseAccess::mayWrite())
            return false;
        // On the way out the base takes no more votes: a press (a script's
        // at the last question's end) starts nothing that could not end.
        if (m_intakeStopped) {
            LogFileUtils::LogAction(QStringLiteral("No question started: the program is quitting"));
            return false;
        }
    }
    // The base has not answered the last start or stop yet, or the bar is
    // still sliding to the page of the mode it has just entered (a press
    // from a script or the remote, run in the slide's event loop, would
    // change the mode under the step that is changing it): the press is
    // taken at the next heartbeat step after that, as when the bar waited
    // for the base and the press came after.
    if (ZizozevExtensions::changingAcceptance() || m_modeChanging > 0) {
        ++m_pressesPending;
        requestUIUpdates();
        return false;
    }
    return true;
}

void frmCommand::prepareToggle(bool pollStart)
{
    // A question whose start a frequency-code warning still holds back is
    // dropped with the warning; it must not start by itself later.
    if (m_waitingPoll)
        dropWaitingQuestion(true);

    if (flyWin && pollStart && flyWin->isVisible() && modGeneralFunctions::state().blnAnonymousPolling)
        flyWin->setProperty("answer", QString());

    cvsClock->setDuration(0);
    showWheels(true);

    // The correct answer typed in the on-the-fly window goes with the poll
    // into the save that stopping the base makes, and into its chart.
    if (mode == Mode::Running && flyWin) {
        if (const auto poll = currentPoll()) {
            const QString answer = flyWin->property("answer").toString().trimmed();
            poll->setCorrectAnswer(answer.isEmpty() || poll->AnonymousPolling ? 0
                                                                              : MoreStringStuff::VoteNumber(answer));
        }
    }
}

void frmCommand::stopBaseThenToggle(const TdxPtr &base, bool pollStartBefore)
{
    // The base stops accepting votes first: the running question's (which
    // hands on its last votes and saves it), or, when a question starts, the
    // acceptance kept for the Retrieve Remote ID window. The bar goes on when
    // the base has answered; the wheel turns meanwhile.
    const bool starting = modGeneralFunctions::state().blnPollStart;
    const bool automatic = std::exchange(m_autoStopping, false);
    ZizozevExtensions::stopAcceptingVotes(base, this, [this, starting, automatic, pollStartBefore](bool ok) {
        if (automatic)
            autoStopAnswered(ok);
        if (!ok) {
            modGeneralFunctions::state().blnPollStart = pollStartBefore;
            showWheels(false);
            dropKeptPresses(starting ? QStringLiteral("the question could not start")
                                     : QStringLiteral("the question could not stop"));
            // What the instructor asked for is what could not be done.
            if (starting)
                DialogUtils::FMsgBox(QStringLiteral("Couldn't start polling!\n\n") + baseError());
            else
                tellStopRefused();
            return;
        }
        continueToggle(true, pollStartBefore);
    });
}

void frmCommand::tellStopRefused()
{
    // A base unplugged under the stop does not answer it either. Then the
    // lost-base alert (at the pump's next look-up, or already up) stops and
    // saves the question and says so, and the bar shows it stopped: a
    // "Couldn't stop" beside it would be untrue. A look-up of its own tells
    // which it is.
    BaseConnection::lookUpInBackground(this, [this, poll = m_runningPoll](bool connected) {
        if (connected && poll && poll == m_runningPoll && poll->running())
            DialogUtils::FMsgBox(QStringLiteral("Couldn't stop polling\n\n") + baseError());
    });
}

void frmCommand::continueToggle(bool haveBase, bool pollStartBefore)
{
    bool &pollStart = modGeneralFunctions::state().blnPollStart;
    requestUIUpdates();
    followAnonymity(pollStart);

    if (mode == Mode::Idle && !haveBase) {
        DialogUtils::FMsgBox(BaseConnection::notConnectedMessage());
        pollStart = pollStartBefore;
        // Nothing opened: the grid and the wheels are as before.
        modGeneralFunctions::state().blnGridVotesHidden = false;
        showWheels(false);
        return;
    }
    nextMode();
    if (mode == Mode::QuestionBox)
        openQuestionBox();

    // A question's start still waiting for the base keeps the wheel turning
    // until its answer.
    if (!ZizozevExtensions::changingAcceptance())
        showWheels(false);
    if (!showQuestionBox())
        handOverToBrowserVoting(pollStart);
    else if (!pollStart)
        lblMsg->hide();
    blnCancelClicked = false;

    // Back to idle: the Retrieve Remote ID window shows presses again.
    if (mode == Mode::Idle && AppState::state().AssigningRemote)
        startRemoteLookup();
}

void frmCommand::followAnonymity(bool pollStart)
{
    if (pollStart) {
        if (modGeneralFunctions::state().blnAnonymousPolling) {
            modGeneralFunctions::state().blnGridVotesHidden = true;
            txtAnswer->setEnabled(false);
        } else {
            txtAnswer->setEnabled(true);
        }
    } else {
        modGeneralFunctions::state().blnGridVotesHidden = false;
    }
}

void frmCommand::nextMode()
{
    switch (mode) {
    case Mode::Idle:
        enterMode(Mode::QuestionBox);
        break;
    case Mode::QuestionBox:
        enterMode(Mode::Idle);
        break;
    case Mode::Running:
        closeRunningQuestion();
        break;
    }
}

void frmCommand::closeRunningQuestion()
{
    m_runningPoll.reset();
    if (flyWin)
        flyWin->close();
    flyWin = nullptr;
    // A question dropped before it started has no end to tell.
    const bool started = !std::exchange(m_questionDropped, false);
    enterMode(Mode::Idle);
    if (started)
        owePollEnd();
}

void frmCommand::owePollEnd()
{
    if (CourseAccess::refused() || !Seam<ScriptEventRunner>::get().mayHaveScript(QStringLiteral("PollEnd")))
        return;
    // Right after this step, once the bar shows idle; the program's end
    // tells it at once, before its own "SessionStop" (stopVoteIntake).
    ++m_pollEndsOwed;
    AfterStep::post([bar = QPointer<frmCommand>(this)] {
        if (bar)
            bar->tellPollEnd();
    });
}

void frmCommand::tellPollEnd()
{
    if (m_pollEndsOwed <= 0)
        return;
    --m_pollEndsOwed;
    EventScripts::TriggeredEvent(QStringLiteral("PollEnd"), {}, 0);
}

void frmCommand::enterMode(Mode next)
{
    mode = next;
    const QScopedValueRollback changing(m_modeChanging, m_modeChanging + 1);
    ResizeToPage(int(next));
    // The slide to the page runs an event loop of its own (as the window
    // moves): a press of OK run in it (a script's, the instructor's remote)
    // may have moved the bar on, and the slide's end must not leave the
    // page of the mode it left.
    if (mode != next)
        ResizeToPage(int(mode));
}

void frmCommand::openQuestionBox()
{
    // An on-the-fly question, or a bar without the question box, starts at
    // once.
    if (flyWin || !showQuestionBox()) {
        clkOK->push();
    } else {
        txtQuestion->setFocus();
        if (modGeneralFunctions::state().blnAnonymousPolling)
            txtAnswer->setEnabled(false);
    }
}

void frmCommand::clkOK_Action()
{
    blnCancelClicked = false;
    m_questionDropped = false;
    if (AppState::state().Registering) {
        DialogUtils::FMsgBox(QStringLiteral("Can't run poll AND do roll call\n\n"
                                            "You must finish roll call before you start this question"));
        return;
    }
    // On the way out no question starts (mayToggleNow).
    if (m_intakeStopped)
        return;
    isVis = ProgressWheel1->isVisible();
    showWheels(true);
    enterMode(Mode::Running);
    // The slide to the clock page runs an event loop of its own: a way out
    // that began in it (a signal) has stopped the intake, and no question
    // starts after that.
    if (m_intakeStopped) {
        LogFileUtils::LogAction(QStringLiteral("No question started: the program is quitting"));
        modGeneralFunctions::state().blnPollStart = false;
        mode = Mode::Idle;
        showWheels(false);
        return;
    }

    if (flyWin) {
        txtAnswer->setText(flyWin->property("answer").toString());
        txtQuestion->setText(flyWin->property("title").toString());
    }

    const auto session = Voting::CurrentSession(true);
    const std::shared_ptr<PollData> poll = session->newPoll(txtQuestion->text(), txtAnswer->text());
    emit chartPollChosen(session->pollIndex());
    emit gridClearRequested();
    cvsCount->update();

    const bool countsDown = PrefsHelpers::countDownTime() > 0;
    clkInc->setVisible(countsDown);
    clkDec->setVisible(countsDown);

    // The new poll keeps whether it is anonymous; everything that later asks
    // (the grid, the chart, the save, browser voting) asks the poll.
    poll->AnonymousPolling = modGeneralFunctions::state().blnAnonymousPolling;
    if (poll->AnonymousPolling) {
        modGeneralFunctions::state().blnGridVotesHidden = true;
        txtAnswer->setEnabled(false);
        poll->setCorrectAnswer(0);
    } else {
        txtAnswer->setEnabled(true);
        poll->setCorrectAnswer(MoreStringStuff::VoteNumber(txtAnswer->text().trimmed()));
    }

    QWidget *warning = nullptr;
    if (Voting::WarnBaseCode() && Preferences::PrefsInt(QStringLiteral("FREQUENCYALERT"), 0) != -1) {
        // Not asked until the warning lets it start: no save meanwhile (late
        // browser votes, a lost base) writes it into the session's file.
        poll->startHeldBack = true;
        m_waitingPoll = poll;
        m_waitingRow = Questions::state().questionIndex;
        warning = m_makeWarning ? m_makeWarning(poll) : nullptr;
        m_warning = warning;
        if (!warning)
            m_waitingPoll.reset();
    }
    if (!warning)
        finishStartingQuestion(poll);

    if (showQuestionBox())
        handOverToBrowserVoting(modGeneralFunctions::state().blnPollStart);
    ++session->QuestionIDX;
    modGeneralFunctions::state().blnAnonymousPolling = false;
}

void frmCommand::handOverToBrowserVoting(bool starting)
{
    if (starting) {
        tmrExecuteThread->start();
        cmdStartPolling->click();
    } else {
        lblMsg->hide();
        tmrExecuteThread->stop();
        CmdStopPolling->click();
    }
}

void frmCommand::tmrExecuteThread_Action()
{
    // The tick does no network work: it records what earlier fetches
    // brought and starts the next fetch, which ends on its own.
    if (Seam<WebVotingLink>::get().voteTick() > 0)
        cvsCount->update();
}

void frmCommand::cmdStartPolling_Action()
{
    // A question the frequency-code warning holds back is put to the
    // browsers as to the remotes: when it starts.
    if (modGeneralFunctions::state().blnPollStart && !m_waitingPoll)
        Seam<WebVotingLink>::get().announceQuestion();
}

void frmCommand::showWebVotingTrouble(bool trouble, const QString &why)
{
    // Rich text, so that the tooltip wraps its sentences.
    lblWebTrouble->setToolTip(Qt::convertFromPlainText(
        why.isEmpty() ? QStringLiteral("Browser voting: the web service is not answering") : why, Qt::WhiteSpaceNormal));
    lblWebTrouble->setVisible(trouble);
    if (trouble)
        lblWebTrouble->raise();
}

void frmCommand::clkCancel_Action()
{
    const bool opened = modGeneralFunctions::state().blnPollStart;
    enterMode(Mode::Idle);
    modGeneralFunctions::state().blnPollStart = false;
    blnCancelClicked = true;
    // An anonymous question's box hid the grid's votes: dropping the box
    // shows them again as the setting says.
    if (opened)
        modGeneralFunctions::state().blnGridVotesHidden = false;
    if (AppState::state().AssigningRemote)
        startRemoteLookup();
}

void frmCommand::finishStartingQuestion(const std::shared_ptr<PollData> &poll)
{
    if (!poll)
        return;
    poll->startHeldBack = false;
    m_autoStopFailures = 0;
    m_nextAutoStopTick = 0;
    poll->start();
    m_runningPoll = poll;
    cvsClock->start(PrefsHelpers::countDownTime());
    EventScripts::TriggerAfterStep(QStringLiteral("PollStart"), {}, 0);
    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    if (!base) {
        startRefused(poll);
        return;
    }
    // The clock runs and the wheel turns until the base has answered.
    ZizozevExtensions::startAcceptingVotes(base, this, [this, poll](bool ok) {
        if (!ok) {
            startRefused(poll);
            return;
        }
        requestUIUpdates();
        showWheels(false);
    });
}

void frmCommand::startRefused(const std::shared_ptr<PollData> &poll)
{
    // The bar stops it itself, below.
    m_runningPoll.reset();
    dropKeptPresses(QStringLiteral("the question could not start"));
    DialogUtils::FMsgBox(QStringLiteral("Couldn't start polling!\n\n") + baseError());
    // The base never took the question: its poll ends here, or it would
    // stay running in the session with no stop time.
    if (poll->running())
        poll->stop();
    clkPlay[size_t(visiblePage())]->push();
}

void frmCommand::showQuestionStopped()
{
    // Stopped and saved without the bar (the base was lost): the bar shows
    // it as the play button's stop would, without asking anything of the
    // base.
    dropKeptPresses(QStringLiteral("the question was stopped when the base was lost"));
    modGeneralFunctions::state().blnPollStart = false;
    modGeneralFunctions::state().blnAnonymousPolling = false;
    modGeneralFunctions::state().blnGridVotesHidden = false;
    cvsClock->setDuration(0);
    closeRunningQuestion();
    showWheels(false);
    handOverToBrowserVoting(false);
    emit chartUpdateRequested();
    if (AppState::state().AssigningRemote)
        startRemoteLookup();
}

void frmCommand::warningClosed(const std::shared_ptr<PollData> &poll)
{
    if (!poll || poll != m_waitingPoll) {
        LogFileUtils::LogAction(QStringLiteral("Frequency warning closed for a question no longer being started"));
        return;
    }
    m_waitingPoll.reset();
    m_warning = nullptr;
    finishStartingQuestion(poll);
    cmdStartPolling->click();
}

void frmCommand::warningDismissed(const std::shared_ptr<PollData> &poll)
{
    if (!poll || poll != m_waitingPoll)
        return;
    dropWaitingQuestion(false);
    // Its question does not start: the bar goes back to idle as for play.
    if (mode == Mode::Running)
        clkPlay[size_t(visiblePage())]->push();
}

void frmCommand::dropWaitingQuestion(bool closeWarning)
{
    const std::shared_ptr<PollData> poll = std::exchange(m_waitingPoll, nullptr);
    if (closeWarning && m_warning)
        m_warning->close();
    m_warning = nullptr;
    m_questionDropped = true;
    // The question never started: its poll goes from the session (else the
    // file keeps a question with no start), and its row of the question
    // list and its number are the next question's again.
    const auto session = Voting::CurrentSession(true);
    if (!session->dropUnstartedPoll(poll))
        return;
    qint32 &question = session->QuestionIDX;
    if (question > 0)
        --question;
    if (m_waitingRow >= 0 && Questions::state().questionIndex == m_waitingRow)
        Questions::state().questionIndex = m_waitingRow - 1;
    m_waitingRow = -1;
    // On the way out the results windows have closed or are closing: the
    // chart is not opened again for the poll before.
    if (!m_intakeStopped)
        emit chartPollChosen(session->pollIndex());
}

void frmCommand::clkGraph_Action(int index)
{
    AppState::state().ShowingGraph = !AppState::state().ShowingGraph;
    const bool shown = AppState::state().ShowingGraph;
    if (index == 0)
        clkGraph[0]->setIcon(shown ? QStringLiteral("Hide") : QStringLiteral("Display"));
    else
        clkGraph[1]->setIcon(shown ? QStringLiteral("HideBig") : QStringLiteral("DisplayBig"));
    emit chartUpdateRequested();
}

void frmCommand::clkFuncMenu_Action()
{
    if (!modGeneralFunctions::webState().blnPlayAsOutvane)
        popupFuncMenu();
}

void frmCommand::clkMenu_Action()
{
    popupQuestionMenu();
}

void frmCommand::clkInc_Action()
{
    if (cvsClock->countUp())
        return;
    cvsClock->setDuration(cvsClock->duration() + 20);
    cvsClock->update();
}

void frmCommand::clkDec_Action()
{
    if (cvsClock->countUp())
        return;
    qint32 d = cvsClock->duration();
    if (d >= 40)
        d -= 20;
    else if (d >= 11)
        d /= 2;
    else if (d >= 6)
        d = 5;
    cvsClock->setDuration(d);
    cvsClock->update();
}

frmCommand::CountFace frmCommand::countFace(const QString &text, const QFont &font, const QSize &canvas)
{
    CountFace face;
    face.pixelSize = PicMover::fittingPixelSize(font, text, canvas.width() - 2, canvas.height() - 4, 1);
    QFont sized = font;
    sized.setPixelSize(face.pixelSize);
    const QFontMetrics metrics(sized);
    face.x = (canvas.width() - 2) - metrics.horizontalAdvance(text);
    face.y = canvas.height() / 2 - metrics.height() / 2 + metrics.ascent();
    return face;
}

void frmCommand::cvsCount_Paint(QPainter &g)
{
    const auto poll = currentPoll();
    if (!poll)
        return;
    m_countShown = poll->uniqueVoteCount();
    const QString text = QString::number(m_countShown);
    const CountFace face = countFace(text, cvsCount->font(), cvsCount->size());
    QFont f = cvsCount->font();
    f.setPixelSize(face.pixelSize);
    g.setFont(f);
    g.setPen(cvsClock->normalColor());
    g.drawText(face.x, face.y, text);
}
