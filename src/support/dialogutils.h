// Messages to the instructor. Core code calls these functions; the window
// side registers the presenter that shows the real alert windows. Tests
// register a ScriptedPresenter that answers from a queue and records what was
// shown, so no modal dialog ever blocks a test.
#pragma once

#include "support/seam.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QEventLoop;

namespace DialogUtils {

struct AlertRequest
{
    QString title;
    QString message;
    QString button1;
    QString button2;
    QString button3;
    QObject *parent = nullptr; // the parent window for a sheet; nullptr for a panel
    bool sheet = false;
};

// How the messages reach the instructor. Without a registered presenter (no
// window system) every message is written to the action log and an alert
// answers 0, as a window closed without a press.
class Presenter
{
public:
    virtual ~Presenter() = default;
    // Shows the alert and returns the number (1..3) of the button pressed,
    // or 0 when the window closed without a press.
    virtual int runAlert(const AlertRequest &request);
    // The platform's standard message dialog with one "OK" button.
    virtual void showMessage(const QString &message, const QString &title, QObject *parent,
                             const QString &explanation);
    // The unhandled-error box with its report buttons.
    virtual void errorBox(const QString &message, QObject *parent);
    // The framework's plain message box (a text and "OK").
    virtual void plainMessage(const QString &message);
    // No one is there to answer any more (setUnattended): every box this
    // presenter has up closes as a box closed without a press does, and the
    // call that showed it returns (an alert answers 0). A presenter without
    // windows has none up.
    virtual void closeBoxes() {}
};

int RunAlertPanel(const QString &title, const QString &message, const QString &button1,
                  const QString &button2 = QString(), const QString &button3 = QString());
int RunAlertSheet(const QString &title, const QString &message, const QString &button1,
                  const QString &button2, const QString &button3, QObject *parent);
int RunAlertSheet(const QString &title, const QString &message, const QString &button1,
                  const QString &button2, QObject *parent);
int RunAlertSheet(const QString &title, const QString &message, const QString &button1, QObject *parent);
void MsgBox(const QString &message, QObject *parent = nullptr);
void FMsgBox(const QString &message, QObject *parent = nullptr);
bool AnsweredOK(const QString &message, QObject *parent = nullptr);
void ShowMessage(const QString &message, const QString &title, QObject *parent, const QString &explanation);
void FErrBox(const QString &message, QObject *parent = nullptr);
// The framework's plain message box, for the few messages that use it.
void PlainMessage(const QString &message);

// From now on no one is there to answer (the program ends on a signal: a
// logout, a shutdown, `kill`): every message goes to the standard error and
// the action log instead of a window that would wait for a press, and an
// alert answers 0, as a window closed without a press. A box already up, on
// whatever road it came up, closes in the same way (Presenter::closeBoxes),
// so the road it held goes on. For the rest of the run.
void setUnattended();
bool unattended();

// Whether a box shown through these functions is up, waiting for the
// instructor (a box over a box is one wait), from its call until the call
// returns, or until setUnattended closes it. The run's one watcher (the
// composition root's) is told when the first box comes up (true) and when
// the last one closes (false): the program's end keeps the time it gives the
// web service for after such a wait.
bool waitingForInstructor();
void setInstructorWaitWatcher(std::function<void(bool waiting)> watcher);

// A presenter for tests: answers alerts from a queue and records every
// message shown, in order. Every box takes one queued answer (a box without a
// choice takes any); a box for which none was queued is unexpected: it
// answers 0 and goes to the unexpected-alert handler, which the test
// programs set to fail the test. So is a queued answer no box took. A box
// that takes a queued wait stays up, as a real one does, in an event loop
// of its own until closeBoxes closes it.
class ScriptedPresenter : public Presenter
{
public:
    struct Shown
    {
        enum Kind { Alert, Message, ErrorBox, Plain } kind;
        AlertRequest alert; // for Alert; message/title also filled for the others
        QString explanation;
    };

    ScriptedPresenter(); // installs itself
    ~ScriptedPresenter() override; // puts back the presenter it replaced

    void queueAnswer(int button) { m_answers.append(button); }
    // A box without a choice (a message, the error box) is expected.
    void expectMessage() { m_answers.append(1); }
    // The next box waits for no press: it answers 0 once closeBoxes closes
    // it. `whileUp` runs in its event loop once it is up.
    void queueWait(std::function<void()> whileUp = {});
    qsizetype pendingAnswers() const { return m_answers.size(); }
    // Boxes up that closeBoxes has not closed yet.
    int boxesUp() const { return int(m_waiting.size()); }

    // For the rest of the run (the program state's life).
    static void setUnexpectedAlertHandler(std::function<void(const QString &what)> handler);
    const QList<Shown> &shown() const { return m_shown; }
    QStringList messages() const;
    void clear() { m_shown.clear(); }

    int runAlert(const AlertRequest &request) override;
    void showMessage(const QString &message, const QString &title, QObject *parent,
                     const QString &explanation) override;
    void errorBox(const QString &message, QObject *parent) override;
    void plainMessage(const QString &message) override;
    void closeBoxes() override;

private:
    int take(const Shown &shown);
    int waitUntilClosed(const std::function<void()> &whileUp);

    static constexpr int Wait = -1; // a queued wait among the answers
    QList<int> m_answers;
    QList<std::function<void()>> m_whileUp; // one per queued wait, in order
    QList<QEventLoop *> m_waiting;          // the loops of the boxes up
    QList<Shown> m_shown;
    Seam<Presenter>::Scoped m_installed{this};
};

} // namespace DialogUtils
