#include "scripting/shellcommands.h"

#include "scripting/scriptwait.h"
#include "support/logfileutils.h"
#include "support/modulestate.h"
#include "support/variantconv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

#include <map>
#include <memory>

namespace ScriptShells {
namespace {

int &timeLimit()
{
    static int limit = CommandTimeLimit;
    return limit;
}

std::map<QString, std::unique_ptr<QProcess>> &shells()
{
    static std::map<QString, std::unique_ptr<QProcess>> list; // by folded name
    return list;
}

const ModuleState::Reset reset([] {
    timeLimit() = CommandTimeLimit;
    finishQueues(0);
});

void refuseKey(const QString &key)
{
    LogFileUtils::LogAction(QStringLiteral("Environment entry \"%1\" left out of a command: not a shell name").arg(key));
}

QProcess *queueShell(const QString &queue)
{
    const QString name = queue.trimmed().toCaseFolded();
    if (shells().size() >= size_t(MaxQueues) && shells().find(name) == shells().end()) {
        LogFileUtils::LogAction(QStringLiteral("QueueCommand refused for queue \"%1\": %2 queues already run")
                                    .arg(queue.trimmed())
                                    .arg(MaxQueues));
        return nullptr;
    }
    std::unique_ptr<QProcess> &slot = shells()[name];
    if (!slot) {
        static bool routineAdded = false;
        if (!routineAdded) {
            routineAdded = true;
            qAddPostRoutine([] { finishQueues(0); });
        }
        slot = std::make_unique<QProcess>();
        // Nobody reads a queue's output; it must not fill a pipe and stall
        // the shell.
        slot->setStandardOutputFile(QProcess::nullDevice());
        slot->setStandardErrorFile(QProcess::nullDevice());
        slot->start(QStringLiteral("/bin/sh"), {});
    }
    return slot.get();
}

} // namespace

bool isShellName(const QString &key)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(key).hasMatch();
}

QString singleQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString envCmd(const QString &command, const QStringList &args, const Dictionary *env)
{
    QString line = command;
    for (const QString &arg : args)
        line += QLatin1Char(' ') + singleQuoted(arg);
    if (env) {
        for (const Dictionary::Entry &e : env->entries()) {
            if (!isShellName(e.key)) {
                refuseKey(e.key);
                continue;
            }
            line = QStringLiteral("env ") + e.key + QLatin1Char('=') + singleQuoted(VariantConv::toText(e.value))
                   + QLatin1Char(' ') + line;
        }
    }
    return line;
}

void setCommandTimeLimit(int milliseconds)
{
    timeLimit() = milliseconds;
}

qint32 executeCommand(const QString &command, const Dictionary &env, QString &output)
{
    output.clear();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const Dictionary::Entry &e : env.entries()) {
        if (isShellName(e.key))
            environment.insert(e.key, VariantConv::toText(e.value));
        else
            refuseKey(e.key);
    }
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForStarted(5000)) {
        LogFileUtils::LogAction(QStringLiteral("Script command could not start: ") + shell.errorString());
        return -1;
    }
    const bool ended = shell.state() == QProcess::NotRunning
                       || ScriptWait::until(&shell, &QProcess::finished, timeLimit());
    qint32 status = -1;
    if (!ended) {
        LogFileUtils::LogAction(QStringLiteral("Script command stopped after %1 ms: %2").arg(timeLimit()).arg(command));
        shell.kill();
        shell.waitForFinished(1000);
    } else if (shell.exitStatus() == QProcess::NormalExit) {
        status = shell.exitCode();
    }
    output = QString::fromUtf8(shell.readAll());
    return status;
}

QString queueLine(const QString &commandLine)
{
    return QStringLiteral("command eval ") + singleQuoted(commandLine) + QLatin1Char('\n');
}

bool queueCommand(const QString &command, const QString &queue, const Dictionary &env)
{
    QProcess *shell = queueShell(queue);
    if (!shell)
        return false;
    shell->write(queueLine(envCmd(command, {}, &env)).toUtf8());
    return true;
}

void finishQueues(int milliseconds)
{
    auto &list = shells();
    for (auto &entry : list)
        entry.second->closeWriteChannel();
    const QDeadlineTimer deadline(milliseconds);
    for (auto &entry : list) {
        QProcess &shell = *entry.second;
        if (shell.state() != QProcess::NotRunning && !shell.waitForFinished(int(deadline.remainingTime()))) {
            LogFileUtils::LogAction(QStringLiteral("Queued script commands stopped at the end (queue \"%1\")")
                                        .arg(entry.first));
            shell.kill();
            shell.waitForFinished(1000);
        }
    }
    list.clear();
}

} // namespace ScriptShells
