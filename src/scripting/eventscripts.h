// The event scripts the instructor keeps in "Scripts.plist" in the course
// folder: the file's records (read, checked and kept until the file
// changes), each event's compiled script, and the trigger behind
// EventScripts::TriggeredEvent. The program registers runner() as the
// ScriptEventRunner seam.
#pragma once

#include "support/dictionary.h"
#include "support/eventscripts.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class EventScript;

namespace EventScripts {

// A scripts file larger than this is not read, so no event has a script:
// far above a file of real scripts (tens of KB), and below what would hold
// the program for seconds at every change of the file.
constexpr qint64 MaxScriptsFileBytes = qint64(1) << 20;

// The scripts file in the course folder (empty without a course folder).
QString scriptsFile();
// Its modification time in seconds, 0 when it is missing.
double scriptModDate();
// Reads the file again. Every record is checked on the way: a file that
// cannot be read, an item of the wrong kind or type and a missing key are
// written to the action log once per read, and such a record gets no script.
void revertChanges();

// An event's record (names match without regard to case); with `create`, a
// name without a record gets a placeholder that is never written anywhere.
// The file is read again first when it changed.
const Dictionary *eventDict(const QString &name, bool create);
QVariant eventProp(const QString &name, const QString &key, const QVariant &fallback);
// The source to compile, links followed; a chain of links that comes back
// to an event already on it gives the empty text.
QString eventSource(const QString &name, bool withPrefix);
QString debugPrefix();

// The event's script (compiled on first use) with its context's properties
// set for this trigger, or null when the event has no script.
EventScript *eventInstance(const QString &name, const QStringList &args);
EventScript *eventInstance(const QString &name, const Dictionary *props);

// Runs the event's script unless it has none, did not compile, is switched
// off or ran less than `minimumTicks` ago. True when it ran. A trigger that
// comes while the event's script runs (it waits for something) is skipped
// when it has a minimum interval (false); otherwise it runs after the
// running one, in order (true), up to MaxWaitingTriggers of them; more are
// dropped with a log line (true: the script took the trigger).
constexpr int MaxWaitingTriggers = 10;
bool runTriggeredEvent(const QString &name, const QStringList &args, qint32 minimumTicks);

// The implementation the program registers for the event seam.
ScriptEventRunner &runner();

// The program's end: queued shell commands get a moment to finish, then the
// engine and every script go.
void shutdown();

} // namespace EventScripts
