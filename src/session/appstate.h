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
    // A class session was started from the welcome window: a later Start or
    // Resume goes on with the session open, telling no one of a new start.
    bool SessionStarted = false;
};
State &state();

// The current poll of the current session runs (makes an empty current
// session when there is none).
bool InQuestion();

} // namespace AppState
