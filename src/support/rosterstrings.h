// Case-insensitive prefix and suffix tests on texts, used by the session file
// reader; they belong with the roster's text helpers.
#pragma once

#include <QString>

namespace StudentRoster {

// True when the first prefix.size() characters of `text` equal `prefix`,
// letters compared without regard to case. The empty prefix always matches.
bool startsWith(const QString &text, const QString &prefix);
// The same for the last characters.
bool endsWith(const QString &text, const QString &suffix);

} // namespace StudentRoster
