// The course's student roster. For now only its text tests: prefixes and
// suffixes compared without regard to letter case.
#pragma once

#include <QString>

class StudentRoster
{
public:
    // True when the first prefix.size() characters of `text` equal `prefix`,
    // letters compared without regard to case. The empty prefix always matches.
    static bool startsWith(const QString &text, const QString &prefix);
    // The same for the last characters.
    static bool endsWith(const QString &text, const QString &suffix);
};
