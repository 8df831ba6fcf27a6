// Shell commands of the scripts (echo, printf and exit only): the output and
// exit status, the environment table's entries as variables that no value
// can turn into more command, the queues, and the command line of a queue.
#include "scriptingfixture.h"

#include "scripting/shellcommands.h"
#include "waitfor.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

// The process runs (a zombie left for its new parent to reap counts as
// ended).
bool running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line.at(state) != 'Z';
}

// A command line that starts `sleep 600` in the background, writes its
// process ID to `pidFile` and waits for it.
QString leavesAChild(const QString &pidFile)
{
    return QStringLiteral("sleep 600 & echo $! > '%1.new' && mv '%1.new' '%1'; wait").arg(pidFile);
}

pid_t pidIn(const QString &pidFile)
{
    QFile f(pidFile);
    bool ok = false;
    const qint64 pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong(&ok) : 0;
    return ok ? pid_t(pid) : 0;
}

} // namespace

class ShellCommandsTest : public ScriptingTest
{
protected:
    Dictionary env(const QList<QPair<QString, QString>> &entries)
    {
        Dictionary t;
        for (const auto &e : entries)
            t.setValue(e.first, e.second);
        return t;
    }
};

TEST_F(ShellCommandsTest, ExecuteCommandGivesOutputAndStatus)
{
    const struct
    {
        const char *command;
        qint32 status;
        const char *output;
    } cases[] = {
        {"echo hello", 0, "hello\n"},
        {"printf '%s|' a b", 0, "a|b|"},
        {"printf out; printf err >&2; exit 7", 7, "outerr"},
        {"exit 0", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        QString output = QStringLiteral("stale");
        EXPECT_EQ(ScriptShells::executeCommand(QString::fromLatin1(c.command), Dictionary(), output), c.status);
        EXPECT_EQ(output, QString::fromLatin1(c.output));
    }
}

TEST_F(ShellCommandsTest, EnvironmentEntriesAreVariablesAndNothingMore)
{
    const Dictionary table = env({{"GREETING", "hi there"},
                                  {"TRICK", "x; echo injected; $(echo also) `echo too` 'q'"},
                                  {"not a name", "ignored"},
                                  {"BAD=KEY", "ignored"}});
    QString output;
    EXPECT_EQ(ScriptShells::executeCommand(QStringLiteral("printf '%s\\n' \"$GREETING\" \"$TRICK\""), table, output), 0);
    EXPECT_EQ(output, QStringLiteral("hi there\nx; echo injected; $(echo also) `echo too` 'q'\n"));
    EXPECT_EQ(actions().filter(QStringLiteral("left out of a command: not a shell name")).size(), 2);

    // The same through a script and the Environment table.
    writeSandbox(QStringLiteral("Environment.csv"), "\"WHO\",\"world\"\r\n");
    EXPECT_EQ(eval(QStringLiteral("(function () { var out = {}; ExecuteCommand('echo hello $WHO', out); return out.value; })()")),
              QStringLiteral(R"("hello world\n")"));
}

TEST_F(ShellCommandsTest, TheQueuesCommandLine)
{
    EXPECT_EQ(ScriptShells::envCmd(QStringLiteral("ls"), {}, nullptr), QStringLiteral("ls"));
    const Dictionary table = env({{"K1", "a"}, {"K2", "b"}});
    EXPECT_EQ(ScriptShells::envCmd(QStringLiteral("ls"), {}, &table), QStringLiteral("env K2='b' env K1='a' ls"));
    const Dictionary tricky = env({{"V", "it's $HOME"}, {"no way", "x"}});
    EXPECT_EQ(ScriptShells::envCmd(QStringLiteral("echo"), {QStringLiteral("a b"), QStringLiteral("$x")}, &tricky),
              QStringLiteral("env V='it'\\''s $HOME' echo 'a b' '$x'"));
    // That line, run, hands the value as it is to the program it runs.
    QString output;
    EXPECT_EQ(ScriptShells::executeCommand(
                  ScriptShells::envCmd(QStringLiteral("sh -c 'printf \"%s\\n\" \"$V\"'"), {}, &tricky), {}, output),
              0);
    EXPECT_EQ(output, QStringLiteral("it's $HOME\n"));
}

TEST_F(ShellCommandsTest, QueuedCommandsRunInOrderPerQueue)
{
    writeSandbox(QStringLiteral("Environment.csv"), "\"WHO\",\"it's me\"\r\n");
    run(QStringLiteral("var f = \" >> '%1'\";"
                       "QueueCommand('printf \"one \"' + f, 'main');"
                       "QueueCommand('printf \"two \"' + f, '  MAIN ');"
                       "QueueCommand('printf \"other \"' + f + '.other', 'second');"
                       "QueueCommand(\"sh -c 'printf %s \\\"$WHO\\\"'\" + f, 'main');")
            .arg(sandbox(QStringLiteral("queued.txt"))));
    // At the end the queues finish what they were given.
    ScriptShells::finishQueues(5000);
    EXPECT_EQ(sandboxBytes(QStringLiteral("queued.txt")), QByteArray("one two it's me"));
    EXPECT_EQ(sandboxBytes(QStringLiteral("queued.txt.other")), QByteArray("other "));
}

TEST_F(ShellCommandsTest, ACommandThatDoesNotEndIsStopped)
{
    ScriptShells::setCommandTimeLimit(1000);
    QString output;
    EXPECT_EQ(ScriptShells::executeCommand(QStringLiteral("echo started; while printf ''; do printf ''; done"), {}, output),
              -1);
    EXPECT_EQ(output, QStringLiteral("started\n"));
    EXPECT_TRUE(actions().last().startsWith(QStringLiteral("Script command stopped after 1000 ms")));
}

// A command stopped at the time limit is stopped with what it started,
// however far that went from the command's process group: nothing of it
// runs on.
TEST_F(ShellCommandsTest, AStoppedCommandTakesWhatItStartedWithIt)
{
    ScriptShells::setCommandTimeLimit(3000);
    const struct
    {
        const char *what;
        QString command; // writes the process ID of what is left to %1
    } cases[] = {
        {"a command left in the background", leavesAChild(QStringLiteral("%1"))},
        // `setsid` makes a session and a process group of its own.
        {"one that leaves the group",
         QStringLiteral("setsid sleep 600 & echo $! > '%1.new' && mv '%1.new' '%1'; wait")},
        {"one that leaves the group and whose parent has ended",
         QStringLiteral("(setsid sleep 600 & echo $! > '%1.new' && mv '%1.new' '%1'); sleep 600")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString pidFile = path(QStringLiteral("%1.pid").arg(QLatin1String(c.what).size()));
        QString output;
        EXPECT_EQ(ScriptShells::executeCommand(c.command.arg(pidFile), {}, output), -1);
        const pid_t child = pidIn(pidFile);
        ASSERT_GT(child, 0) << "the command did not get as far as its child";
        EXPECT_TRUE(waitFor([child] { return !running(child); })) << "the command's child outlived its stop";
        if (running(child))
            ::kill(child, SIGKILL);
    }
}

// A queued line that leaves a quote open ends with its line: the next
// line's environment value, quoted for the shell, is never run as code.
TEST_F(ShellCommandsTest, EachQueuedLineIsAWholeCommand)
{
    const QString out = sandbox(QStringLiteral("queue.txt"));
    writeSandbox(QStringLiteral("Environment.csv"),
                 QStringLiteral("\"V\",\"$(printf injected >> '%1')\"\r\n").arg(out).toUtf8());
    run(QStringLiteral("QueueCommand('printf \"%s\" \"open', 'q');"
                       "QueueCommand(\"printf ok >> '%1'\", 'q');"
                       "QueueCommand(\"sh -c 'printf \\\" %s\\\" \\\"$V\\\"' >> '%1'\", 'q');")
            .arg(out));
    ScriptShells::finishQueues(5000);
    EXPECT_EQ(QString::fromUtf8(sandboxBytes(QStringLiteral("queue.txt"))),
              QStringLiteral("ok $(printf injected >> '%1')").arg(out));
    EXPECT_EQ(ScriptShells::queueLine(QStringLiteral("echo 'a")), QStringLiteral("command eval 'echo '\\''a'\n"));
}

TEST_F(ShellCommandsTest, TheNumberOfQueuesIsCapped)
{
    EXPECT_EQ(run(QStringLiteral("globalThis.result = 0;"
                                 "for (var i = 0; i < 100; ++i) { QueueCommand('true', 'q' + i); globalThis.result = i + 1; }")),
              QString::number(ScriptShells::MaxQueues));
    EXPECT_TRUE(actions().filter(QStringLiteral("QueueCommand: at most 32 queues run at once; \"q32\" was not started")).size() == 1)
        << actions().join(u'\n').toStdString();
    // A queue that runs takes more commands.
    EXPECT_EQ(run(QStringLiteral("QueueCommand('true', ' Q5 '); globalThis.result = 'taken'")), QStringLiteral("\"taken\""));
    ScriptShells::finishQueues(5000);
    // Once the queues have ended, new ones start again.
    EXPECT_EQ(run(QStringLiteral("QueueCommand('true', 'fresh'); globalThis.result = 'started'")), QStringLiteral("\"started\""));
}

// The program finishes its queues with a grace before it ends; a queue's
// shell still running when the program state ends (a test's, or one that
// outlived the grace) is stopped with it, never left behind.
using ScriptQueuesTest = TempDirTest;

TEST_F(ScriptQueuesTest, AShellStillRunningWhenTheRunEndsIsStoppedWithWhatItStarted)
{
    const struct
    {
        const char *what;
        QString command;
    } cases[] = {
        // The queue's shell says who it is, then becomes a command that
        // does not end.
        {"the shell itself", QStringLiteral("echo $$ > '%1.new' && mv '%1.new' '%1' && exec sleep 600")},
        {"a command it left in the background", leavesAChild(QStringLiteral("%1"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString pidFile = path(QStringLiteral("%1.pid").arg(QLatin1String(c.what).size()));
        ASSERT_TRUE(ScriptShells::queueCommand(c.command.arg(pidFile), QStringLiteral("q"), Dictionary()));
        // The event loop hands the command to the shell.
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(pidFile); }));
        const pid_t pid = pidIn(pidFile);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(running(pid));

        TestEnv::renewState();
        // Stopped: no such process any more (the shell is reaped at once;
        // a child, by its new parent).
        EXPECT_TRUE(waitFor([pid] { return !running(pid); }));
        if (running(pid))
            ::kill(pid, SIGKILL);
    }
}
