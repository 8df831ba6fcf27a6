// The entry point through which the program raises named script events
// ("instructorVote", "PollStart" ...). The script engine registers itself
// here; until it does, no script runs and every event reports False.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace EventScripts {

// Runs the user script for `name` when there is one. `arguments` are
// name/value pairs; with `minimumTicks` > 0 a script that started or ended
// fewer ticks ago is not run. True when a script ran.
bool TriggeredEvent(const QString &name, const QStringList &arguments, qint32 minimumTicks);

using Runner = std::function<bool(const QString &name, const QStringList &arguments, qint32 minimumTicks)>;
// The script engine's handler; an empty function unregisters it.
void setRunner(Runner runner);

} // namespace EventScripts
