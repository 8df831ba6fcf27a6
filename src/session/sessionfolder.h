// Where the course's session files live: the "SessionData" folder in the
// application's folder. Session data files, their ".raw" backups, poll
// pictures and the remote translation table are kept there.
#pragma once

#include <QString>
#include <QStringList>

namespace SessionFolder {

// The folder's path (it may not exist yet).
QString path();
// The path of `name` inside the folder.
QString filePath(const QString &name);
// True when the folder holds an entry named `name` of any kind: a file, a
// folder, or a symbolic link, also one that points at nothing.
bool hasEntry(const QString &name);

// Why a session file cannot be written into the folder, in plain words for
// the instructor ("the folder is read-only", "the disk holding it is full",
// "it is a file, not a folder"); empty when it can. Makes the folder
// when it is missing (never the course folder itself), and tries a file of
// its own there. A disk is full when it has no room left at all.
QString writeProblem();
// The same for any other folder (the places files are kept when the course
// folder cannot take them), made when it is missing.
QString folderProblem(const QString &folder);
// The room left on the disk that holds the folder, in bytes, as this program
// may use it; -1 when it cannot be told.
qint64 freeSpace();
// When that disk has room left, but less than a large session's file and its
// backup take, the plain words for it ("the disk holding it has only 2.1 MB
// left"); empty otherwise. Sessions are still saved there while they fit.
QString lowSpace();
// For tests: while alive, the disk holding the folder reads as having
// `bytes` free.
class FreeSpaceForTests
{
public:
    explicit FreeSpaceForTests(qint64 bytes);
    ~FreeSpaceForTests();
    FreeSpaceForTests(const FreeSpaceForTests &) = delete;
    FreeSpaceForTests &operator=(const FreeSpaceForTests &) = delete;
};
// The plain words for a file that could not be made, by its errno.
QString problemText(int error);

// Where a session's data file goes when the course's folder cannot take it:
// the user's own data folder (XDG data home), "Tallix/SessionData/" and the
// course folder's name.
QString fallbackPath();
// The last place for it when the user's data folder cannot take it either:
// "Tallix-<user number>/SessionData/" and the course folder's name in the
// system's temporary folder, a folder made readable by this user alone.
// Empty, with `why` telling why, when that folder is not this user's alone
// (another user may have made it first) or cannot be made.
QString lastResortPath(QString *why = nullptr);
// The folders that hold kept files, one subfolder for each course folder's
// name: the user's data folder's and the temporary folder's, each while it
// is this user's alone (keptPlaceProblem).
QStringList keptRoots();

// Kept files are this user's alone, whatever the umask: their folders are
// made readable by this user alone (0700) and their files too (0600). A
// place that others could have put files in is never used, and nothing in
// it is taken back: one with a folder on its way that belongs to another
// user or that others may write in (in the temporary folder: may open at
// all), or a link another user made (PrivatePlace).
//
// Why the place `folder` of kept files (a subfolder of keptRoots(), or a
// folder above it there) is not this user's alone, in plain words naming
// the folder at fault; empty when it is, also while it is not made yet.
QString keptPlaceProblem(const QString &folder);
// Makes the place `folder` of kept files, each missing folder on its path
// readable by this user alone, outermost first. False, with `why`, when it
// is not this user's alone (keptPlaceProblem; nothing is made in it) or
// cannot be made.
bool makeKeptPlace(const QString &folder, QString *why);
// The places of kept files that exist and are not this user's alone, each
// as keptPlaceProblem tells it: nothing is taken from them.
QStringList refusedKeptPlaces();

// Claims the session file `name` for a session of this run: creates it
// empty, only when no entry of that name exists (never through a link), so
// that two programs on one folder never take the same session ID. The result
// is 0 when claimed, else the errno (EEXIST: taken).
int claim(const QString &name);
// Removes the claimed file at `filePath` (its full path, taken when it was
// claimed) when it is still empty: its session saved nothing.
void releaseClaim(const QString &filePath);

// Removes the temporaries that a save interrupted by a crash or a kill left
// beside the session's own files ("L2603141005.csv.Ab3xYz" and the like).
// Only regular files of that exact pattern go, never what a link leads to;
// nothing else is touched. While this copy holds the course folder's lock,
// the temporaries of a session's file and its backup that stood there when
// it took the lock are an ended run's, whose saves the lock ruled out since:
// each goes at the first call after, once the session's file stands whole
// beside it. Any other goes, once per folder and run, when it is older than
// ten minutes (a younger one may be another running program's save).
void removeStaleTemporaries();
// This copy has taken the lock of the course folder `courseFolder`, or
// given it up: the temporaries an ended run left are looked at now.
void lockTaken(const QString &courseFolder);
void lockGiven(const QString &courseFolder);

} // namespace SessionFolder
