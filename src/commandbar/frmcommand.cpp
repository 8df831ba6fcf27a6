#include "commandbar/frmcommand.h"

#include "commandbar/barwidgets.h"
#include "commandbar/webvotinglink.h"
#include "basestation/zizozevextensions.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "support/appquit.h"
#include "support/logfileutils.h"
#include "support/dialogutils.h"
#include "support/preferences.h"
#include "support/prefshelpers.h"
#include "uikit/clickcanvas.h"
#include "uikit/fadetimer.h"
#include "uikit/sharedwindow.h"
#include "voting/linkpolicy.h"
#include "webvoting/modgeneralfunctions.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

frmCommand *frmCommand::instance(const std::function<void(frmCommand *)> &link)
{
    return SharedWindow<frmCommand>::instance([&link](auto hold) {
        auto *bar = new frmCommand();
        hold(bar);
        if (link)
            link(bar);
        bar->open();
    });
}

frmCommand *frmCommand::existing()
{
    return SharedWindow<frmCommand>::existing();
}

frmCommand::frmCommand(QWidget *parent)
    : FadeWindow(parent)
{
    setObjectName(QStringLiteral("frmCommand"));
    setWindowTitle(QStringLiteral(" "));
    visibleAtOpen = false;
    resize(200, 36);
    setMinimumSize(180, 36);
    setMaximumSize(32000, 32000);
    buildControls();
}

int frmCommand::visiblePage() const
{
    return PagePanel2->currentIndex();
}

void frmCommand::pressPlay(int page)
{
    clkPlay[page == 1 ? 1 : 0]->push();
}

void frmCommand::pressGraph(int page)
{
    clkGraph[page == 1 ? 1 : 0]->push();
}

void frmCommand::pressOK()
{
    clkOK->push();
}

void frmCommand::pressInc()
{
    clkInc->push();
}

void frmCommand::postTotals()
{
    cmdPostTotals->click();
}

QString frmCommand::answerText() const
{
    return txtAnswer->text();
}

void frmCommand::onTheFlyClosed()
{
    show();
    flyWin = nullptr;
}

void frmCommand::refreshVoteCount()
{
    cvsCount->update();
}

std::shared_ptr<PollData> frmCommand::currentPoll() const
{
    return Voting::CurrentSession(true)->poll(-1);
}

void frmCommand::Event_Open()
{
    minBoxType = 2;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int availableTop = screen ? screen->availableGeometry().top() : 0;
    move(Preferences::PrefsInt(QStringLiteral("CommandBarLeft"), 0),
         Preferences::PrefsInt(QStringLiteral("CommandBarTop"), availableTop));
    clampToScreenBounds(this);
    if (PrefsHelpers::UsingBigCommandBar())
        makeBig(true);
    modGeneralFunctions::state().blnPollStart = false;
    tmrExecuteThread->stop();
    showWebVotingTrouble(Seam<WebVotingLink>::get().inTrouble(), Seam<WebVotingLink>::get().troubleText());
}

void frmCommand::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The remote-polling check runs after an activation only in that
        // mode, which nothing switches on.
        if (modGeneralFunctions::webState().blnPlayAsOutvane)
            tmrCheckPolling->start();
        else
            tmrCheckPolling->stop();
    }
    FadeWindow::changeEvent(event);
}

void frmCommand::moveEvent(QMoveEvent *event)
{
    FadeWindow::moveEvent(event);
    // The position is known at once; while the bar is dragged the file is
    // written once, when the mouse lets go.
    Preferences::PrefsSetValue(QStringLiteral("CommandBarTop"), y());
    Preferences::PrefsSetValue(QStringLiteral("CommandBarLeft"), x());
    if (m_mouseDown)
        m_positionUnsaved = true;
    else
        savePosition();
}

void frmCommand::savePosition()
{
    m_positionUnsaved = false;
    Preferences::PrefsSaveSingleValue(QStringLiteral("CommandBarTop"), y());
    Preferences::PrefsSaveSingleValue(QStringLiteral("CommandBarLeft"), x());
}

void frmCommand::mousePressEvent(QMouseEvent *event)
{
    m_mouseDown = event->button() == Qt::LeftButton;
    FadeWindow::mousePressEvent(event);
}

void frmCommand::mouseReleaseEvent(QMouseEvent *event)
{
    FadeWindow::mouseReleaseEvent(event);
    m_mouseDown = false;
    if (m_positionUnsaved)
        savePosition();
}

void frmCommand::startRemoteLookup()
{
    // On the way out the base takes no more presses.
    if (m_intakeStopped)
        return;
    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    if (!base)
        return;
    ZizozevExtensions::startAcceptingVotes(base, this, [this](bool ok) {
        if (!ok)
            LogFileUtils::LogAction(QStringLiteral("Couldn't start the base for the remote ID look-up"));
        // A press of play meanwhile was not taken: nothing is under way now.
        if (!ZizozevExtensions::changingAcceptance() && mode == Mode::Idle)
            showWheels(false);
    });
    requestUIUpdates();
}

void frmCommand::resumeRemoteLookup()
{
    // A question being asked starts acceptance itself, and roll call has its
    // own.
    if (AppState::state().AssigningRemote && !AppState::state().Registering && mode == Mode::Idle
        && !modGeneralFunctions::state().blnPollStart)
        startRemoteLookup();
}

void frmCommand::stopVoteIntake()
{
    // Every way out comes here before its last save: what is still to reach
    // the browser-voting service has its time from now, that save included.
    Seam<WebVotingLink>::get().programEnding();
    m_intakeStopped = true;
    dropKeptPresses(QStringLiteral("the program is quitting"));
    // No Retry/Quit loop on the way out: a base that is gone stays gone. A
    // start the base may have answered already (the question's, the remote
    // look-up's) is waited for by the stop: from that answer on the base
    // takes votes, and those are drained into the question as every vote
    // still on the base is.
    const TdxPtr base = ZizozevExtensions::ZizozevBase(false);
    if (base && (ZizozevExtensions::acceptingVotes(base) || ZizozevExtensions::changingAcceptance()))
        ZizozevExtensions::stoppedAcceptingVotes(base);
    // A question the frequency-code warning still holds back never starts
    // now: it goes with its warning, whose Close button and own timer would
    // still start it in a wait of the way out (a "SessionStop" script's
    // command, a message). It never started: it has no end to tell.
    if (m_waitingPoll) {
        dropWaitingQuestion(true);
        m_questionDropped = false;
        modGeneralFunctions::state().blnPollStart = false;
        mode = Mode::Idle;
    }
    // A question that the base could not stop (or that lost its base) still
    // ends in the session file, with its chart.
    if (const auto session = Voting::CurrentSession(false); session && session->runningPoll())
        Voting::finishQuestion(session);
    // The bar's question has ended: its end is told now, as what is posted
    // may never run on the way out, and the program's "SessionStop" follows
    // this step on every way out. The bar is closing: it goes idle without
    // folding up.
    if (m_runningPoll) {
        m_runningPoll.reset();
        modGeneralFunctions::state().blnPollStart = false;
        mode = Mode::Idle;
        owePollEnd();
    }
    while (m_pollEndsOwed > 0)
        tellPollEnd();
}

bool frmCommand::Event_CancelClose()
{
    // Asked first: once the Retrieve Remote ID window has closed the program
    // is on its way out, so a "No" after it would come too late.
    if (ZizozevExtensions::ZizozevBase(false)
        && !DialogUtils::AnsweredOK(QStringLiteral("Do you want to quit Tallix?")))
        return true;
    emit resultsCloseRequested();
    // Roll call's end would start the remote look-up again.
    m_intakeStopped = true;
    if (AppState::state().Registering)
        emit rollCallEndRequested();
    // The running question and its votes are kept: stopping the base's
    // acceptance drains the last votes and saves the session.
    stopVoteIntake();
    // After the last save, whose totals still name the web session.
    Seam<WebVotingLink>::get().endSession();
    if (AppState::state().AssigningRemote)
        emit assignWindowCloseRequested();
    return false;
}

void frmCommand::Event_Close()
{
    uiTimer()->setMode(FadeTimer::ModeOff);
    Seam<AppQuit>::get().quit();
}
