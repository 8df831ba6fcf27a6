// What the session library keeps for the whole run, as a part of the
// program's state (ProgramState): the current session, the session IDs this
// run handed out, the remote translation table and the folders already swept
// of stale temporaries. Facts of one session live in its Lecture, never here.
#pragma once

#include "session/foldedkey.h"
#include "support/dictionary.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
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
    // The table's copies kept outside the course folder (KeptCopies) that
    // the table holds all of, the first its own; they go once the course's
    // file holds it.
    QStringList remotesKept;
    // The fingerprint of the course's table file the table was read from or
    // last written to (KeptCopies::fingerprint).
    QByteArray remotesBase;
    // The table changed since it was last written or kept.
    bool remotesChanged = false;
    // Why the course's table file was not read whole (too large, or lines
    // left out), empty when it was: such a file holds what the table does
    // not, so the table is kept outside the course folder, never over it.
    QString remotesUnread;
    // What taking up kept tables did with their bindings, until the
    // instructor is told (RemoteTranslation::settleKept, or the save that
    // drops those tables). A kept table met by a table changed since it was
    // made is merged: each of its bindings is put in, found there already,
    // or left out, as the table binds its remote or its student otherwise.
    struct KeptTakenUp
    {
        bool merged = false;
        qsizetype taken = 0; // the bindings of the kept tables taken up
        qsizetype put = 0;   // of them, those put into the table
        qsizetype held = 0;  // those the table held already
        qsizetype leftOutCount = 0;
        // "#00A1B2C3 to s1 (why)" for each left out, the first kNamed: far
        // above a class, and below what a box could show.
        QStringList leftOut;
        static constexpr qsizetype kNamed = 1000;
    };
    KeptTakenUp remotesTakenUp;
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
    // The course's SessionData folder while this copy holds the course
    // folder's lock, and the temporaries of an ended run's saves that stood
    // in it when the lock was taken, each by its name and its file's
    // identity (SessionFolder::removeStaleTemporaries).
    struct EndedTemporary
    {
        QString name;
        quint64 device = 0;
        quint64 inode = 0;
    };
    QString lockedFolder;
    QList<EndedTemporary> endedTemporaries;
    // Course folder files whose last save nothing took (KeptCopies).
    QSet<QString> onlyInMemory;
};

// The session library's state in the program's state.
State &state();

} // namespace Session
