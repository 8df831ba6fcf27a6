// Session files kept in the user's own data folder: a save the course folder
// refused (read-only, full, gone) writes the session there instead
// (SessionFolder::fallbackPath), with a note naming the course folder it
// belongs to. Tallix brings such a copy back into the course folder by
// itself: the session's next save that reaches the course folder holds it
// all, and the next Start or Resume copies back a kept copy that holds all
// the course's file holds and more. A kept copy that lacks some of what the
// course's file holds is never copied over it, nor is either file ever
// replaced by a copy holding less: both stay, and the instructor is told.
#pragma once

#include <QHash>
#include <QString>

#include <memory>

class Lecture;

namespace KeptCopies {

// Keeps `bytes`, the session file `name` ("L2603141005.csv") that the course
// folder refused, in the user's data folder, and notes the course folder it
// belongs to. `own` is the copy this session kept before (or was read from):
// it is replaced; any other kept copy of the same name is never replaced,
// and the bytes take the next free name ("L2603141005-2.csv"). The result is
// where the bytes went, empty (with `error` telling why) when nowhere.
QString keep(const QString &name, const QByteArray &bytes, const QString &own, QString *error = nullptr);

// Removes the kept copy `path` and its note: the course's file now holds all
// it held.
void drop(const QString &path);

// What Start and Resume found among the kept copies of this course's
// sessions.
struct Settled
{
    // What the instructor is told; empty when there is nothing to tell.
    QString message;
    // Sessions whose kept copy holds all the course's file holds and more,
    // but could not go back (the course folder cannot be written): session
    // ID -> that copy. Resume goes on from it.
    QHash<QString, QString> waiting;
};

// Brings back every kept copy of this course's sessions that holds all its
// course's file holds and more (the course's file and its backup then hold
// the copy's bytes, and the copy goes), and tells of every kept copy that
// holds something the course's file lacks but could not come back. The
// current session in memory is left to its own saves. Nothing is done while
// another copy of the program holds the course folder.
Settled settle();

// The session Resume goes on with: the most recent one, of the course folder
// or of `settled.waiting`, read from the kept copy when it is waiting there;
// nullptr when there is none.
std::shared_ptr<Lecture> mostRecentLecture(const Settled &settled);

} // namespace KeptCopies
