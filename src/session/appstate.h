// Application-wide flags (assigning remotes, roll call, results chart shown)
// and the test whether a question runs now.
#pragma once

namespace AppState {

// The Retrieve Remote ID window waits for votes; never set back.
extern bool AssigningRemote;
// Roll call runs.
extern bool Registering;
// The results chart is to be shown.
extern bool ShowingGraph;

// The current poll of the current session runs (makes an empty current
// session when there is none).
bool InQuestion();

} // namespace AppState
