// Answer codes and their letters, and a few small text tests used across the
// program.
#pragma once

#include <QString>

namespace MoreStringStuff {

// The one table of answer codes and their letters: 1..5 for A..E, 6 for L
// and 7 for X (a stored answer that has no label of its own).

// The code of one ASCII letter in either case; 0 for any other byte.
constexpr qint32 voteNumberOfLetter(char c)
{
    switch (c | 0x20) {
    case 'a': return 1;
    case 'b': return 2;
    case 'c': return 3;
    case 'd': return 4;
    case 'e': return 5;
    case 'l': return 6;
    case 'x': return 7;
    default: return 0;
    }
}

// The letter of a code 1..6; '?' for every other code.
constexpr char voteLetterOfCode(qint32 code)
{
    return code >= 1 && code <= 6 ? "ABCDEL"[code - 1] : '?';
}

// 1..5 for "A".."E", 6 for "L", 7 for "X", 0 for anything else.
qint32 VoteNumber(const QString &letter);
// "A".."E" for 1..5, "L" for 6, "?" for every other code.
QString VoteLabel(qint32 code);
// True when every character is a hexadecimal digit (the empty text too).
bool isHex(const QString &text);
// The last field of `text` cut at every `separator`.
QString lastField(const QString &text, const QString &separator);

} // namespace MoreStringStuff
