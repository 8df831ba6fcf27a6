#include "support/plistutils.h"

#include "support/dateutils.h"
#include "support/folderitemextensions.h"
#include "support/dictionary.h"
#include "support/logfileutils.h"
#include "support/unicodestuff.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace PlistUtils {
namespace {

// The reader works on the text as it is given, without copying any part of
// it: on the file's own bytes (UTF-8 or Windows-1252, see UnicodeStuff) or on
// a QString's UTF-16. Every tag character is ASCII, so both walk alike; only
// the texts of values are decoded, each when its element is read.
//
// A closing tag is found by walking on from the element's content and
// counting the tags that open and close elements of its name. Walked for each
// element anew, the walks of nested elements would cover the same text once
// per level; instead, a walk notes where each element of its own name that it
// passes is closed, and those elements later take the note instead of a walk
// of their own. So the text is walked about once per name of container, at
// any depth, and nothing but these notes is kept besides the values.

char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Tag names compare without regard to the case of ASCII letters.
template<typename Char>
bool sameNoCase(const Char *a, const Char *b, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        if (lower(char16_t(a[i])) != lower(char16_t(b[i])))
            return false;
    }
    return true;
}

template<typename Char>
bool nameIs(const Char *name, qsizetype length, QLatin1StringView wanted)
{
    if (length != wanted.size())
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        if (lower(char16_t(name[i])) != char16_t(wanted.at(i).unicode()))
            return false;
    }
    return true;
}

template<typename Char>
bool nameStartsWith(const Char *name, qsizetype length, QLatin1StringView wanted)
{
    return length >= wanted.size() && nameIs(name, wanted.size(), wanted);
}

double readNumber(const QString &content)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(content.trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

struct Element
{
    qsizetype nameStart = 0; // of the text being read
    qsizetype nameLength = 0;
    qsizetype start = 0;
    qsizetype length = 0;
};

template<typename Char>
class Reader
{
public:
    Reader(const Char *text, qsizetype size, bool windows1252 = false)
        : m_text(text)
        , m_size(size)
        , m_windows1252(windows1252)
        , m_notes(size < qsizetype(NoClose))
    {
    }

    // One scanner step in [pos, end); see nextTagInfo.
    bool next(qsizetype &pos, qsizetype end, Element &e)
    {
        e = Element();
        if (pos < 0)
            return false;
        const qsizetype lt = find(u'<', pos, end);
        if (lt < 0) {
            pos = -1;
            return false;
        }
        const qsizetype gt = find(u'>', lt + 1, end);
        e.nameStart = lt + 1;
        if (gt < 0 || gt == end - 1) {
            // A tag cut off by the end of the text: it has no content and
            // nothing can follow it.
            e.nameLength = (gt < 0 ? end : gt) - lt - 1;
            pos = -1;
            return true;
        }
        e.nameLength = gt - lt - 1;
        if (m_text[gt - 1] == Char('/') && e.nameLength > 0) {
            pos = gt;
            return true;
        }
        e.start = gt + 1;
        const qsizetype close = closeOf(lt, e.nameStart, e.nameLength, e.start, end);
        e.length = close - e.start;
        const qsizetype after = find(u'>', close, end);
        pos = after < 0 ? -1 : after + 1;
        return true;
    }

    // The value of an element whose name is `name` and whose content is
    // [start, start + length) of the text.
    QVariant decode(const Char *name, qsizetype nameLength, qsizetype start, qsizetype length, int depth)
    {
        if (nameIs(name, nameLength, QLatin1StringView("string")))
            return plistUnescapedString(text(start, length));
        if (nameStartsWith(name, nameLength, QLatin1StringView("true")))
            return true;
        if (nameStartsWith(name, nameLength, QLatin1StringView("false")))
            return false;
        if (nameIs(name, nameLength, QLatin1StringView("integer")) || nameIs(name, nameLength, QLatin1StringView("real")))
            return readNumber(text(start, length));
        if (nameIs(name, nameLength, QLatin1StringView("date"))) {
            const QDateTime d = dateForPListString(text(start, length));
            return d.isValid() ? QVariant(d) : QVariant();
        }
        const bool dict = nameIs(name, nameLength, QLatin1StringView("dict"));
        const bool array = nameIs(name, nameLength, QLatin1StringView("array"));
        if ((dict || array) && depth >= MaxNesting) {
            m_tooDeep = true;
            return {};
        }
        if (dict)
            return decodeDict(start, start + length, depth);
        if (array)
            return decodeArray(start, start + length, depth);
        return {};
    }

    QVariant decode(const Element &e, int depth)
    {
        return decode(m_text + e.nameStart, e.nameLength, e.start, e.length, depth);
    }

    // The value of the first element inside the plist element.
    QVariant top()
    {
        static const char16_t plist[] = u"<plist";
        static const char16_t endPlist[] = u"</plist";
        const qsizetype open = findNoCase(plist, 6, 0);
        if (open < 0)
            return {};
        const qsizetype gt = find(u'>', open, m_size);
        if (gt < 0)
            return {};
        const qsizetype end = findNoCase(endPlist, 7, gt + 1);
        if (end < 0)
            return {};
        qsizetype pos = gt + 1;
        Element e;
        if (!next(pos, end, e))
            return {};
        return decode(e, 0);
    }

    QString text(qsizetype start, qsizetype length) const
    {
        if constexpr (sizeof(Char) == 2) {
            return QString(reinterpret_cast<const QChar *>(m_text + start), length);
        } else {
            const QByteArrayView bytes(m_text + start, length);
            if (m_windows1252)
                return UnicodeStuff::fromWindows1252(bytes);
            // A text may begin with U+FEFF, which fromUtf8 would drop.
            QStringDecoder utf8(QStringDecoder::Utf8,
                                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            return utf8.decode(bytes);
        }
    }

    bool tooDeep() const { return m_tooDeep; }

private:
    static constexpr quint32 NoClose = std::numeric_limits<quint32>::max();

    // Where an element of a walked name was found closed: `close` is the "<"
    // of its closing tag, or NoClose when the walk ran off its end (then so
    // does the element's own). `farthestGt` is the farthest ">" the walk read
    // while inside the element; a note is good for an element read within
    // bounds that reach past both.
    struct Note
    {
        quint32 opener;
        quint32 close;
        quint32 farthestGt;
    };
    struct Walk
    {
        qsizetype to; // the walked element's content end
        std::vector<Note> notes; // by opener
        size_t cursor = 0;
    };

    qsizetype find(char16_t c, qsizetype from, qsizetype end) const
    {
        if (from >= end)
            return -1;
        if constexpr (sizeof(Char) == 1) {
            const void *hit = std::memchr(m_text + from, int(c), size_t(end - from));
            return hit ? static_cast<const Char *>(hit) - m_text : -1;
        } else {
            const qsizetype i = QStringView(m_text + from, end - from).indexOf(QChar(c));
            return i < 0 ? -1 : from + i;
        }
    }

    qsizetype findNoCase(const char16_t *what, qsizetype length, qsizetype from) const
    {
        for (qsizetype p = find(what[0], from, m_size); p >= 0 && p + length <= m_size; p = find(what[0], p + 1, m_size)) {
            bool same = true;
            for (qsizetype i = 1; i < length && same; ++i)
                same = lower(char16_t(m_text[p + i])) == what[i];
            if (same)
                return p;
        }
        return -1;
    }

    // Whether [at, end) begins with `prefix` (a "/" or nothing) and the name.
    bool tagAt(qsizetype at, qsizetype end, bool closing, qsizetype nameStart, qsizetype nameLength) const
    {
        if (closing) {
            if (at >= end || m_text[at] != Char('/'))
                return false;
            ++at;
        }
        return at + nameLength <= end && sameNoCase(m_text + at, m_text + nameStart, nameLength);
    }

    // The "<" of the closing tag that matches the element whose opening tag
    // starts at `lt` and whose content starts at `start`, or `end` when there
    // is none before it. Tags that only begin with the element's name count
    // too; that is how the files were written.
    qsizetype closeOf(qsizetype lt, qsizetype nameStart, qsizetype nameLength, qsizetype start, qsizetype end)
    {
        if (const qsizetype noted = fromNotes(lt, end); noted >= 0)
            return noted;
        return walk(nameStart, nameLength, start, end);
    }

    qsizetype fromNotes(qsizetype lt, qsizetype end)
    {
        qsizetype found = -1;
        for (size_t i = 0; i < m_walks.size();) {
            Walk &w = m_walks[i];
            if (lt >= w.to) {
                // Reading only goes forward: this walk's notes are used up.
                m_walks.erase(m_walks.begin() + qsizetype(i));
                continue;
            }
            ++i;
            while (w.cursor < w.notes.size() && qsizetype(w.notes[w.cursor].opener) < lt)
                ++w.cursor;
            if (found >= 0 || w.cursor == w.notes.size() || qsizetype(w.notes[w.cursor].opener) != lt)
                continue;
            const Note &n = w.notes[w.cursor];
            if (n.close == NoClose)
                found = end;
            else if (qsizetype(n.close) < end && qsizetype(n.farthestGt) < end)
                found = n.close;
        }
        return found;
    }

    qsizetype walk(qsizetype nameStart, qsizetype nameLength, qsizetype start, qsizetype end)
    {
        // Notes are kept for names that cannot reach across the end of a
        // shorter walk: the end is always at a "<", which such a name lacks.
        const bool noting = m_notes && find(u'<', nameStart, nameStart + nameLength) < 0;
        // Elements this deep inside the walked one are never read.
        constexpr qsizetype Tracked = MaxNesting + 2;
        struct Level
        {
            qsizetype note; // index in notes, or -1
            qsizetype farthestGt;
        };
        std::vector<Level> levels;
        Walk w;
        qsizetype depth = 1;
        qsizetype close = end;
        for (qsizetype q = find(u'<', start, end); q >= 0; q = find(u'<', q + 1, end)) {
            if (tagAt(q + 1, end, true, nameStart, nameLength)) {
                if (depth == 1) {
                    close = q;
                    break;
                }
                if (depth <= Tracked) {
                    const Level done = levels.back();
                    levels.pop_back();
                    if (done.note >= 0) {
                        w.notes[size_t(done.note)].close = quint32(q);
                        w.notes[size_t(done.note)].farthestGt = quint32(done.farthestGt);
                    }
                    if (!levels.empty())
                        levels.back().farthestGt = std::max(levels.back().farthestGt, done.farthestGt);
                }
                --depth;
            } else if (tagAt(q + 1, end, false, nameStart, nameLength)) {
                const qsizetype gt = find(u'>', q + 1, end);
                if (gt >= 0 && !levels.empty())
                    levels.back().farthestGt = std::max(levels.back().farthestGt, gt);
                if (gt >= 0 && m_text[gt - 1] == Char('/'))
                    continue; // an empty element
                ++depth;
                if (depth > Tracked)
                    continue;
                qsizetype note = -1;
                // Only an element of exactly this name can take the note.
                if (noting && gt == q + 1 + nameLength) {
                    note = qsizetype(w.notes.size());
                    w.notes.push_back({quint32(q), NoClose, 0});
                }
                levels.push_back({note, 0});
            }
        }
        if (!w.notes.empty()) {
            w.to = close;
            m_walks.push_back(std::move(w));
        }
        return close;
    }

    QVariant decodeDict(qsizetype from, qsizetype end, int depth)
    {
        Dictionary table;
        QString pendingKey;
        bool keyPending = false;
        qsizetype pos = from;
        Element e;
        while (next(pos, end, e)) {
            if (keyPending) {
                table.setValue(pendingKey, decode(e, depth + 1));
                keyPending = false;
            } else if (nameIs(m_text + e.nameStart, e.nameLength, QLatin1StringView("key"))) {
                pendingKey = plistUnescapedString(text(e.start, e.length));
                keyPending = true;
            }
        }
        return QVariant::fromValue(table);
    }

    QVariant decodeArray(qsizetype from, qsizetype end, int depth)
    {
        QVariantList items;
        qsizetype pos = from;
        Element e;
        while (next(pos, end, e))
            items.append(decode(e, depth + 1));
        return items;
    }

    const Char *m_text;
    const qsizetype m_size;
    const bool m_windows1252;
    const bool m_notes; // positions fit the notes
    bool m_tooDeep = false;
    std::vector<Walk> m_walks;
};

Reader<char16_t> utf16Reader(const QString &text)
{
    return Reader<char16_t>(reinterpret_cast<const char16_t *>(text.constData()), text.size());
}

void logTooDeep(const QString &what)
{
    LogFileUtils::LogAction(QStringLiteral("Property list %1 nests deeper than %2 levels; the deeper part reads as none")
                                .arg(what)
                                .arg(MaxNesting));
}

} // namespace

bool nextTagInfo(const QString &text, qsizetype &pos, TagInfo &tag)
{
    Reader<char16_t> reader = utf16Reader(text);
    Element e;
    const bool found = reader.next(pos, text.size(), e);
    tag = TagInfo();
    if (found) {
        tag.name = text.mid(e.nameStart, e.nameLength);
        tag.start = e.start;
        tag.length = e.length;
    }
    return found;
}

QVariant decodeTagValue(const QString &name, const QString &content)
{
    Reader<char16_t> reader = utf16Reader(content);
    const QVariant value = reader.decode(reinterpret_cast<const char16_t *>(name.constData()), name.size(), 0,
                                         content.size(), 0);
    if (reader.tooDeep())
        logTooDeep(QStringLiteral("element"));
    return value;
}

QVariant itemForPListString(const QString &text)
{
    Reader<char16_t> reader = utf16Reader(text);
    const QVariant value = reader.top();
    if (reader.tooDeep())
        logTooDeep(QStringLiteral("text"));
    return value;
}

bool readItemFromFile(const QString &path, QVariant &value, FolderItemExtensions::Links links, qint64 maxBytes)
{
    if (path.isEmpty())
        return false;
    QString why;
    const QByteArray bytes = FolderItemExtensions::stringData(path, links, &why, maxBytes);
    if (!why.isEmpty()) {
        FolderItemExtensions::logUnreadable(path, why);
        return false;
    }
    Reader<char> reader(bytes.constData(), bytes.size(), !UnicodeStuff::isValidUtf8(bytes));
    value = reader.top();
    if (reader.tooDeep())
        logTooDeep(u'"' + path + u'"');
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
    if (!text.contains(QLatin1Char('&')))
        return text;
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
