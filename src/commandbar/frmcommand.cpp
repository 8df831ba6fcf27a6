#include "commandbar/frmcommand.h"

#include "commandbar/startwindowlink.h"
#include "basestation/baseconnection.h"
#include "basestation/zizozevextensions.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "session/questions.h"
#include "support/logfileutils.h"
#include "support/appquit.h"
#include "support/dialogutils.h"
#include "support/eventscripts.h"
#include "support/preferences.h"
#include "uikit/sharedwindow.h"
#include "uikit/clickcanvas.h"
#include "uikit/fadetimer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

frmCommand *frmCommand::instance()
{
    return SharedWindow<frmCommand>::instance([](auto hold) {
        auto *bar = new frmCommand();
        hold(bar);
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
    buildControls();
}


void frmCommand::buildControls()
{
    clkPlay = new ClickCanvas(QStringLiteral("Start"), this);
    clkPlay->setObjectName(QStringLiteral("clkPlay"));
    clkPlay->setGeometry(8, 6, 62, 22);
    clkPlay->mode = ClickCanvas::RadioMode;
    clkPlay->value = true;
    clkPlay->hasBorder = true;
    clkPlay->setToolTip(QStringLiteral("Start or stop a question"));
    connect(clkPlay, &ClickCanvas::Action, this, &frmCommand::TogglePolling);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(76, 7, 80, 22);
    QFont f = lblStatus->font();
    f.setPixelSize(11);
    lblStatus->setFont(f);

    clkFuncMenu = new ClickCanvas(QStringLiteral("DownArrow"), this);
    clkFuncMenu->setObjectName(QStringLiteral("clkFuncMenu"));
    clkFuncMenu->setGeometry(158, 7, 22, 22);
    clkFuncMenu->hasBorder = true;
    connect(clkFuncMenu, &ClickCanvas::Action, this, &frmCommand::popupFuncMenu);

    // Internal commands, outside the visible area: pressed in code only.
    clkRegister = new ClickCanvas(QStringLiteral("LoanRegister"), this);
    clkRegister->setObjectName(QStringLiteral("clkRegister"));
    clkRegister->setGeometry(424, -56, 111, 22);
    clkRegister->mode = ClickCanvas::ToggleMode;
    clkRegister->hasBorder = true;
    connect(clkRegister, &ClickCanvas::Action, this, [] { Seam<StartWindowLink>::get().showAssignWindow(); });

    cmdPostTotals = new QPushButton(QStringLiteral("Post Totals"), this);
    cmdPostTotals->setObjectName(QStringLiteral("cmdPostTotals"));
    cmdPostTotals->setGeometry(355, 467, 141, 20);
    // Answer totals go to the browser-voting service, which this version
    // does not have: the press has nothing to send.
    connect(cmdPostTotals, &QPushButton::clicked, this, [] {});
}

void frmCommand::Event_Open()
{
    minBoxType = 2;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int availableTop = screen ? screen->availableGeometry().top() : 0;
    move(Preferences::PrefsInt(QStringLiteral("CommandBarLeft"), 0),
         Preferences::PrefsInt(QStringLiteral("CommandBarTop"), availableTop));
    clampToScreenBounds(this);
    modGeneralFunctions::blnPollStart() = false;
}

void frmCommand::setStartButtonValue(bool value)
{
    clkPlay->value = value;
    clkPlay->update();
}

void frmCommand::setRegButtonValue(bool value)
{
    clkRegister->value = value;
    clkRegister->update();
}

bool frmCommand::regButtonValue() const
{
    return clkRegister->value;
}

void frmCommand::queueLCD(const QString &text, int line)
{
    if (line >= 0 && line < lcdDesired.size())
        lcdDesired[line] = text;
}

void frmCommand::startRemoteLookup()
{
    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    if (!base)
        return;
    if (!ZizozevExtensions::startedAcceptingVotes(base))
        LogFileUtils::LogAction(QStringLiteral("Couldn't start the base for the remote ID look-up"));
    requestUIUpdates();
}

void frmCommand::stopVoteIntake()
{
    // No Retry/Quit loop on the way out: a base that is gone stays gone.
    const TdxPtr base = ZizozevExtensions::ZizozevBase(false);
    if (base && ZizozevExtensions::acceptingVotes(base))
        ZizozevExtensions::stoppedAcceptingVotes(base);
}

bool frmCommand::Event_UIUpdate()
{
    if (const TdxPtr base = ZizozevExtensions::ZizozevBase(true)) {
        if (iter % 2 == 0) {
            if (!ZizozevExtensions::RequestVotes(base, 5))
                LogFileUtils::LogAction(QStringLiteral("Error requesting votes"));
        } else if (!ZizozevExtensions::ReadVotes(base)) {
            LogFileUtils::LogAction(QStringLiteral("Error reading votes"));
        }
        ++iter;
    }
    EventScripts::TriggeredEvent(QStringLiteral("SessionProgress"), {}, 18000);
    updateStatus();
    if (AppState::InQuestion() || AppState::AssigningRemote)
        EventScripts::TriggeredEvent(QStringLiteral("PollProgress"), {}, 60);
    else
        EventScripts::TriggeredEvent(QStringLiteral("Idle"), {}, 60);
    return true;
}

void frmCommand::updateStatus()
{
    QString text;
    if (mode == 1) {
        const auto session = Voting::CurrentSession(false);
        const auto poll = session ? session->poll(-1) : nullptr;
        if (poll) {
            const int n = poll->uniqueVoteCount();
            text = QStringLiteral("Q%1: %2 %3")
                       .arg(session->pollIndex() + 1)
                       .arg(n)
                       .arg(n == 1 ? QStringLiteral("vote") : QStringLiteral("votes"));
        }
    }
    if (text != m_statusShown) {
        m_statusShown = text;
        lblStatus->setText(text);
    }
}

void frmCommand::TogglePolling()
{
    if (AppState::Registering) {
        DialogUtils::FMsgBox(
            QStringLiteral("Can't run poll AND do roll call\n\nYou must finish roll call before you start a new question"));
        return;
    }
    bool &pollStart = modGeneralFunctions::blnPollStart();
    pollStart = !pollStart;
    if (!pollStart)
        modGeneralFunctions::blnAnonymousPolling() = false;

    if (const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
        base && ZizozevExtensions::acceptingVotes(base)) {
        // Stopping drains the last votes and, during a question, stops the
        // poll and saves the session.
        if (!ZizozevExtensions::stoppedAcceptingVotes(base)) {
            DialogUtils::FMsgBox(QStringLiteral("Couldn't stop polling\n\nThere was an error comunicating with the "
                                                "Tallix base."));
            return;
        }
    }
    requestUIUpdates();

    switch (mode) {
    case -1:
        if (!BaseConnection::connected()) {
            DialogUtils::FMsgBox(BaseConnection::notConnectedMessage());
            return;
        }
        mode = 0;
        // The stand-in has no question box: the question is confirmed at
        // once, as with the question box switched off.
        clkOK_Action();
        break;
    case 0:
        mode = -1;
        break;
    default:
        EventScripts::TriggeredEvent(QStringLiteral("PollEnd"), {}, 0);
        mode = -1;
        setStartButtonValue(true);
        clkPlay->setIcon(QStringLiteral("Start"));
        // Back to showing presses in the Retrieve Remote ID window.
        if (AppState::AssigningRemote)
            startRemoteLookup();
        break;
    }
    updateStatus();
}

void frmCommand::clkOK_Action()
{
    if (AppState::Registering) {
        DialogUtils::FMsgBox(
            QStringLiteral("Can't run poll AND do roll call\n\nYou must finish roll call before you start this question"));
        return;
    }
    QString title;
    QString answer;
    const auto session = Voting::CurrentSession(true);
    if (const Dictionary *next = Questions::nextQuestion()) {
        title = next->value(QStringLiteral("Question"), QStringLiteral("Question %1").arg(Questions::questionIndex + 1))
                    .toString()
                    .trimmed();
        answer = next->value(QStringLiteral("Answer"), QString()).toString().trimmed();
    } else {
        title = QStringLiteral("Question %1").arg(session->pollCount() + 1);
    }
    session->newPoll(title, answer);
    modGeneralFunctions::arrAnonymousPolling().set(modGeneralFunctions::QuestionIDX(), false);
    ++modGeneralFunctions::QuestionIDX();
    mode = 1;
    clkPlay->setIcon(QStringLiteral("Stop"));
    finishStartingQuestion();
}

void frmCommand::finishStartingQuestion()
{
    const auto session = Voting::CurrentSession(true);
    if (const auto poll = session->poll(-1))
        poll->start();
    EventScripts::TriggeredEvent(QStringLiteral("PollStart"), {}, 0);
    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    if (!base || !ZizozevExtensions::startedAcceptingVotes(base)) {
        DialogUtils::FMsgBox(
            QStringLiteral("Couldn't start polling!\n\nThere was an error comunicating with the Tallix base."));
        clkPlay->push();
        return;
    }
    requestUIUpdates();
}

void frmCommand::popupFuncMenu()
{
    QMenu menu(this);
    QAction *reg = menu.addAction(QStringLiteral("Loan/Register Zizozevs"));
    QAction *chosen = menu.exec(mapToGlobal(clkFuncMenu->geometry().bottomLeft()));
    if (chosen == reg)
        clkRegister->push();
}

bool frmCommand::Event_CancelClose()
{
    // Ask first: once the Retrieve Remote ID window has closed the program
    // is on its way out, so a "No" after it would come too late.
    if (ZizozevExtensions::ZizozevBase(false)
        && !DialogUtils::AnsweredOK(QStringLiteral("Do you want to quit Tallix?")))
        return true;
    if (AppState::AssigningRemote)
        Seam<StartWindowLink>::get().closeAssignWindow();
    stopVoteIntake();
    return false;
}

void frmCommand::Event_Close()
{
    uiTimer()->setMode(FadeTimer::ModeOff);
    Seam<AppQuit>::get().quit();
}
