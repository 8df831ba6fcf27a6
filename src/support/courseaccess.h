// Whether this copy of the program may write into its course folder. Two
// copies on one folder would save over each other's sessions, backups,
// remote table and the scripts' files and tables: the copy that holds the
// folder's lock writes there, any other copy writes nothing there. The lock
// (session's CourseLock) says here who holds the folder; the session start,
// the resume, a question's start and the settings ask before they begin,
// and every write into the folder (whole-file writes, files opened for
// writing, folders made) is refused while another copy holds it, or while
// the lock cannot be taken for what stands in its lock file's place.
//
// A course folder that is gone (moved away, renamed or deleted while the
// program runs, or its disk removed) is never made again: a write inside it
// would make an empty folder of that name, which hides the moved folder's
// return and holds none of its files. Every write into it is refused too,
// saying the folder is gone; the session keeps its votes elsewhere.
#pragma once

#include <QString>

#include <functional>

namespace CourseAccess {

// Why this copy does not hold the course folder's lock: `message` tells the
// instructor which copy holds it, or what stands in the lock file's place,
// and what to do; `reason` says the same in a few words for a refused write
// ("another copy of Tallix holds the course folder ...").
struct Refusal
{
    QString message;
    QString reason;
};

// From the lock of `folder`, which this copy could not take: `retake` tries
// to take the folder again (the other copy may have quit since, the thing in
// the lock file's place may be gone) and gives the refusal anew, with an
// empty message once this copy holds the folder.
void setHeldElsewhere(const QString &folder, const Refusal &refusal, std::function<Refusal()> retake);
// The lock is gone: nothing is refused any more.
void clear();

// Another copy held the course folder when last asked. Cheap, and safe from
// any thread.
bool refused();
// Whether a write at `path` (a file, or a folder to make) must be refused:
// `path` lies inside the course folder and this copy does not hold its lock
// (heldElsewhere), or the folder is gone. `why`, when given, says which in a
// few words. Safe from any thread.
bool refusesWrite(const QString &path, QString *why = nullptr);
// Only the first of these: this copy does not hold the course folder's lock
// (another copy holds it, or it cannot be taken) and `path`
// lies inside it.
bool heldElsewhere(const QString &path, QString *why = nullptr);
// Only the second: `path` lies inside the course folder (AppInfo's root
// folder, as named or where it lay when it was set) and no folder stands
// there any more.
bool insideGoneFolder(const QString &path, QString *why = nullptr);

// On the window thread: empty when this copy may write into the course
// folder, once it has tried to take the folder again; else what the
// instructor is told.
QString refusal();
// Tells the instructor `message` with two buttons, `goOn` and "Quit"; Quit
// ends the program.
void tell(const QString &message, const QString &goOn);
// Before an action that writes into the course folder (a session's start,
// a question's start): true when this copy may write there; else the
// instructor is told why nothing happens, with the choice to quit.
bool mayWrite();

} // namespace CourseAccess
