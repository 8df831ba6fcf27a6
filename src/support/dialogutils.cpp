#include "support/dialogutils.h"

#include "support/logfileutils.h"

namespace DialogUtils {
namespace {

Presenter *&current()
{
    static Presenter *p = nullptr;
    return p;
}

int run(AlertRequest request)
{
    if (request.button1.isEmpty())
        request.button1 = QStringLiteral("OK");
    if (Presenter *p = current())
        return p->runAlert(request);
    LogFileUtils::LogAction(QStringLiteral("Alert not shown (no window system): ") + request.message);
    return 0;
}

} // namespace

Presenter *presenter()
{
    return current();
}

void setPresenter(Presenter *p)
{
    current() = p;
}

int RunAlertPanel(const QString &title, const QString &message, const QString &button1, const QString &button2,
                  const QString &button3)
{
    return run({title, message, button1, button2, button3, nullptr, false});
}

int RunAlertSheet(const QString &title, const QString &message, const QString &button1, const QString &button2,
                  const QString &button3, QObject *parent)
{
    return run({title, message, button1, button2, button3, parent, parent != nullptr});
}

int RunAlertSheet(const QString &title, const QString &message, const QString &button1, const QString &button2,
                  QObject *parent)
{
    return RunAlertSheet(title, message, button1, button2, QString(), parent);
}

int RunAlertSheet(const QString &title, const QString &message, const QString &button1, QObject *parent)
{
    return RunAlertSheet(title, message, button1, QString(), QString(), parent);
}

void MsgBox(const QString &message, QObject *parent)
{
    if (parent)
        RunAlertSheet(QString(), message, QStringLiteral("OK"), parent);
    else
        RunAlertPanel(QString(), message, QStringLiteral("OK"));
}

void FMsgBox(const QString &message, QObject *parent)
{
    MsgBox(message, parent);
}

bool AnsweredOK(const QString &message, QObject *parent)
{
    const int answer = parent
        ? RunAlertSheet(QString(), message, QStringLiteral("OK"), QStringLiteral("Cancel"), parent)
        : RunAlertPanel(QString(), message, QStringLiteral("OK"), QStringLiteral("Cancel"));
    return answer == 1;
}

void ShowMessage(const QString &message, const QString &title, QObject *parent, const QString &explanation)
{
    if (Presenter *p = current())
        p->showMessage(message.trimmed(), title.trimmed(), parent, explanation.trimmed());
    else
        LogFileUtils::LogAction(QStringLiteral("Message not shown (no window system): ") + message.trimmed());
}

void FErrBox(const QString &message, QObject *parent)
{
    if (Presenter *p = current())
        p->errorBox(message, parent);
    else
        LogFileUtils::LogAction(QStringLiteral("Error box not shown (no window system): ") + message);
}

void PlainMessage(const QString &message)
{
    if (Presenter *p = current())
        p->plainMessage(message);
    else
        LogFileUtils::LogAction(QStringLiteral("Message not shown (no window system): ") + message);
}

ScriptedPresenter::ScriptedPresenter()
    : m_previous(current())
{
    current() = this;
}

ScriptedPresenter::~ScriptedPresenter()
{
    if (current() == this)
        current() = m_previous;
}

QStringList ScriptedPresenter::messages() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out.append(s.alert.message);
    return out;
}

int ScriptedPresenter::runAlert(const AlertRequest &request)
{
    m_shown.append({Shown::Alert, request, {}});
    return m_answers.isEmpty() ? 1 : m_answers.takeFirst();
}

void ScriptedPresenter::showMessage(const QString &message, const QString &title, QObject *parent,
                                    const QString &explanation)
{
    AlertRequest r;
    r.title = title;
    r.message = message;
    r.parent = parent;
    m_shown.append({Shown::Message, r, explanation});
}

void ScriptedPresenter::errorBox(const QString &message, QObject *parent)
{
    AlertRequest r;
    r.message = message;
    r.parent = parent;
    m_shown.append({Shown::ErrorBox, r, {}});
}

void ScriptedPresenter::plainMessage(const QString &message)
{
    AlertRequest r;
    r.message = message;
    m_shown.append({Shown::Plain, r, {}});
}

} // namespace DialogUtils
