// The floating command bar from which the instructor runs polls: a strip of
// play, results and function-menu buttons in a small or big size, and below
// it the question box or the clock page. Its heartbeat update is the
// program's vote pump; its play button's state machine opens, starts and
// stops questions; buttons outside its visible area are internal commands
// that menus, the dispatcher and the session save press in code. One shared
// instance, built hidden. The window is split over several files: layout and
// pages (frmcommandlayout.cpp), the question's start and stop
// (frmcommandpolling.cpp), the pump (frmcommandpump.cpp), the menus and the
// windows it opens (frmcommandmenus.cpp).
#pragma once

#include "session/polldata.h"
#include "uikit/fadewindow.h"
#include "uikit/popupmenu.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class ClickCanvas;
class CountdownClock;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class TdxWrapper;
class BusyWheel;
class PaintCanvas;

class frmCommand : public FadeWindow
{
    Q_OBJECT

public:
    // The one shared bar, created hidden on first use; `link` runs on a new
    // bar before its opening (the composition root connects it to the
    // windows it opens there).
    static frmCommand *instance(const std::function<void(frmCommand *)> &link = {});
    // The shared bar if it exists, without creating it.
    static frmCommand *existing();

    // What the bar is doing: idle (the strip only), the question box open,
    // or a question running. Each has the page of the same number.
    enum class Mode { Idle = -1, QuestionBox = 0, Running = 1 };

    // The strip's page on show: 0 small, 1 big (PagePanel2's page).
    int visiblePage() const;
    Mode currentMode() const { return mode; }
    // The pump's steps taken with a base (even ones ask for votes, odd ones
    // read).
    int pumpSteps() const { return iter; }
    // The next height change waits for tmrDelayedClose, as after a
    // count-down ran out; the height it will take.
    bool heightChangeDeferred() const { return delayClose; }
    void deferHeightChanges() { delayClose = true; }
    int deferredHeight() const { return newHeight; }
    // The text last queued for the base's display lines 0 to 2.
    QStringList baseDisplayLines() const { return lcdDesired; }
    // The open on-the-fly question window, or null.
    QWidget *onTheFlyWindow() const { return flyWin; }
    // The question box's Cancel was pressed on the question last opened.
    bool cancelClicked() const { return blnCancelClicked; }

    // --- What others ask of the bar -------------------------------------------
    // Presses as the instructor's: `page` 1 the big strip's button, else the
    // small strip's.
    void pressPlay(int page);
    void pressGraph(int page);
    void pressOK();
    void pressInc();
    // Posts the running totals to the browser-voting service.
    void postTotals();
    // The question box's correct answer as typed.
    QString answerText() const;
    // The on-the-fly question window closed: the bar shows again.
    void onTheFlyClosed();
    // Votes were recorded outside the pump: the vote count is drawn again.
    void refreshVoteCount();

    // --- Layout and pages (frmcommandlayout.cpp) ------------------------------
    void makeBig(bool big);
    void ResizeToPage(int page);
    void ResizeToHeight(int height);
    void prepNextQuestion();
    void setStartButtonValue(bool value);
    void setRegButtonValue(bool value);
    void setDisplayButtonValue(bool value);
    void queueLCD(const QString &text, int line);
    void PaintMe();

    // --- The question's start and stop (frmcommandpolling.cpp) ----------------
    void TogglePolling();
    void finishStartingQuestion(const std::shared_ptr<PollData> &poll);
    // The frequency-code warning's Close button: the question of `poll` goes
    // on when it is still the one being started.
    void warningClosed(const std::shared_ptr<PollData> &poll);
    // The warning was closed another way: that question is dropped.
    void warningDismissed(const std::shared_ptr<PollData> &poll);
    // The poll whose start a frequency-code warning holds back, or null.
    std::shared_ptr<PollData> waitingPoll() const { return m_waitingPoll; }

    // --- Browser voting (frmcommandpolling.cpp) --------------------------------
    // The 2 s browser-vote tick while a question runs.
    void tmrExecuteThread_Action();
    // The hidden announcement button: announces the question being started.
    void cmdStartPolling_Action();
    // Shows or hides the small marker of browser voting in trouble; its
    // tooltip tells `why` (plain text, lines apart).
    void showWebVotingTrouble(bool trouble, const QString &why = QString());

    void clkPlay_Action();
    void clkGraph_Action(int index);
    void clkFuncMenu_Action();
    void clkInc_Action();
    void clkDec_Action();
    void cvsCount_Paint(QPainter &g);
    // Where the vote count's text goes: the largest pixel size from the
    // canvas height - 4 down at which it fits the width - 2, right-aligned
    // there and centred vertically.
    struct CountFace
    {
        int pixelSize = 0;
        int x = 0;
        int y = 0;
    };
    static CountFace countFace(const QString &text, const QFont &font, const QSize &canvas);
    void clkOK_Action();
    void clkCancel_Action();
    void clkMenu_Action();

    // --- Menus and the windows the bar opens (frmcommandmenus.cpp) -------------
    QList<MenuEntry> funcMenuEntries() const;
    void popupFuncMenu();
    void cmmFuncAction(const QString &tag);
    void popupQuestionMenu();
    void cmmQuestionAction(const QString &text);
    void clkRegister_Action(int index);
    void cmdOnTheFly_Action();
    void cmdPrefs_Action();
    void cmdGrab_Action();
    void tmrDelayedClose_Action();

    // --- Remote look-up and the program's end -----------------------------------
    // While only the Retrieve Remote ID window is open: the base accepts
    // votes without a poll and the bar registers with the heartbeat, so the
    // pump reads presses for that window.
    void startRemoteLookup();
    // Something else ended the base's acceptance of votes (the settings
    // window's reset of the base, roll call's end): an idle bar starts the
    // remote look-up's again.
    void resumeRemoteLookup();
    // The program ends without asking (its close steps, a signal): the base
    // stops accepting votes, which stops and saves a running question; a
    // poll still running without a base is stopped and saved too. The
    // question's "PollEnd" is raised here, before the program's end raises
    // "SessionStop", whatever the way out; from now on no question starts:
    // one the frequency-code warning holds back is dropped with its warning.
    void stopVoteIntake();
    // Whether the way out has stopped the intake: nothing takes votes again.
    bool intakeStopped() const { return m_intakeStopped; }

    // One heartbeat step as the event loop runs it, public so tests can pump
    // by hand: the step, then the work it left for right after it (script
    // events, the instructor's presses).
    bool pumpOnce();

    // --- The windows the bar opens, made by the composition root --------------
    // A new frequency-code warning holding back the start of the question of
    // `poll`, shown; its Close button calls warningClosed, another close
    // warningDismissed. nullptr when none could be made.
    using WarningMaker = std::function<QWidget *(const std::shared_ptr<PollData> &poll)>;
    void setFrequencyWarningMaker(WarningMaker make) { m_makeWarning = std::move(make); }
    // A new on-the-fly question window, opened, with the bar's answer in its
    // answer field; the bar reads and writes its properties `title` and
    // `answer`, and its close calls onTheFlyClosed.
    void setOnTheFlyMaker(std::function<QWidget *()> make) { m_makeOnTheFly = std::move(make); }

signals:
    // The function menu's "Student Login Status" (the hidden cmdLog): the
    // program opens the login status window.
    void loginStatusRequested();
    // A register button was pressed: the roll-call window is wanted in front
    // (made when there is none).
    void rollCallRequested();
    // A register button was released, or the bar closes, while roll call
    // runs: the roll-call window closes, which ends roll call.
    void rollCallEndRequested();
    // The same while the Retrieve Remote ID window is open: it closes (which
    // quits the program).
    void assignWindowCloseRequested();
    // The Preferences command has hidden the bar: the settings window is
    // wanted, with the bar as its opener (its close shows the bar again in
    // the chosen size).
    void settingsRequested();
    // The results chart is to show poll `pollIndex` of the current session
    // and be redrawn (a question starts, or its start was dropped).
    void chartPollChosen(qint32 pollIndex);
    // The chart window is to follow AppState::ShowingGraph (shown or hidden)
    // and be redrawn: the results button, a stopped question.
    void chartUpdateRequested();
    // A question starts: the response grid empties for its poll.
    void gridClearRequested();
    // The bar closes: the grid window, then the chart window with its
    // comparison windows, close.
    void resultsCloseRequested();
    // The bar is idle before its first question (once per bar): what a
    // question's start opens (the results windows) may be built now, so the
    // start only opens it.
    void firstQuestionAhead();

protected:
    explicit frmCommand(QWidget *parent = nullptr);

    bool Event_UIUpdate() override;
    void Event_Open() override;
    bool Event_CancelClose() override;
    void Event_Close() override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The controls, each under its object name (tests find them by it).
    // Element 0 on the small strip, 1 on the big strip.
    QStackedWidget *PagePanel2 = nullptr;
    std::array<ClickCanvas *, 2> clkPlay{};
    std::array<ClickCanvas *, 2> clkGraph{};
    std::array<ClickCanvas *, 2> clkFuncMenu{};
    BusyWheel *ProgressWheel1 = nullptr;
    BusyWheel *ProgressWheel2 = nullptr;
    // Page 0 the question box, page 1 the clock page.
    QStackedWidget *PagePanel1 = nullptr;
    std::array<QLabel *, 3> lblQuestion{};
    std::array<ClickCanvas *, 2> cvsBorder{};
    QLineEdit *txtQuestion = nullptr;
    ClickCanvas *clkMenu = nullptr;
    QLineEdit *txtAnswer = nullptr;
    ClickCanvas *clkCancel = nullptr;
    ClickCanvas *clkOK = nullptr;
    CountdownClock *cvsClock = nullptr;
    ClickCanvas *clkInc = nullptr;
    ClickCanvas *clkDec = nullptr;
    PaintCanvas *cvsCount = nullptr;
    // Internal commands, outside the visible area of every size.
    std::array<ClickCanvas *, 2> clkRegister{};
    QPushButton *cmdOnTheFly = nullptr;
    QPushButton *cmdPrefs = nullptr;
    QPushButton *cmdEndSession = nullptr;
    QPushButton *cmdLog = nullptr;
    QPushButton *cmdStartPolling = nullptr;
    QPushButton *CmdStopPolling = nullptr;
    QPushButton *cmdPostTotals = nullptr;
    QLabel *lblMsg = nullptr;
    QLabel *lblWebTrouble = nullptr;
    QPushButton *cmdGrab = nullptr;
    QTimer *tmrExecuteThread = nullptr;
    QTimer *tmrDelayedClose = nullptr;
    QTimer *tmrCheckPolling = nullptr;

    Mode mode = Mode::Idle;
    bool firstClick = true;
    // The hidden capture-screen switch.
    bool captureScreen = false;
    int iter = 0;
    QStringList lcdActual{QString(), QString(), QString()};
    QStringList lcdDesired{QString(), QString(), QString()};
    int level = 7;
    bool delayClose = false;
    int newHeight = 0;
    bool onTheFly = false;
    QPointer<QWidget> flyWin;
    WarningMaker m_makeWarning;
    std::function<QWidget *()> m_makeOnTheFly;
    // ProgressWheel1 was already shown when OK was pressed.
    bool isVis = false;
    bool blnCancelClicked = false;

    void buildControls();
    void buildStrip();
    void buildQuestionBox(QWidget *page);
    void buildClockPage(QWidget *page);
    void buildInternalCommands();
    void setPlayIcons(bool stop);
    void showWheels(bool shown);
    // A question starts (or none is starting): the browser-vote timer and
    // the hidden announcement buttons follow.
    void handOverToBrowserVoting(bool starting);
    void savePosition();
    // The automatic stop of a counted-down question that has run out.
    bool autoStopDue();
    void autoStop();
    // The poll the bar's current question uses (the session's current one).
    std::shared_ptr<PollData> currentPoll() const;

    // The steps of TogglePolling. A press during roll call is not taken; one
    // while the base has not answered the last start or stop, or while the
    // bar slides, is kept and taken at the first heartbeat step after it.
    bool mayToggleNow();
    // A press kept (mayToggleNow) whose turn has come; false when none.
    bool takeKeptPress();
    // The presses kept were for a question that something else has ended or
    // refused (a lost base, a base that would not start or stop it, the
    // program's end): none of them is taken.
    void dropKeptPresses(const QString &why);
    // What goes before the base is asked: a held-back question dropped, the
    // clock cleared, an on-the-fly question's correct answer kept.
    void prepareToggle(bool pollStart);
    // The base stops accepting votes, then the toggle goes on.
    void stopBaseThenToggle(const std::shared_ptr<TdxWrapper> &base, bool pollStartBefore);
    // The rest of TogglePolling once the base has stopped accepting votes
    // (or did not need to).
    void continueToggle(bool haveBase, bool pollStartBefore);
    // The answer field and the grid's votes as the opening question's
    // anonymity wants them; a closing question shows the votes again.
    void followAnonymity(bool pollStart);
    // From idle to the question box, from the box back to idle, or from a
    // running question to idle.
    void nextMode();
    void enterMode(Mode next);
    // A running question's end on the bar: the on-the-fly window closes,
    // the bar goes idle and "PollEnd" is told (unless the question never
    // started).
    void closeRunningQuestion();
    // "PollEnd" right after the current step (owePollEnd), or at once for
    // each one still owed (tellPollEnd).
    void owePollEnd();
    void tellPollEnd();
    // The base did not answer a question's stop: "Couldn't stop polling",
    // unless the base has gone (the lost-base alert tells instead).
    void tellStopRefused();
    // The question box just opened: focused, or passed at once with OK.
    void openQuestionBox();
    // The base refused a question's start.
    void startRefused(const std::shared_ptr<PollData> &poll);
    // The running question was stopped without the bar (a lost base).
    void showQuestionStopped();
    bool questionStoppedElsewhere() const;
    void autoStopAnswered(bool stopped);
    // Drops the question the frequency-code warning holds back: its poll
    // leaves the session, its question-list row is the next one again.
    void dropWaitingQuestion(bool closeWarning);

    std::shared_ptr<PollData> m_waitingPoll;
    // The question list's row of the waiting question.
    qint32 m_waitingRow = -1;
    // The question being stopped was dropped before it started.
    bool m_questionDropped = false;
    QPointer<QWidget> m_warning;
    bool m_inPump = false;
    bool m_firstQuestionAheadTold = false;
    // The vote count last drawn.
    qint32 m_countShown = -1;
    bool m_mouseDown = false;
    bool m_positionUnsaved = false;
    // Spacing of automatic stops the base refuses.
    int m_autoStopFailures = 0;
    qint64 m_nextAutoStopTick = 0;
    // The poll of the question the bar started, until the bar stops it (or
    // shows it stopped by someone else).
    std::shared_ptr<PollData> m_runningPoll;
    // Presses of play that wait for the base's answer to a start or stop, or
    // for the bar's slide: one each, so each is one toggle.
    int m_pressesPending = 0;
    // The stop under way is the automatic one.
    bool m_autoStopping = false;
    // stopVoteIntake has run: the program is on its way out.
    bool m_intakeStopped = false;
    // enterMode is sliding the bar to its new page (an event loop runs).
    int m_modeChanging = 0;
    // "PollEnd"s posted and not yet raised.
    int m_pollEndsOwed = 0;
};
