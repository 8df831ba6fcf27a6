// The course-wide table of remotes that stand for other students (loaned or
// replacement remotes): remote ID -> student ID, read from its file in the
// session folder on first use and stored back when roll call closes and when
// the program closes. A table the course folder refuses is kept outside it
// as the sessions are (KeptCopies), taken up from there by the next reading,
// and put back once the folder takes writes again.
#pragma once

#include "support/dictionary.h"

#include <QByteArray>
#include <QString>

namespace RemoteTranslation {

// Bounds far above any course's table (a line of a few dozen bytes for each
// remote bound) and below what would cost the program seconds or hundreds
// of megabytes: a file larger than kMaxFileBytes is not read, and a line
// longer than kMaxLineLength characters is left out. Either way the action
// log says so, naming the file, and the file is not replaced: the table's
// changes are kept outside the course folder, and the instructor is told.
inline constexpr qint64 kMaxFileBytes = qint64(16) << 20;
inline constexpr qsizetype kMaxLineLength = 10000;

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
// replacing the file whole. Does nothing when the table was never made, or
// when nothing changed since it was last written and nothing kept waits to
// go back. False when the file could not be written: the table's changes
// are then kept outside the course folder, and the instructor is told where.
bool saveRemotes();
// Writes the table into the course folder when a kept copy of it waits to
// go back (a save has just reached the folder), as saveRemotes does.
void putBackKept();
// At Start and Resume: reads the table (taking up its kept copies, also
// those claimed since it was read) and puts a kept copy back into the
// course folder when it can; what the instructor is told of it, empty for
// nothing. A kept copy made from an older table than the course's adds
// only the bindings whose remote and student the course's table leaves
// free; what it tells names each binding left out, and why, once: a save
// that drops such a copy before Start or Resume tells it.
QString settleKept();
// The fingerprint of the course's table file the table was read from or
// last written to (KeptCopies::fingerprint), reading the table first.
QByteArray courseBase();
// The number of bindings the kept table `keptTable` holds; -1 when it
// cannot be read.
qsizetype bindingsIn(const QString &keptTable);

// Drops the table so the next use reads the file again (for tests).
void resetForTests();

} // namespace RemoteTranslation
