#include "support/morestringstuff.h"

#include <QStringList>

namespace MoreStringStuff {

qint32 VoteNumber(const QString &letter)
{
    static const char *const letters[] = {"A", "B", "C", "D", "E", "L"};
    for (int i = 0; i < 6; ++i) {
        if (letter.compare(QLatin1String(letters[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    if (letter.toUpper().trimmed() == QLatin1String("X"))
        return 7;
    return 0;
}

QString VoteLabel(qint32 code)
{
    static const char *const letters[] = {"A", "B", "C", "D", "E", "L"};
    if (code >= 1 && code <= 6)
        return QLatin1String(letters[code - 1]);
    return QStringLiteral("?");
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
