#include "shell/main/wiring.h"

#include "voting/rollcallvotes.h"
#include "roster/gui/frmregister.h"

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
    static RollCallForDispatcher rollCallVotes;
    bind<RollCallVotes>(&rollCallVotes);
}

} // namespace Wiring
