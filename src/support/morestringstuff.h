// Answer codes and their letters, and a few small text tests used across the
// program.
#pragma once

#include <QString>

namespace MoreStringStuff {

// 1..5 for "A".."E", 6 for "L", 7 for "X", 0 for anything else.
qint32 VoteNumber(const QString &letter);
// "A".."E" for 1..5, "L" for 6, "?" for every other code.
QString VoteLabel(qint32 code);
// True when every character is a hexadecimal digit (the empty text too).
bool isHex(const QString &text);
// The last field of `text` cut at every `separator`.
QString lastField(const QString &text, const QString &separator);

} // namespace MoreStringStuff
