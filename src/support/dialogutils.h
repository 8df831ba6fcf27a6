// Messages to the instructor. Core code calls these functions; the window
// side registers the presenter that shows the real alert windows. Tests
// register a ScriptedPresenter that answers from a queue and records what was
// shown, so no modal dialog ever blocks a test.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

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

class Presenter
{
public:
    virtual ~Presenter() = default;
    // Shows the alert and returns the number (1..3) of the button pressed,
    // or 0 when the window closed without a press.
    virtual int runAlert(const AlertRequest &request) = 0;
    // The platform's standard message dialog with one "OK" button.
    virtual void showMessage(const QString &message, const QString &title, QObject *parent,
                             const QString &explanation) = 0;
    // The unhandled-error box with its report buttons.
    virtual void errorBox(const QString &message, QObject *parent) = 0;
    // The framework's plain message box (a text and "OK").
    virtual void plainMessage(const QString &message) = 0;
};

// The presenter in use; nullptr until the window side or a test sets one.
// Without a presenter every alert is logged and answers 0.
Presenter *presenter();
void setPresenter(Presenter *p);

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

// A presenter for tests: answers alerts from a queue (1 when the queue is
// empty) and records every message shown, in order.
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
    ~ScriptedPresenter() override; // uninstalls itself

    void queueAnswer(int button) { m_answers.append(button); }
    const QList<Shown> &shown() const { return m_shown; }
    QStringList messages() const;
    void clear() { m_shown.clear(); }

    int runAlert(const AlertRequest &request) override;
    void showMessage(const QString &message, const QString &title, QObject *parent,
                     const QString &explanation) override;
    void errorBox(const QString &message, QObject *parent) override;
    void plainMessage(const QString &message) override;

private:
    Presenter *m_previous = nullptr;
    QList<int> m_answers;
    QList<Shown> m_shown;
};

} // namespace DialogUtils
