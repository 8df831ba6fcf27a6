#include "support/dialogutils.h"

#include "support/logfileutils.h"
#include "support/programstate.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace DialogUtils {
namespace {

// Whether anyone is there to answer a window (setUnattended).
struct Attendance
{
    bool unattended = false;
};

// The boxes up and waiting for the instructor (waitingForInstructor).
struct InstructorWait
{
    int boxesUp = 0;
    // Counted up by setUnattended: the boxes up then wait for no one from
    // that moment, though their calls return only as their roads go on.
    quint64 round = 0;
    std::function<void(bool)> watcher;
};

void tellWatcher(const InstructorWait &wait, bool waiting)
{
    // A copy: the watcher may be replaced while it runs.
    if (const std::function<void(bool)> watcher = wait.watcher)
        watcher(waiting);
}

// One box, from the call that shows it until that call returns.
class BoxUp
{
public:
    BoxUp()
    {
        if (!ProgramState::exists())
            return;
        InstructorWait &wait = ProgramState::current().part<InstructorWait>();
        m_round = wait.round;
        m_counted = true;
        if (wait.boxesUp++ == 0)
            tellWatcher(wait, true);
    }
    ~BoxUp()
    {
        if (!m_counted || !ProgramState::exists())
            return;
        InstructorWait &wait = ProgramState::current().part<InstructorWait>();
        if (wait.round == m_round && --wait.boxesUp == 0)
            tellWatcher(wait, false);
    }
    BoxUp(const BoxUp &) = delete;
    BoxUp &operator=(const BoxUp &) = delete;

private:
    quint64 m_round = 0;
    bool m_counted = false;
};

// A message no one would answer: written where it is read after the run.
void tellUnattended(const QString &message)
{
    LogFileUtils::LogAction(QStringLiteral("Told without a window (no one to answer): ") + message);
    const QByteArray text = (QStringLiteral("Tallix: ") + message + u'\n').toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

int run(AlertRequest request)
{
    if (request.button1.isEmpty())
        request.button1 = QStringLiteral("OK");
    if (unattended()) {
        tellUnattended(request.message);
        return 0;
    }
    const BoxUp up;
    return Seam<Presenter>::get().runAlert(request);
}

// Where a scripted presenter reports a box nobody expected (the test
// programs fail the test there).
struct UnexpectedAlerts
{
    std::function<void(const QString &)> handler;
};

void reportUnexpected(const QString &what)
{
    if (!ProgramState::exists())
        return;
    if (const auto &handler = ProgramState::current().part<UnexpectedAlerts>().handler)
        handler(what);
}

} // namespace

int Presenter::runAlert(const AlertRequest &request)
{
    LogFileUtils::LogAction(QStringLiteral("Alert not shown (no window system): ") + request.message);
    return 0;
}

void Presenter::showMessage(const QString &message, const QString &, QObject *, const QString &)
{
    LogFileUtils::LogAction(QStringLiteral("Message not shown (no window system): ") + message);
}

void Presenter::errorBox(const QString &message, QObject *)
{
    LogFileUtils::LogAction(QStringLiteral("Error box not shown (no window system): ") + message);
}

void Presenter::plainMessage(const QString &message)
{
    LogFileUtils::LogAction(QStringLiteral("Message not shown (no window system): ") + message);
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
    if (unattended()) {
        tellUnattended(message.trimmed() + QStringLiteral("\n\n") + explanation.trimmed());
        return;
    }
    const BoxUp up;
    Seam<Presenter>::get().showMessage(message.trimmed(), title.trimmed(), parent, explanation.trimmed());
}

void FErrBox(const QString &message, QObject *parent)
{
    if (unattended()) {
        tellUnattended(message);
        return;
    }
    const BoxUp up;
    Seam<Presenter>::get().errorBox(message, parent);
}

void PlainMessage(const QString &message)
{
    if (unattended()) {
        tellUnattended(message);
        return;
    }
    const BoxUp up;
    Seam<Presenter>::get().plainMessage(message);
}

void setUnattended()
{
    ProgramState::current().part<Attendance>().unattended = true;
    // A box already up waits for no one either: a script's message on the
    // way out, the lost-base question, the question whether to quit. It
    // closes unanswered, which every caller takes as a box closed without a
    // press, and the road it held goes on.
    Seam<Presenter>::get().closeBoxes();
    // Closed, they wait for no one from now on, though their calls return
    // only once the road that closed them has gone on (a signal's, which
    // begins the program's end meanwhile).
    InstructorWait &wait = ProgramState::current().part<InstructorWait>();
    ++wait.round;
    if (std::exchange(wait.boxesUp, 0) > 0)
        tellWatcher(wait, false);
}

bool unattended()
{
    if (!ProgramState::exists())
        return false;
    const Attendance *a = ProgramState::current().existingPart<Attendance>();
    return a && a->unattended;
}

bool waitingForInstructor()
{
    if (!ProgramState::exists())
        return false;
    const InstructorWait *wait = ProgramState::current().existingPart<InstructorWait>();
    return wait && wait->boxesUp > 0;
}

void setInstructorWaitWatcher(std::function<void(bool waiting)> watcher)
{
    ProgramState::current().part<InstructorWait>().watcher = std::move(watcher);
}

ScriptedPresenter::ScriptedPresenter() = default;

ScriptedPresenter::~ScriptedPresenter()
{
    if (!m_answers.isEmpty())
        reportUnexpected(QStringLiteral("%1 queued answer(s) taken by no message box").arg(m_answers.size()));
}

void ScriptedPresenter::setUnexpectedAlertHandler(std::function<void(const QString &)> handler)
{
    ProgramState::current().part<UnexpectedAlerts>().handler = std::move(handler);
}

void ScriptedPresenter::queueWait(std::function<void()> whileUp)
{
    m_answers.append(Wait);
    m_whileUp.append(std::move(whileUp));
}

int ScriptedPresenter::take(const Shown &shown)
{
    m_shown.append(shown);
    if (m_answers.isEmpty()) {
        reportUnexpected(QStringLiteral("unexpected message box: ") + shown.alert.message);
        return 0;
    }
    const int answer = m_answers.takeFirst();
    return answer == Wait ? waitUntilClosed(m_whileUp.takeFirst()) : answer;
}

int ScriptedPresenter::waitUntilClosed(const std::function<void()> &whileUp)
{
    QEventLoop loop;
    m_waiting.append(&loop);
    if (whileUp)
        QTimer::singleShot(0, &loop, whileUp);
    loop.exec();
    m_waiting.removeOne(&loop);
    return 0;
}

void ScriptedPresenter::closeBoxes()
{
    // Innermost first, as the boxes' own loops end.
    for (qsizetype i = m_waiting.size() - 1; i >= 0; --i)
        m_waiting.at(i)->quit();
    m_waiting.clear();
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
    return take({Shown::Alert, request, {}});
}

void ScriptedPresenter::showMessage(const QString &message, const QString &title, QObject *parent,
                                    const QString &explanation)
{
    AlertRequest r;
    r.title = title;
    r.message = message;
    r.parent = parent;
    take({Shown::Message, r, explanation});
}

void ScriptedPresenter::errorBox(const QString &message, QObject *parent)
{
    AlertRequest r;
    r.message = message;
    r.parent = parent;
    take({Shown::ErrorBox, r, {}});
}

void ScriptedPresenter::plainMessage(const QString &message)
{
    AlertRequest r;
    r.message = message;
    take({Shown::Plain, r, {}});
}

} // namespace DialogUtils
