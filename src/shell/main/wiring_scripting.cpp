#include "shell/main/wiring.h"

#include "scripting/eventscripts.h"
#include "support/eventscripts.h"

namespace Wiring {

void installScripting()
{
    bind<ScriptEventRunner>(&EventScripts::runner());
    // At the end (or a test's), queued commands get a moment to finish and
    // the engine goes while the application object still exists.
    remember([] { EventScripts::shutdown(); });
}

} // namespace Wiring
