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

// The lines of a text as splitAtLineEnds gives them, but as views into the
// text, one at a time and numbered from 1 as in the file: walking a text
// holds nothing per line, however many lines it has.
class LineWalk
{
public:
    explicit LineWalk(QStringView text)
        : m_text(text)
    {
    }
    // The next line, without its line end; false after the last.
    bool next(QStringView &line);
    qsizetype number() const { return m_number; }

private:
    QStringView m_text;
    qsizetype m_at = 0;
    qsizetype m_number = 0;
};

} // namespace StringStuff
