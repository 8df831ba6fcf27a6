#include "support/eventscripts.h"

#include "support/afterstep.h"

namespace EventScripts {

bool TriggeredEvent(const QString &name, const QStringList &arguments, qint32 minimumTicks)
{
    return Seam<ScriptEventRunner>::get().runEvent(name, arguments, minimumTicks);
}

void TriggerAfterStep(const QString &name, const QStringList &arguments, qint32 minimumTicks)
{
    if (!Seam<ScriptEventRunner>::get().mayHaveScript(name))
        return;
    AfterStep::post([name, arguments, minimumTicks] { TriggeredEvent(name, arguments, minimumTicks); });
}

} // namespace EventScripts
