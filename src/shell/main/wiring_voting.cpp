/*
 * Makes the voting link policy the receiver of the base station's link events.
 */
#include "shell/main/wiring.h"

#include "basestation/linkevents.h"
#include "voting/linkpolicy.h"
#include "support/programstate.h"

namespace Wiring {

void installVoting()
{
    auto &policy = ProgramState::current().part<Voting::LinkPolicy>();
    bind<BaseStation::LinkEvents>(&policy);
    policy.onBaseBack([] { resumeVotesWithoutQuestion(); });
    // This step empties the base-back callback, so after it a returning base resumes nothing.
    remember([&policy] { policy.onBaseBack({}); });
}

} // namespace Wiring
