#include "support/stringstuff.h"

namespace StringStuff {

QStringList lines(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    return splitAtLineEnds(trimmed);
}

QStringList splitAtLineEnds(const QString &text)
{
    QString uniform = text;
    uniform.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    uniform.replace(u'\r', u'\n');
    return uniform.split(u'\n');
}

} // namespace StringStuff
