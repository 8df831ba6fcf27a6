// Application-wide flags (assigning remotes, roll call, results chart shown)
// and the test whether a question runs now.
#pragma once

namespace AppState {

// The flags, part of the program's state (ProgramState).
struct State
{
    // The Retrieve Remote ID window waits for votes; never set back.
    bool AssigningRemote = false;
    // Roll call runs.
    bool Registering = false;
    // The results chart is to be shown.
    bool ShowingGraph = false;
};
State &state();

// The current poll of the current session runs (makes an empty current
// session when there is none).
bool InQuestion();

} // namespace AppState
