// The course-wide table of remotes that stand for other students (loaned or
// replacement remotes): remote ID -> student ID, read from its file in the
// session folder on first use and stored back when the program closes.
#pragma once

#include "support/dictionary.h"

#include <QString>

namespace RemoteTranslation {

// The table; the first call of the run fills it from the file.
Dictionary &remotes();
// The table's file, "RemoteTranslation.csv" in the session folder.
QString remotesFile();
// The student stored for the remote (any ID form), or "".
QString studentForRemote(const QString &remote);
// The first remote (normalised) whose student equals `student` ignoring
// case, or "".
QString remoteForStudent(const QString &student);
void updateRemote(const QString &remote, const QString &student);
// Removes the remote's entry; does not fill the table when it is not made.
void freeRemote(const QString &remote);
// Writes the table back to its file (one "remote,student" line each, CR LF),
// replacing the file whole. Does nothing when the table was never made.
// False when the file could not be written.
bool saveRemotes();

// Drops the table so the next use reads the file again (for tests).
void resetForTests();

} // namespace RemoteTranslation
