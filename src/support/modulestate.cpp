#include "support/modulestate.h"

#include <vector>

namespace ModuleState {
namespace {

std::vector<std::function<void()>> &resets()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

Reset::Reset(std::function<void()> reset)
{
    resets().push_back(std::move(reset));
}

void resetAll()
{
    // A reset may register another (a seam first set by a reset): index, not
    // iterators.
    for (size_t i = 0; i < resets().size(); ++i)
        resets()[i]();
}

} // namespace ModuleState
