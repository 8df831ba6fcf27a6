/*
 * Escapes values for XML payloads and converts the service's four entities. xmlEscape walks code
 * points, turning markup characters and TAB, LF and CR into references and dropping anything XML
 * disallows. HtmlEncode replaces characters in sequence, while HtmlDecode scans once from left to
 * right.
 */
#include "webvoting/xmlescape.h"

#include <QList>

namespace WebVoting {
namespace {

// These are XML's allowed character ranges: most control characters, lone surrogates, U+FFFE and
// U+FFFF fall outside them.
bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

QString xmlEscape(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    // toUcs4 joins each surrogate pair into one code point, so the pair is kept; a lone surrogate
    // fails allowedInXml and is dropped.
    for (const char32_t c : value.toUcs4()) {
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default:
            if (allowedInXml(c))
                out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

} // namespace WebVoting

namespace modGeneralFunctions {

QString HtmlEncode(const QString &text)
{
    QString out = text;
    // "&" is replaced first; done after the next lines, it would turn their "&quot;", "&lt;" and
    // "&gt;" into "&amp;quot;" and so on.
    out.replace(u'&', QLatin1String("&amp;"));
    out.replace(u'"', QLatin1String("&quot;"));
    out.replace(u'<', QLatin1String("&lt;"));
    out.replace(u'>', QLatin1String("&gt;"));
    return out;
}

QString HtmlDecode(const QString &text)
{
    // One pass: the text an entity gives is never read again, so
    // "&amp;lt;" is "&lt;", as its writer meant.
    static const struct
    {
        QLatin1String entity;
        QChar plain;
    } entities[] = {{QLatin1String("&amp;"), u'&'}, {QLatin1String("&quot;"), u'"'},
                    {QLatin1String("&lt;"), u'<'}, {QLatin1String("&gt;"), u'>'}};
    QString out;
    out.reserve(text.size());
    // A match advances i by the entity's length, otherwise by one, so an unknown "&apos;" is
    // copied as it stands.
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == u'&') {
            for (const auto &e : entities) {
                if (QStringView(text).mid(i).startsWith(e.entity)) {
                    out += e.plain;
                    i += e.entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

} // namespace modGeneralFunctions
