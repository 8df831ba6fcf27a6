// Shell commands of the scripts. ExecuteCommand runs one command line in a
// new "sh" and waits for it, the event loop running meanwhile, for at most
// CommandTimeLimit; QueueCommand writes command lines to a long-lived "sh"
// per queue name and never waits. The "Environment" table's entries reach
// the commands as environment variables: as the process's environment for
// ExecuteCommand, and as `env KEY='value'` with the value single-quoted on a
// queue's line. A key that is not a shell name is left out and logged, so no
// entry can change what a command line says.
#pragma once

#include "support/dictionary.h"

#include <QString>
#include <QStringList>

namespace ScriptShells {

constexpr int CommandTimeLimit = 60000;   // ms; then the command is stopped
constexpr int QueueGraceAtExit = 2000;    // ms the queues get to finish at the end
// Queues (each a shell of its own) alive at once; a call that would start
// one more fails. Far more than any script runs side by side, far fewer
// than the processes and open files a loop of new names would take.
constexpr int MaxQueues = 32;

// A name the shell accepts for a variable: a letter or "_", then letters,
// digits and "_".
bool isShellName(const QString &key);
// `text` in single quotes, for the shell to take literally.
QString singleQuoted(const QString &text);

// The command line a queue's shell gets: for each usable entry of `env`,
// "env KEY='value' " in front (the table's last entry first), then the
// command, then each argument single-quoted.
QString envCmd(const QString &command, const QStringList &args, const Dictionary *env);

// Runs `command` with `sh -c` and the entries of `env` in its environment;
// `output` gets what it wrote (standard output and error together). The
// exit status, or -1 when it could not start, crashed or was stopped at the
// time limit.
qint32 executeCommand(const QString &command, const Dictionary &env, QString &output);
void setCommandTimeLimit(int milliseconds); // tests; a reset restores the default

// The line a queue's shell reads for a command line: the line handed whole,
// single-quoted, to `command eval`, so that whatever it holds (an unclosed
// quote, a here-document) ends with it and cannot turn the next line's text
// into code; `command` keeps a line's syntax error from ending the shell.
QString queueLine(const QString &commandLine);

// Writes the command line to the queue's shell (the name trimmed, matched
// without regard to case), starting the shell on first use. False (and
// logged) when that would start more than MaxQueues shells.
bool queueCommand(const QString &command, const QString &queue, const Dictionary &env);

// Closes every queue's input so its shell ends after the commands it still
// has; shells still running after `milliseconds` are stopped. The queues
// start afresh afterwards.
void finishQueues(int milliseconds);

} // namespace ScriptShells
