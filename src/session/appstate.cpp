#include "session/appstate.h"

#include "session/currentsession.h"

namespace AppState {

bool AssigningRemote = false;
bool Registering = false;
bool ShowingGraph = false;

bool InQuestion()
{
    return Voting::CurrentSession(true)->runningPoll();
}

} // namespace AppState
