#include "session/currentsession.h"

namespace Voting {
namespace {

std::shared_ptr<Lecture> &current()
{
    static std::shared_ptr<Lecture> s;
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
