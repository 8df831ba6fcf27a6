// The ring of the program's 101 most recent notable actions, which error
// reports include. The logging categories write nothing: the program keeps no
// log file. Every function may be called from any thread (the base-station
// link logs from its own). The ring is part of the program's state: a line
// logged while there is none (before the start-up makes it, after it ends)
// is not kept, as no error report of the run can include it.
#pragma once

#include <QString>

namespace LogFileUtils {

// Records the text as the next action. Control characters (line ends, tabs,
// C0 and C1 codes, the Unicode line and paragraph separators) are stored
// escaped ("\n", "\x07", "\u2028"): entries hold outside text, and an
// error report lists them one per line, so no entry may start a line of its
// own.
void LogAction(const QString &text);
// The text as LogAction stores it.
QString escapedText(const QString &text);
QString RecentActions(const QString &separator);
void LogError(const QString &text);
void LogComms(const QString &text);
void LogToFile(const QString &category, const QString &text, bool flag);

// Number of actions recorded so far in this run.
qint32 actionCount();

// Empties the ring and restarts the numbering. The program never calls it;
// tests use it to start from a known ring within a test (each test starts
// with an empty one).
void resetForTesting();

} // namespace LogFileUtils
