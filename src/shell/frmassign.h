// The Retrieve Remote ID window, the program's start window: it connects to
// the base station, writes the prompt on the base's display and shows the ID
// and button of a remote that is pressed (the vote dispatcher fills its
// fields by name). Closing it quits the program.
#pragma once

#include "shell/rosterlink.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class frmAssign : public QWidget
{
    Q_OBJECT

public:
    // The one shared window, created (and opened) on first use.
    static frmAssign *instance();
    // The shared window if it exists, without creating it.
    static frmAssign *existing();

    // The prompt on the base's two display lines.
    static QString promptLine1() { return QStringLiteral("Vote w/ Zizozev"); }
    static QString promptLine2() { return QStringLiteral("to show ID"); }
    static QString noBaseMessage();
    // The instruction line, and what it says while the base is looked for.
    static QString instructionText();
    static QString lookingText();

    // Controls, under their own names (the dispatcher reaches them by name).
    QLabel *textInstruction = nullptr;
    QLabel *StaticText1 = nullptr;
    QLineEdit *txtRemote = nullptr;
    QLabel *StaticText2 = nullptr;
    QLineEdit *txtButton = nullptr;
    QCheckBox *chkDisplayOnBase = nullptr;
    QPushButton *btnExit = nullptr;
    QPushButton *btnClear = nullptr;
    // The way from the look-up tool to a class session: opens the welcome
    // window.
    QPushButton *btnStartSession = nullptr;
    QTimer *tmr10 = nullptr;
    QLabel *label0 = nullptr; // control array `label`, element 0 (outside the visible area)
    QLabel *label1 = nullptr; // element 1
    QCheckBox *chkLoan = nullptr;

    bool fromWelcome() const { return m_fromWelcome; }

    // What the remote look-up in the base's vote stream asks of the window.
    // The 10 s timer that ends showing an ID on the base runs.
    bool assignTimerActive() const;
    // Starts that timer's interval again (or starts it).
    void restartAssignTimer();
    // "Display on base" is ticked.
    bool displayOnBase() const;
    void setRemoteText(const QString &text);
    void setButtonText(const QString &text);
    void setInstructionVisible(bool visible);

    void btnClear_Action();
    void btnExit_Action();
    void btnStartSession_Action();
    void tmr10_Action();

    // The student menu: one entry per roster student, "ID (First, Last)" or
    // the bare ID when both names are empty, sorted by name, then ID.
    static QStringList studentMenuLabels(const QList<RosterLink::Student> &students);
    // Pops the student menu up at the pointer. Nothing opens it yet, and
    // picking a student does nothing.
    void cmmStudentsOpen();
    void cmmStudentsAction(const QString &text);
    void cmmRegisterOpen() {}

protected:
    explicit frmAssign(bool fromWelcome);
    void closeEvent(QCloseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildControls();
    void label_Open(QLabel *label);
    void Event_Open();
    void writePrompt();
    // The look-up at opening has answered.
    void baseLookedUp(bool connected);
    // Back to the prompt: on the base, and no remote shown in the window.
    void showPrompt();

    bool m_fromWelcome = false;
    QLineEdit *m_focusControl = nullptr;
};
