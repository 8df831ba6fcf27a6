#include "support/eventscripts.h"

namespace EventScripts {

bool TriggeredEvent(const QString &name, const QStringList &arguments, qint32 minimumTicks)
{
    return Seam<ScriptEventRunner>::get().runEvent(name, arguments, minimumTicks);
}

} // namespace EventScripts
