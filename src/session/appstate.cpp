#include "session/appstate.h"

#include "session/currentsession.h"
#include "support/modulestate.h"

namespace AppState {

bool AssigningRemote = false;
bool Registering = false;
bool ShowingGraph = false;

namespace {
const ModuleState::Reset reset([] {
    AssigningRemote = false;
    Registering = false;
    ShowingGraph = false;
});
} // namespace

bool InQuestion()
{
    return Voting::CurrentSession(true)->runningPoll();
}

} // namespace AppState
