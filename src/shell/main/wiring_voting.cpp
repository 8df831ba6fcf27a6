#include "shell/main/wiring.h"

#include "basestation/linkevents.h"
#include "voting/linkpolicy.h"

namespace Wiring {

void installVoting()
{
    static Voting::LinkPolicy policy;
    bind<BaseStation::LinkEvents>(&policy);
}

} // namespace Wiring
