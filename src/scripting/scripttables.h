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

Dictionary &table(const QString &name);
// Writes the table as it is in memory to its file.
void saveTable(const QString &name);
// Drops the table's changes in memory: it is read from its file again.
void revertTableData(const QString &name);

// Resolves "$" + key references between the values (the table's values
// become texts). A value that refers to itself, directly or through others,
// keeps that reference as it is, and no value grows past MaxValueLength, so
// the resolving always ends.
constexpr qsizetype MaxValueLength = 65536;
void substituteVariables(Dictionary &table);

} // namespace ScriptTables
