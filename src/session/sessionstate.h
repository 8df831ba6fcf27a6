// What the session library keeps for the whole run, as a part of the
// program's state (ProgramState): the current session, the session IDs this
// run handed out, the remote translation table and the folders already swept
// of stale temporaries. Facts of one session live in its Lecture, never here.
#pragma once

#include "session/foldedkey.h"
#include "support/dictionary.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class Lecture;

namespace Session {

struct State
{
    // The one session the program works on (Voting::CurrentSession).
    std::shared_ptr<Lecture> current;
    // IDs handed to sessions of this run, so two new sessions made in the
    // same minute never share one before either is saved.
    QSet<QString> claimedIDs;
    // The remote translation table, read from its file on first use.
    std::optional<Dictionary> remotes;
    // Student (case-folded) -> the first remote in the table that stands for
    // them; any change of the table drops it.
    struct StudentIndex
    {
        QList<std::pair<QString, QString>> entries; // student, remote
        FoldedKey::Index index;                     // over the students
    };
    std::optional<StudentIndex> remotesByStudent;
    // Session folders whose stale temporaries were removed in this run.
    QSet<QString> cleanedFolders;
};

// The session library's state in the program's state.
State &state();

} // namespace Session
