#include "support/eventscripts.h"

#include "support/afterstep.h"
#include "support/courseaccess.h"

namespace EventScripts {

bool TriggeredEvent(const QString &name, const QStringList &arguments, qint32 minimumTicks)
{
    // The scripts belong to the course: their files, tables and commands act
    // on its folder, so only the copy that holds the folder runs them.
    if (CourseAccess::refused())
        return false;
    return Seam<ScriptEventRunner>::get().runEvent(name, arguments, minimumTicks);
}

void TriggerAfterStep(const QString &name, const QStringList &arguments, qint32 minimumTicks)
{
    if (CourseAccess::refused() || !Seam<ScriptEventRunner>::get().mayHaveScript(name))
        return;
    AfterStep::post([name, arguments, minimumTicks] { TriggeredEvent(name, arguments, minimumTicks); });
}

} // namespace EventScripts
