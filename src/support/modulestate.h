// Module state (current session, flags, caches, registered seams) is put
// back to its start through one list: each module that keeps state registers
// how to reset it, and a test program resets all of it before every test, so
// tests pass in any order and repeated in one process. The program itself
// never resets.
#pragma once

#include <functional>

namespace ModuleState {

// Registers a reset for the life of the run; keep it in a static.
class Reset
{
public:
    explicit Reset(std::function<void()> reset);
    Reset(const Reset &) = delete;
    Reset &operator=(const Reset &) = delete;
};

// Runs every registered reset, in the order they were registered.
void resetAll();

} // namespace ModuleState
