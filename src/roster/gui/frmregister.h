// The roll-call window: roster students without a remote scroll down its
// three lanes, and each binds a remote by pressing the letter beside their
// name in the middle lane and then the second letter in the bottom lane; two
// presses of D free a bound remote. The lanes and the rules of the presses
// are RollCall's; the window draws them, scrolls them on its timer, starts
// and stops the base's acceptance of votes and shows what a press changed,
// and, while the roster gives no student to call, why (naming its file).
// One shared window; while it is open AppState::Registering is set.
#pragma once

#include "roster/rollcall.h"
#include "uikit/fadewindow.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class ClickCanvas;
class QLabel;
class QRadioButton;
class QTimer;

class frmRegister : public FadeWindow
{
    Q_OBJECT

public:
    // The shared window, created and shown (its opening run) on first use;
    // `link` runs on a new window before its opening (the composition root
    // connects it to the bar and the frequency-code warning there).
    static frmRegister *instance(const std::function<void(frmRegister *)> &link = {});
    static frmRegister *existing();

    static constexpr int kWidth = 780;
    static constexpr int kHeight = 620;

    // --- State ------------------------------------------------------------------
    // Roll call has started: the timer scrolls.
    bool isRunning() const { return running; }
    // Every tick scrolls (the opening's choice); otherwise every second one.
    bool fastScrolling() const { return fast; }
    // Scrolls at every tick (true) or every second tick, the next tick
    // being one that waits.
    void setFastScrolling(bool everyTick);
    // Scrolling ticks since the window was made; the lanes' offset.
    qint32 scrollTicks() const { return iter; }
    // Puts the lanes' offset at `ticks`, as if that many ticks had scrolled
    // (the next paint at a whole row advances the lanes).
    void scrollTo(qint32 ticks) { iter = ticks; }
    // The lanes, the pre-registrations, the D confirmation.
    const RollCall &rollCall() const { return m_rollCall; }
    // Roll call goes on from `state`: its lanes, pre-registrations and the
    // time the last press's text clears.
    void resumeRollCall(RollCall state) { m_rollCall = std::move(state); }

    // --- Roll call ----------------------------------------------------------------
    // Goes on with roll call (at once, or when the frequency-code warning
    // closes): marks the colliding names, makes the base accept votes,
    // scrolls, and shows the bar's register buttons pressed.
    void finishStartingRegistration();
    // The base was set up anew (the settings window's reset), which ended its
    // acceptance of votes: a running roll call makes it accept them again.
    void baseWasReset();
    // One press of a student's remote (button 1..5).
    void processVote(qint32 button, const QString &remoteID);
    // Draws the lanes on `g` (the lane canvas's size), advancing them first
    // when the offset has come round to a whole row.
    void drawLists(QPainter &g);
    // "Look for your " and what the setting "CLASSREGISTRATION" shows.
    static QString lookForText();

    // Shows the frequency-code warning before roll call starts, modally: it
    // returns once the warning has closed, false when there was no warning
    // to show and roll call is to start at once. The warning's Close button
    // goes on with finishStartingRegistration.
    void setFrequencyWarning(std::function<bool()> showModal) { m_showWarning = std::move(showModal); }

    // --- Handlers (public so tests and the composition root press them) ----------
    void clkClose_Action();
    void Timer1_Action();
    void optSpeed_Action(int index);
    void bringWarnToFront();

    // The window's own close button counts as the close box too.
    bool triggersCloseBox(int x, int y) const override;

signals:
    // Roll call runs: the bar shows its register buttons pressed and its
    // heartbeat reads the students' presses.
    void started();
    // The window is closing (roll call ends): the bar's register buttons
    // come up again.
    void ended();
    // The lanes took their first step: a frequency-code warning still open
    // now speaks of roll call and comes to the front.
    void scrollingStarted();

protected:
    frmRegister();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Resized() override;
    void Event_Paint(QPainter &g) override;

private:
    void buildControls();
    void lblClear_Open();
    void txtLookFor_Open();
    void clkClose_MouseEnter();
    void clkClose_MouseExit();
    void updateCloseBox();
    // Says over the lanes why no student is called, while none is.
    void showWhyNoStudent();

    // A row's text as drawn: whole and right-aligned, or shortened from the
    // left edge; kept per text, so a long name is measured and shortened
    // once, not at every paint.
    struct Fitted
    {
        QString shown;
        int x = 0;
    };
    const Fitted &fitted(const QString &text, int room, const QPainter &g);

    bool running = false;
    // Flips at every tick; while scrolling is not fast, the ticks it turns
    // on wait.
    bool flipflop = false;
    // When false only every second tick scrolls; the opening sets it.
    bool fast = false;
    qint32 iter = 0;
    RollCall m_rollCall;
    std::function<bool()> m_showWarning;
    QHash<QString, Fitted> m_fitted;
    int m_fittedRoom = -1;

    // The controls, each under its object name (tests find them by it;
    // optSpeed0 to optSpeed2 the speeds).
    QWidget *Canvas1 = nullptr; // the backdrop picture; holds the speeds and the look-for text
    ClickCanvas *clkClose = nullptr;
    QTimer *Timer1 = nullptr; // the scrolling timer
    QLabel *lblClear = nullptr;
    QWidget *Canvas2 = nullptr;
    QWidget *cvsReg = nullptr; // the lanes, a child of the backdrop, which clips them
    QList<QRadioButton *> optSpeed;
    QLabel *txtLookFor = nullptr;
    QLabel *lblNoStudent = nullptr; // over the lanes: why nobody scrolls
};
