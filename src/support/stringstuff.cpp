#include "support/stringstuff.h"

namespace StringStuff {

QStringList lines(const QString &text)
{
    // Only blank lines go at either end: the first and last lines keep
    // their own spaces and TABs, which may be a row's empty cells.
    QStringList all = splitAtLineEnds(text);
    const auto blank = [](const QString &line) { return line.trimmed().isEmpty(); };
    qsizetype end = all.size();
    while (end > 0 && blank(all.at(end - 1)))
        --end;
    qsizetype begin = 0;
    while (begin < end && blank(all.at(begin)))
        ++begin;
    if (begin == 0 && end == all.size())
        return all;
    return all.mid(begin, end - begin);
}

QStringList splitAtLineEnds(const QString &text)
{
    QString uniform = text;
    uniform.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    uniform.replace(u'\r', u'\n');
    return uniform.split(u'\n');
}

bool LineWalk::next(QStringView &line)
{
    if (m_at > m_text.size())
        return false;
    qsizetype end = m_at;
    while (end < m_text.size() && m_text[end] != u'\n' && m_text[end] != u'\r')
        ++end;
    line = m_text.sliced(m_at, end - m_at);
    ++m_number;
    const bool crLf = end + 1 < m_text.size() && m_text[end] == u'\r' && m_text[end + 1] == u'\n';
    m_at = end + (crLf ? 2 : 1);
    return true;
}

} // namespace StringStuff
