// The Retrieve Remote ID window, the program's start window: it connects to
// the base station, writes the prompt on the base's display and shows the ID
// and button of a remote that is pressed (the vote dispatcher fills its
// fields through the window's methods). Closing it quits the program. What
// it asks of its neighbours (the command bar, the welcome window, the
// roster) it says through its signals and the student list it is handed;
// the composition root connects them.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class frmAssign : public QWidget
{
    Q_OBJECT

public:
    // The one shared window, created (and opened) on first use; `link` runs
    // on a new window before its opening work (the composition root connects
    // it to its neighbours there).
    static frmAssign *instance(const std::function<void(frmAssign *)> &link = {});
    // The shared window if it exists, without creating it.
    static frmAssign *existing();

    // The prompt on the base's two display lines.
    static QString promptLine1() { return QStringLiteral("Vote w/ Zizozev"); }
    static QString promptLine2() { return QStringLiteral("to show ID"); }
    static QString noBaseMessage();
    // The instruction line, and what it says while the base is looked for.
    static QString instructionText();
    static QString lookingText();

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

    // The base was set up anew (found again after it was lost, or reset by
    // the settings window), which blanked its display: the prompt is written
    // again unless an ID is on show, whose timer writes it when it ends.
    void baseWasReset();

    void btnClear_Action();
    void btnExit_Action();
    void btnStartSession_Action();
    void tmr10_Action();

    // One student as the roster holds it: the ID and the two parts of the
    // stored display name.
    struct Student
    {
        QString id;
        QString firstName;
        QString lastName;
    };
    // The student menu: one entry per roster student, "ID (First, Last)" or
    // the bare ID when both names are empty, sorted by name, then ID.
    static QStringList studentMenuLabels(const QList<Student> &students);
    // Where the student menu takes the roster's students from.
    void setStudentSource(std::function<QList<Student>()> students) { m_students = std::move(students); }
    // The student menu's entries for the roster as it is now.
    QStringList studentMenuEntries() const;
    // Pops the student menu up at the pointer. Nothing opens it yet, and
    // picking a student does nothing.
    void cmmStudentsOpen();
    void cmmStudentsAction(const QString &text);
    void cmmRegisterOpen() {}

signals:
    // The window opens for the look-up at start-up: the command bar comes
    // into being (hidden) and shows its register buttons pressed.
    void lookupOpened();
    // The base answered the opening's look-up: nothing else reads votes yet,
    // so the bar's pump is to start without a poll and presses show here.
    void baseFound();
    // "Start Session…": the welcome window is wanted in front.
    void sessionStartRequested();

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

    // Controls, under their own names (tests find them by name).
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

    bool m_fromWelcome = false;
    std::function<QList<Student>()> m_students;
    QLineEdit *m_focusControl = nullptr;
};
