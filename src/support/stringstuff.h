// A text split into lines, with or without trimming.
#pragma once

#include <QString>
#include <QStringList>

namespace StringStuff {

// The text trimmed of surrounding white space and split at every line end
// (CR LF, CR, LF). Inner empty lines stay; the empty text gives no line.
QStringList lines(const QString &text);

// The text split at every line end (CR LF, CR, LF) as it stands, nothing
// trimmed: the empty text is one empty line, a final line end leaves an empty
// last line.
QStringList splitAtLineEnds(const QString &text);

} // namespace StringStuff
