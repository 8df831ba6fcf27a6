// The one session the program works on. Every part that shows or changes
// session data reaches it here; the session it replaces is dropped unsaved.
#pragma once

#include "session/lecture.h"

#include <memory>

namespace Voting {

// The current session; with `create` a new session (empty ID) is made first
// when there is none. nullptr without one when `create` is false.
std::shared_ptr<Lecture> CurrentSession(bool create);
void SetCurrentSession(std::shared_ptr<Lecture> session);

} // namespace Voting
