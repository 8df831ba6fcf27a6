#include "support/plistutils.h"

#include "support/dictionary.h"
#include "support/dateutils.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace PlistUtils {
namespace {

bool nameIs(const QString &name, QLatin1StringView wanted)
{
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

bool startsAt(const QString &text, qsizetype pos, QStringView what)
{
    return QStringView(text).mid(pos).startsWith(what, Qt::CaseInsensitive);
}

// The closing tag that matches an element whose content starts at `start`:
// its "<", or the end of the text when it is missing. Tags that only begin
// with the element's name count too; that is how the files were written.
qsizetype matchingClose(const QString &text, const QString &name, qsizetype start)
{
    const QString closing = QStringLiteral("</") + name;
    const QString opening = QLatin1Char('<') + name;
    qsizetype depth = 1;
    qsizetype q = text.indexOf(QLatin1Char('<'), start);
    while (q >= 0) {
        if (startsAt(text, q, closing)) {
            if (--depth == 0)
                return q;
        } else if (startsAt(text, q, opening)) {
            const qsizetype gt = text.indexOf(QLatin1Char('>'), q + 1);
            const bool emptyElement = gt > 0 && text.at(gt - 1) == QLatin1Char('/');
            if (!emptyElement)
                ++depth;
        }
        q = text.indexOf(QLatin1Char('<'), q + 1);
    }
    return text.size();
}

double readNumber(const QString &content)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(content.trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QVariant decode(const QString &name, const QString &content, int depth);

QVariant decodeDict(const QString &content, int depth)
{
    Dictionary table;
    QString pendingKey;
    bool keyPending = false;
    qsizetype pos = 0;
    TagInfo tag;
    while (nextTagInfo(content, pos, tag)) {
        const QString inner = content.mid(tag.start, tag.length);
        if (keyPending) {
            table.setValue(pendingKey, decode(tag.name, inner, depth + 1));
            keyPending = false;
        } else if (nameIs(tag.name, QLatin1StringView("key"))) {
            pendingKey = plistUnescapedString(inner);
            keyPending = true;
        }
    }
    return QVariant::fromValue(table);
}

QVariant decodeArray(const QString &content, int depth)
{
    QVariantList items;
    qsizetype pos = 0;
    TagInfo tag;
    while (nextTagInfo(content, pos, tag))
        items.append(decode(tag.name, content.mid(tag.start, tag.length), depth + 1));
    return items;
}

QVariant decode(const QString &name, const QString &content, int depth)
{
    if (nameIs(name, QLatin1StringView("string")))
        return plistUnescapedString(content);
    if (name.startsWith(QLatin1StringView("true"), Qt::CaseInsensitive))
        return true;
    if (name.startsWith(QLatin1StringView("false"), Qt::CaseInsensitive))
        return false;
    if (nameIs(name, QLatin1StringView("integer")) || nameIs(name, QLatin1StringView("real")))
        return readNumber(content);
    if (nameIs(name, QLatin1StringView("date"))) {
        const QDateTime d = dateForPListString(content);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    const bool dict = nameIs(name, QLatin1StringView("dict"));
    const bool array = nameIs(name, QLatin1StringView("array"));
    if ((dict || array) && depth >= MaxNesting)
        return {};
    if (dict)
        return decodeDict(content, depth);
    if (array)
        return decodeArray(content, depth);
    return {};
}

} // namespace

bool nextTagInfo(const QString &text, qsizetype &pos, TagInfo &tag)
{
    tag = TagInfo();
    if (pos < 0)
        return false;
    const qsizetype lt = text.indexOf(QLatin1Char('<'), pos);
    if (lt < 0) {
        pos = -1;
        return false;
    }
    const qsizetype gt = text.indexOf(QLatin1Char('>'), lt + 1);
    if (gt < 0 || gt == text.size() - 1) {
        // A tag cut off by the end of the text: it has no content and
        // nothing can follow it.
        tag.name = gt < 0 ? text.mid(lt + 1) : text.mid(lt + 1, gt - lt - 1);
        pos = -1;
        return true;
    }
    tag.name = text.mid(lt + 1, gt - lt - 1);
    if (tag.name.endsWith(QLatin1Char('/'))) {
        pos = gt;
        return true;
    }
    tag.start = gt + 1;
    const qsizetype close = matchingClose(text, tag.name, tag.start);
    tag.length = close - tag.start;
    const qsizetype after = text.indexOf(QLatin1Char('>'), close);
    pos = after < 0 ? -1 : after + 1;
    return true;
}

QVariant decodeTagValue(const QString &name, const QString &content)
{
    return decode(name, content, 0);
}

QVariant itemForPListString(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1StringView("<plist"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return {};
    const qsizetype gt = text.indexOf(QLatin1Char('>'), open);
    if (gt < 0)
        return {};
    const qsizetype end = text.indexOf(QLatin1StringView("</plist"), gt + 1, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    const QString body = text.mid(gt + 1, end - gt - 1);
    qsizetype pos = 0;
    TagInfo tag;
    if (!nextTagInfo(body, pos, tag))
        return {};
    return decodeTagValue(tag.name, body.mid(tag.start, tag.length));
}

bool readItemFromFile(const QString &path, QVariant &value)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    value = itemForPListString(QString::fromUtf8(bytes));
    return value.isValid();
}

QDateTime dateForPListString(const QString &text)
{
    return DateUtils::DateForString(text.mid(0, 10) + QLatin1Char(' ') + text.mid(11, 8));
}

QString plistUnescapedString(const QString &text)
{
    static const struct
    {
        QLatin1StringView entity;
        QChar character;
    } entities[] = {
        {QLatin1StringView("&lt;"), QLatin1Char('<')},   {QLatin1StringView("&gt;"), QLatin1Char('>')},
        {QLatin1StringView("&amp;"), QLatin1Char('&')},  {QLatin1StringView("&quot;"), QLatin1Char('"')},
        {QLatin1StringView("&apos;"), QLatin1Char('\'')},
    };
    // One pass, so a character produced by a replacement is never read as
    // the start of another entity.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('&')) {
            for (const auto &e : entities) {
                if (QStringView(text).mid(i).startsWith(e.entity, Qt::CaseInsensitive)) {
                    out.append(e.character);
                    i += e.entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out.append(text.at(i++));
    }
    return out;
}

} // namespace PlistUtils
