#include "session/currentsession.h"
#include "support/modulestate.h"

namespace Voting {
namespace {

std::shared_ptr<Lecture> &current()
{
    static std::shared_ptr<Lecture> s;
    static const ModuleState::Reset reset([] { s.reset(); });
    return s;
}

} // namespace

std::shared_ptr<Lecture> CurrentSession(bool create)
{
    auto &s = current();
    if (!s && create)
        s = std::make_shared<Lecture>(QString());
    return s;
}

void SetCurrentSession(std::shared_ptr<Lecture> session)
{
    current() = std::move(session);
}

} // namespace Voting
