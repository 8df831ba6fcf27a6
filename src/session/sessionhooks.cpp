/*
 * Keeps the registered hooks pointer in one function-local static; hooks() returns a shared
 * do-nothing instance while it is null.
 */
#include "session/sessionhooks.h"

namespace SessionHooksRegistry {
namespace {

SessionHooks *&current()
{
    static SessionHooks *h = nullptr;
    return h;
}

} // namespace

SessionHooks &hooks()
{
    static SessionHooks none;
    SessionHooks *h = current();
    return h ? *h : none;
}

void setHooks(SessionHooks *h)
{
    current() = h;
}

} // namespace SessionHooksRegistry
