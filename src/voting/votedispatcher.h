// Where every vote goes: the instructor's remote works the command bar, the
// chart and the slides; other remotes are recorded during a question, go to
// roll call while it runs and are shown in the Retrieve Remote ID window while
// it waits for a press. Also the test whether the frequency-code reminder is
// due.
#pragma once

#include <QString>

namespace Voting {

// The vote dispatcher's state, part of the program's state (ProgramState).
struct DispatchState
{
    // The frequency-code reminder is due before the next question.
    bool ShouldWarn = true;
    // Votes dispatched in this run.
    qint32 VoteCount = 0;
    // The setting "InstructorRemote" as last read, and its number: the
    // setting is read on every vote, its conversion only when it changed.
    QString instructorRemoteText;
    qint32 instructorRemoteNumber = 0;
};
DispatchState &state();

extern const QString AppExecutableFileName;

void ProcessVote(qint32 remote, qint32 answer, bool fromScript);
void ProcessInstructorVote(qint32 answer);
bool WarnBaseCode();

// Virtual key codes of the arrow keys the instructor's C and D post.
constexpr int RightArrowKey = 124;
constexpr int LeftArrowKey = 123;

} // namespace Voting
