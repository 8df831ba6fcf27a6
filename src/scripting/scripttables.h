// The scripts' key/value tables, shared by the scripts of every event. A
// table is read from its file in the sandbox (the table's name + ".csv") on
// first use and then kept in memory; only saveTable writes it back. The
// empty name is the table "Environment", whose values may refer to each
// other as "$" + key and are resolved when it is read.
#pragma once

#include "support/dictionary.h"

#include <QString>

namespace ScriptTables {

const QString EnvironmentName = QStringLiteral("Environment");

// The table's name as the cache knows it: trimmed, "" becoming Environment.
QString tableName(const QString &name);
// The table's file in the sandbox (empty when the name is refused).
QString tableFile(const QString &name);

// A table file larger than this is not read: the table starts empty, the
// action log says why, and the table is not saved over the file, which
// holds what the table could not show. The bound is that of a web reply a
// script may keep in a table (HttpRequest::MaxBodyBytes).
constexpr qint64 MaxFileBytes = qint64(16) << 20;

Dictionary &table(const QString &name);
// Writes the table as it is in memory to its file; not over anything that
// stood there and was not read (a file larger than MaxFileBytes, a pipe).
void saveTable(const QString &name);
// Drops the table's changes in memory: it is read from its file again.
void revertTableData(const QString &name);

// Resolves "$" + key references between the values (the table's values
// become texts), to the values the rule gives that goes through the keys in
// the file's order, pass after pass, putting each key's value into every
// value that holds "$" + key (without regard to case; a reference has no end
// marker, so of the names that fit, the first in the file takes it). Each
// value is worked out once, after the values it refers to, so the work
// follows the resolved table, not the file's order. Only a table in which a
// "$" could meet new text put in after it (see scripttables.cpp) goes
// through the rule's passes themselves.
//
// A reference to a value that refers to itself, directly or through others,
// is left as it is. So is a reference that would make a value longer than
// MaxValueLength, or the table's values longer than MaxTableLength in all:
// even in three bytes a character, that much fits in the 2 MB a command's
// arguments and environment get. The rule's passes take at most
// ResolveWorkFloor steps (enough to write and read a table of
// MaxTableLength twice over) and ResolveWorkPerCharacter more for each
// character of the table's keys and values, a step being a character
// looked at or written; the references still left then stay as they are.
// So resolving always ends, soon, whatever the file holds. The action log
// names the keys whose values kept references for each of these reasons.
constexpr qsizetype MaxValueLength = 65536;
constexpr qsizetype MaxTableLength = 524288;
constexpr qint64 ResolveWorkFloor = 4 * MaxTableLength;
constexpr qint64 ResolveWorkPerCharacter = 16;
void substituteVariables(Dictionary &table);

} // namespace ScriptTables
