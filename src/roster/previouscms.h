// The course management system the roster check last warned about, kept in
// "SystemSettings.txt" in the course folder as one line "PrevCMS = <name>".
#pragma once

#include <QString>

namespace modGeneralFunctions {

// The program writes one short line: a file larger than this is not read.
inline constexpr qint64 kMaxSystemSettingsBytes = qint64(64) << 10;

// The stored system, trimmed; the empty text when the file is missing, empty,
// larger than kMaxSystemSettingsBytes (the action log says so, naming the
// file) or its first line holds no "=".
QString GetPreviousCMS();
// Replaces the file with the one line for `name` (written whole, never half).
// Only a file that GetPreviousCMS reads whole is replaced: a link, a pipe or
// anything else but a file, and a file larger than kMaxSystemSettingsBytes,
// are kept as they are (the action log says so, naming the file). False
// when nothing was written.
bool SavePreviousCMS(const QString &name);

// The file itself; empty while no course folder is known.
QString systemSettingsFile();

} // namespace modGeneralFunctions
