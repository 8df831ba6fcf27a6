#include "support/morestringstuff.h"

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
    const qsizetype at = text.lastIndexOf(separator, -1, Qt::CaseInsensitive);
    return at < 0 ? text : text.mid(at + separator.size());
}

} // namespace MoreStringStuff
