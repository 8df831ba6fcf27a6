#include "support/morestringstuff.h"

#include <QStringList>

namespace MoreStringStuff {

qint32 VoteNumber(const QString &letter)
{
    // A to E and L are the whole text; X may have blanks round it.
    if (letter.size() == 1 && letter.at(0).unicode() < 0x80) {
        const qint32 code = voteNumberOfLetter(char(letter.at(0).unicode()));
        if (code != 7)
            return code;
    }
    if (letter.toUpper().trimmed() == QLatin1String("X"))
        return 7;
    return 0;
}

QString VoteLabel(qint32 code)
{
    return QString(QLatin1Char(voteLetterOfCode(code)));
}

bool isHex(const QString &text)
{
    for (const QChar c : text) {
        if (!QStringLiteral("0123456789ABCDEF").contains(c, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QString lastField(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return text;
    // Fields are cut from the left, so overlapping separators ("aaa" cut at
    // "aa") split as the field count sees them.
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseInsensitive).constLast();
}

} // namespace MoreStringStuff
