// The frequency-code warning: a floating window that tells the students how
// to switch their remotes to the base's code, and holds back the start of a
// question (or of roll call) until its Close button is pressed, by the
// instructor or by its own auto-close. A new window is made for every
// warning; it deletes itself when it closes.
#pragma once

#include "session/polldata.h"
#include "uikit/fadewindow.h"

#include <QtGlobal>

#include <memory>

class ClickCanvas;
class QCheckBox;
class QLabel;
class QTimer;

class frmWarnBasecode : public FadeWindow
{
    Q_OBJECT

public:
    // Builds the window (the controls' opening runs here) for the question of
    // `poll` (nullptr for roll call); the caller opens it with open() or, for
    // roll call, runModal().
    explicit frmWarnBasecode(std::shared_ptr<PollData> waitingPoll = nullptr);

    // The heading's and the instructions' design texts.
    static QString headingText() { return QStringLiteral("Base Frequency set to "); }
    static QString instructionText();

    // The tick count at which the auto-close falls due; 0 until the window
    // opens with a delay.
    qint64 closeTime() const { return m_closeTime; }
    // The poll whose start waits for this window; nullptr for roll call.
    std::shared_ptr<PollData> poll() const { return m_poll; }

    void clkClose_Action();
    void tmrClose_Action();
    void tmrUpdate_Action();

    // For roll call: shown topmost and modal; returns once the window has
    // closed (its Close button's continuation has run by then).
    void runModal();
    // Roll call has started while the window is still open: its check box
    // speaks of roll call, and the window comes to the front again.
    void switchToRollCall();

signals:
    // The Close button (pressed or by the auto-close) lets the question of
    // `poll` start.
    void questionReleased(const std::shared_ptr<PollData> &poll);
    // Closed any other way while holding back the question of `poll`: that
    // question does not start.
    void questionDismissed(const std::shared_ptr<PollData> &poll);
    // The Close button of a warning for roll call: roll call goes on.
    void rollCallReleased();

protected:
    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(QPainter &g) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Sees every other window open while this one is up.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    // Whether a window that opens while the warning is up must stay below it.
    bool staysBelow(const QWidget *window) const;

    qint64 m_closeTime = 0;
    std::shared_ptr<PollData> m_poll;
    bool m_closedByButton = false;

    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QCheckBox *chkWarn = nullptr;
    ClickCanvas *clkClose = nullptr;
    QLabel *lblCloseTime = nullptr;
    QTimer *tmrClose = nullptr;
    QTimer *tmrUpdate = nullptr;
};
