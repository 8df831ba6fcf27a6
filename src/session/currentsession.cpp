/*
 * Keeps the one current session in the program state's Session part.
 */
#include "session/currentsession.h"

#include "session/sessionstate.h"
#include "support/programstate.h"

namespace Session {

State &state()
{
    return ProgramState::current().part<State>();
}

} // namespace Session

namespace Voting {

std::shared_ptr<Lecture> CurrentSession(bool create)
{
    auto &s = Session::state().current;
    // Created once and kept, so later calls with or without `create` get this same session.
    if (!s && create)
        s = std::make_shared<Lecture>(QString());
    return s;
}

void SetCurrentSession(std::shared_ptr<Lecture> session)
{
    Session::state().current = std::move(session);
}

} // namespace Voting
