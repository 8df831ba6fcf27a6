// A text split into lines, with or without trimming.
#pragma once

#include <QString>
#include <QStringList>

namespace StringStuff {

// The text split at every line end (CR LF, CR, LF), without the blank lines
// (nothing but white space) at its start and end. Every line kept is kept
// whole, its leading and trailing spaces and TABs included; inner empty lines
// stay; the empty text gives no line.
QStringList lines(const QString &text);

// The text split at every line end (CR LF, CR, LF) as it stands, nothing
// trimmed: the empty text is one empty line, a final line end leaves an empty
// last line.
QStringList splitAtLineEnds(const QString &text);

} // namespace StringStuff
