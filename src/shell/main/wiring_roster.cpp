#include "shell/main/wiring.h"

#include "voting/rollcallvotes.h"
#include "roster/gui/frmregister.h"
#include "support/programstate.h"

namespace Wiring {
namespace {

// Presses reach roll call only once it runs: not while the frequency-code
// warning still holds its start back.
class RollCallForDispatcher final : public RollCallVotes
{
public:
    void processVote(qint32 answer, const QString &remoteID) override
    {
        frmRegister *window = frmRegister::existing();
        if (window && window->isRunning())
            window->processVote(answer, remoteID);
    }
};

} // namespace

void installRoster()
{
    auto &rollCallVotes = ProgramState::current().part<RollCallForDispatcher>();
    bind<RollCallVotes>(&rollCallVotes);
}

} // namespace Wiring
