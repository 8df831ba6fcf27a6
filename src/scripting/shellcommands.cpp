#include "scripting/shellcommands.h"

#include "scripting/scriptwait.h"
#include "support/logfileutils.h"
#include "support/programstate.h"
#include "support/variantconv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <csignal>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace ScriptShells {
namespace {

using Shells = std::map<QString, std::unique_ptr<QProcess>>; // by folded name

// Each shell leads a process group of its own, so that what its commands
// start (a pipeline, a command in the background) is stopped with it: a
// stop of the shell alone would leave them running after the program. It
// also takes in what its commands leave behind (a process whose parent has
// ended comes to the shell, not to the system), so that a command that
// leaves the group (`setsid`, a shell with job control) is still found
// below the shell when it is stopped.
void inGroupOfItsOwn(QProcess &shell)
{
    shell.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    });
}

// The processes below `root`, each by the parent the system names for it.
std::vector<pid_t> below(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR *proc = ::opendir("/proc")) {
        while (const dirent *entry = ::readdir(proc)) {
            bool number = false;
            const pid_t pid = pid_t(QByteArray(entry->d_name).toLong(&number));
            if (!number || pid <= 0)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue; // ended meanwhile
            // "pid (name) state parent ...": the name may hold anything.
            const QByteArray line = stat.read(512);
            const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
            if (after.size() > 1)
                children.emplace(pid_t(after.at(1).toLong()), pid);
        }
        ::closedir(proc);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            found.push_back(it->second);
            parents.push_back(it->second);
        }
    }
    return found;
}

// Kills the shell's whole group and everything below the shell, then reaps
// the shell (SIGKILL ends it at once); bounded all the same, as this is the
// window thread. What is below is held still first, so that nothing forks
// away while it is gathered.
void stopGroup(QProcess &shell)
{
    if (const pid_t pid = pid_t(shell.processId()); pid > 0) {
        ::kill(-pid, SIGSTOP);
        std::set<pid_t> held;
        for (int round = 0; round < 16; ++round) {
            bool more = false;
            for (const pid_t p : below(pid)) {
                if (held.insert(p).second) {
                    ::kill(p, SIGSTOP);
                    more = true;
                }
            }
            if (!more)
                break;
        }
        ::kill(-pid, SIGKILL);
        for (const pid_t p : held)
            ::kill(p, SIGKILL);
    }
    shell.kill();
    shell.waitForFinished(1000);
}

// Ends the queues' shells: each is told there is no more to do and given
// until the deadline to finish the commands it has, then stopped. This waits
// on the window thread, but only as the run ends (EventScripts::shutdown,
// after the windows are gone, QueueGraceAtExit at most) or as the program
// state ends (no grace); after a kill the wait only reaps the shell, which
// SIGKILL ends at once.
void finish(Shells &list, int milliseconds)
{
    for (auto &entry : list)
        entry.second->closeWriteChannel();
    const QDeadlineTimer deadline(milliseconds);
    for (auto &entry : list) {
        QProcess &shell = *entry.second;
        if (shell.state() != QProcess::NotRunning && !shell.waitForFinished(int(deadline.remainingTime()))) {
            LogFileUtils::LogAction(QStringLiteral("Queued script commands stopped at the end (queue \"%1\")")
                                        .arg(entry.first));
            stopGroup(shell);
        }
    }
    list.clear();
}

// The run's command limit and queue shells. The program finishes the queues
// with a grace at its end (EventScripts::shutdown); whatever is left when
// the program state ends (a test's queues) is stopped then, while the
// application object still exists.
struct ShellState
{
    ShellState() = default;
    ShellState(const ShellState &) = delete;
    ShellState &operator=(const ShellState &) = delete;
    ~ShellState() { finish(shells, 0); }

    int timeLimit = CommandTimeLimit;
    Shells shells;
};

ShellState &state()
{
    return ProgramState::current().part<ShellState>();
}

void refuseKey(const QString &key)
{
    LogFileUtils::LogAction(QStringLiteral("Environment entry \"%1\" left out of a command: not a shell name").arg(key));
}

QProcess *queueShell(const QString &queue)
{
    const QString name = queue.trimmed().toCaseFolded();
    Shells &shells = state().shells;
    if (shells.size() >= size_t(MaxQueues) && shells.find(name) == shells.end()) {
        LogFileUtils::LogAction(QStringLiteral("QueueCommand refused for queue \"%1\": %2 queues already run")
                                    .arg(queue.trimmed())
                                    .arg(MaxQueues));
        return nullptr;
    }
    std::unique_ptr<QProcess> &slot = shells[name];
    if (!slot) {
        slot = std::make_unique<QProcess>();
        // Nobody reads a queue's output; it must not fill a pipe and stall
        // the shell.
        slot->setStandardOutputFile(QProcess::nullDevice());
        slot->setStandardErrorFile(QProcess::nullDevice());
        inGroupOfItsOwn(*slot);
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
    state().timeLimit = milliseconds;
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
    inGroupOfItsOwn(shell);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForStarted(5000)) {
        LogFileUtils::LogAction(QStringLiteral("Script command could not start: ") + shell.errorString());
        return -1;
    }
    const int limit = state().timeLimit;
    const bool ended = shell.state() == QProcess::NotRunning
                       || ScriptWait::until(&shell, &QProcess::finished, limit);
    qint32 status = -1;
    if (!ended) {
        // At the limit, or as the program quits (which ends every wait).
        LogFileUtils::LogAction(QStringLiteral("Script command stopped after %1 ms: %2").arg(limit).arg(command));
        stopGroup(shell);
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
    finish(state().shells, milliseconds);
}

} // namespace ScriptShells
