// The scripts' own folder, "Sandbox" in the course folder: the files a
// script names, its tables and "debug.log". A script names a file by a bare
// name; whatever it writes in front of the last ":", "/" or "\" is dropped.
// No name reaches outside the folder: a name that comes down to nothing, "."
// or "..", or holds a NUL, is refused, and so is a symbolic link that
// leads out of the folder. A "Sandbox" that is itself a link (or no folder)
// is refused as a whole. Only regular files are read or written, never a
// pipe or device that could hang the program, and a file with another name
// (a hard link) elsewhere is never written in place. Refusals go to the
// action log.
#pragma once

#include <QByteArray>
#include <QString>

namespace Sandbox {

// The folder, made when missing; empty without a course folder.
QString folder();

// The file a script's name stands for, whether or not it exists; empty when
// the name is refused. `use` names the call in the log line.
QString file(const QString &name, const QString &use);

// The file's bytes from `offset` to its end. A missing or unreadable file
// reads as empty (a file of 0 bytes). Nothing is read from a refused name,
// from an offset outside the file (below 0 or past its end), or when more
// than MaxReadBytes lie between the offset and the end: a script reads a
// large file in parts.
constexpr qint64 MaxReadBytes = qint64(16) << 20;
enum class ReadResult { Read, Refused, OutsideFile, TooLarge };
ReadResult read(const QString &name, qint64 offset, QByteArray &bytes, qint64 &length);
// Appends to the file, made when missing.
void append(const QString &name, const QByteArray &bytes, const QString &use);
// Deletes the file; never a folder.
void remove(const QString &name);
// The file's length in bytes, 0 when it is missing or refused.
qint64 size(const QString &name);

// The local date and time now, "YYYY-MM-DD HH:MM:SS".
QString timestamp();
// One line of "debug.log" (time stamp, TAB, text, LF) for a level of 0 or
// more.
void debugLog(qint32 level, const QString &text);

} // namespace Sandbox
