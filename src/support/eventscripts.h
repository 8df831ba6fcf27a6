// The entry point through which the program raises named script events
// ("instructorVote", "PollStart" ...). The script engine sits above the base
// station and the session model and registers its runner here; until it
// does, no script runs and every event reports False.
#pragma once

#include "support/seam.h"

#include <QString>
#include <QStringList>

class ScriptEventRunner
{
public:
    virtual ~ScriptEventRunner() = default;
    // Runs the user script for `name` when there is one. True when a script
    // ran.
    virtual bool runEvent(const QString &name, const QStringList &arguments, qint32 minimumTicks)
    {
        Q_UNUSED(name);
        Q_UNUSED(arguments);
        Q_UNUSED(minimumTicks);
        return false;
    }
    // False only when `name` has no script to run now. Asked at every
    // heartbeat step for the periodic events, so it must cost next to
    // nothing: such a step then posts no work at all.
    virtual bool mayHaveScript(const QString &name)
    {
        Q_UNUSED(name);
        return true;
    }
};

namespace EventScripts {

// Runs the user script for `name` when there is one. `arguments` are
// name/value pairs; with `minimumTicks` > 0 a script that started or ended
// fewer ticks ago is not run. True when a script ran.
bool TriggeredEvent(const QString &name, const QStringList &arguments, qint32 minimumTicks);

// The same, right after the current step of the event loop (AfterStep), for
// the events whose result nobody waits for that the heartbeat and a
// question's start and stop raise: their scripts never hold the heartbeat.
void TriggerAfterStep(const QString &name, const QStringList &arguments, qint32 minimumTicks);

} // namespace EventScripts
