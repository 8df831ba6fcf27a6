// A small stand-in for the floating command bar until its own library
// arrives. It keeps what the rest of the program already relies on: the one
// shared bar, created hidden, whose heartbeat update is the program's only
// vote pump; a play button that starts a question at once (title and answer
// from the prepared question list) and stops it; the internal buttons the
// dispatcher and the session save press; and the bar's close, which quits.
#pragma once

#include "uikit/fadewindow.h"

#include <QString>
#include <QStringList>

class ClickCanvas;
class QLabel;
class QPushButton;

class frmCommand : public FadeWindow
{
    Q_OBJECT

public:
    // The one shared bar, created hidden on first use.
    static frmCommand *instance();
    // The shared bar if it exists, without creating it.
    static frmCommand *existing();

    // -1 idle, 0 question box open, 1 question runs.
    int mode = -1;
    // The pump's tick counter: even ticks ask the base for votes, odd ones
    // read them.
    int iter = 0;
    // Texts wanted on display lines 1 and 2 (element 0 unused).
    QStringList lcdDesired{QString(), QString(), QString()};

    // The strip's buttons (small layout only) and the internal commands.
    ClickCanvas *clkPlay = nullptr;
    ClickCanvas *clkFuncMenu = nullptr;
    ClickCanvas *clkRegister = nullptr; // outside the visible area
    QLabel *lblStatus = nullptr;        // the running question and its answers
    QPushButton *cmdPostTotals = nullptr;

    // The visible layout of the strip (0 small, 1 big); the stand-in has
    // the small one only.
    int visiblePage() const { return 0; }

    void setStartButtonValue(bool value);
    void setRegButtonValue(bool value);
    bool regButtonValue() const;
    void queueLCD(const QString &text, int line);

    // The play button's state machine: a question starts at once and stops
    // on the next press.
    void TogglePolling();
    void clkOK_Action();

    // While only the Retrieve Remote ID window is open: makes the base
    // accept votes without a poll and registers the bar with the heartbeat,
    // so the pump reads presses for that window.
    void startRemoteLookup();
    // At the program's end: the base stops accepting votes (a running
    // question is stopped and saved on the way).
    void stopVoteIntake();

    // One heartbeat step, public so tests can pump by hand.
    bool pumpOnce() { return Event_UIUpdate(); }

protected:
    explicit frmCommand(QWidget *parent = nullptr);

    bool Event_UIUpdate() override;
    void Event_Open() override;
    bool Event_CancelClose() override;
    void Event_Close() override;

private:
    void buildControls();
    void finishStartingQuestion();
    void popupFuncMenu();
    void updateStatus();

    QString m_statusShown;
};
