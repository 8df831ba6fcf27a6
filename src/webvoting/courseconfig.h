// The course's own browser-voting switch: the "EnableWebVoting" line of the
// key/value file "config.csv" in the course's "SessionData" folder. It records
// whether the course takes browser votes; whether a session uses them is the
// setting's and the configuration file's matter.
#pragma once

#include <QString>

namespace modGeneralFunctions {

// A course file larger than this (a few short lines in any real course) is
// neither read nor rewritten: the switch reads as off and the action log
// says so, naming the file.
inline constexpr qint64 kMaxConfigFileBytes = qint64(1) << 20;

// True when a switch line of the file reads "TRUE" (key and value without
// their double quotes, trimmed, any case). A missing, unreadable or empty
// path, and a switch line without a value, read as off.
bool CheckConfigFile(const QString &path);

// Writes the switch into an existing, readable file: every switch line is
// replaced (or the line added at the end), every other line kept, each line
// ended by CR LF. The file is replaced whole, never left half written; a
// missing or unreadable file is not created. False when nothing was written.
bool SetWebVoting(const QString &path, bool on);

// The switch line as the program writes it: "EnableWebVoting","True".
QString switchLine(bool on);

} // namespace modGeneralFunctions
