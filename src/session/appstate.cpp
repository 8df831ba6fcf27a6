/*
 * Gives the program state's flags, and asks the current session whether a poll runs.
 */
#include "session/appstate.h"

#include "session/currentsession.h"
#include "support/programstate.h"

namespace AppState {

State &state()
{
    return ProgramState::current().part<State>();
}

bool InQuestion()
{
    return Voting::CurrentSession(true)->runningPoll();
}

} // namespace AppState
