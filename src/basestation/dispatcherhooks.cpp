/*
 * Keeps one process-wide hooks pointer; hooks() falls back to a static do-nothing instance, and
 * the default quit goes through Qt's application quit.
 */
#include "basestation/dispatcherhooks.h"

#include <QCoreApplication>

void DispatcherHooks::quitApplication()
{
    QCoreApplication::quit();
}

namespace DispatcherHooksRegistry {
namespace {

DispatcherHooks *&current()
{
    static DispatcherHooks *h = nullptr;
    return h;
}

} // namespace

DispatcherHooks &hooks()
{
    static DispatcherHooks none;
    DispatcherHooks *h = current();
    return h ? *h : none;
}

void setHooks(DispatcherHooks *h)
{
    current() = h;
}

} // namespace DispatcherHooksRegistry
