#include "scripting/eventscripts.h"

namespace EventScripts {
namespace {

Runner &runner()
{
    static Runner r;
    return r;
}

} // namespace

bool TriggeredEvent(const QString &name, const QStringList &arguments, qint32 minimumTicks)
{
    const Runner &r = runner();
    return r ? r(name, arguments, minimumTicks) : false;
}

void setRunner(Runner r)
{
    runner() = std::move(r);
}

} // namespace EventScripts
