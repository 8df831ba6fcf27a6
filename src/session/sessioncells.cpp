#include "session/sessioncells.h"

#include "support/morestringstuff.h"
#include "support/unicodestuff.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstring>

namespace SessionCells {
namespace {

bool asciiSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool nonAscii(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

// A stretch of a UTF-8 line decoded as the decoding of the whole line
// decodes it: a byte-order mark is dropped at the line's start only, and kept
// as U+FEFF anywhere else (so a cell holding one before "A" is not the answer
// A).
QString decodeUtf8Stretch(const char *from, qsizetype size, bool atLineStart)
{
    const auto bomAt = [&] { return size >= 3 && std::memcmp(from, "\xEF\xBB\xBF", 3) == 0; };
    if (atLineStart && bomAt()) {
        from += 3;
        size -= 3;
    }
    // The UTF-8 decoder drops a mark at the start of what it is given.
    QString text;
    for (; bomAt(); from += 3, size -= 3)
        text += QChar(0xFEFF);
    return text + QString::fromUtf8(from, size);
}


// The one number reader behind both cell forms. `at(k)` gives the unit at k;
// `space(k)` whether it is a blank.
template<typename At, typename Space>
double parseNumber(qsizetype n, At at, Space space, double none)
{
    qsizetype i = 0;
    while (i < n && space(i))
        ++i;
    char buf[80];
    int len = 0;
    auto put = [&](char c) {
        if (len < int(sizeof buf) - 2)
            buf[len++] = c;
    };
    auto digitAt = [&](qsizetype k) { return k < n && at(k) >= u'0' && at(k) <= u'9'; };
    // The digits as a whole number too: with at most 15 of them and no
    // exponent, that number and the power of ten are exact doubles, and one
    // division gives the correctly rounded value the full conversion gives.
    quint64 mantissa = 0;
    int digitCount = 0;
    int fractionDigits = 0;
    auto digit = [&](qsizetype k) {
        const char c = char(at(k));
        put(c);
        mantissa = mantissa * 10 + quint64(c - '0');
        ++digitCount;
    };
    bool negative = false;
    if (i < n && (at(i) == u'+' || at(i) == u'-'))
        negative = at(i++) == u'-';
    put('0'); // so ".5" and "5." read as numbers
    while (digitAt(i))
        digit(i++);
    if (i < n && at(i) == u'.') {
        ++i;
        put('.');
        while (digitAt(i)) {
            digit(i++);
            ++fractionDigits;
        }
        put('0');
    }
    if (digitCount == 0)
        return none;
    const bool exponent = i < n && (at(i) == u'e' || at(i) == u'E');
    if (!exponent && digitCount <= 15) {
        const double v = double(mantissa) / kPowersOfTen[fractionDigits];
        return negative ? -v : v;
    }
    if (exponent) {
        qsizetype j = i + 1;
        const bool sign = j < n && (at(j) == u'+' || at(j) == u'-');
        if (sign)
            ++j;
        if (digitAt(j)) {
            put('e');
            if (sign)
                put(char(at(i + 1)));
            while (digitAt(j))
                put(char(at(j++)));
        }
    }
    double v = 0;
    std::from_chars(buf, buf + len, v);
    return negative ? -v : v;
}

} // namespace

double leadingNumber(QStringView cell, double none)
{
    return parseNumber(
        cell.size(), [&](qsizetype k) { return cell[k].unicode(); }, [&](qsizetype k) { return cell[k].isSpace(); },
        none);
}

QString quotedText(QString text)
{
    text.replace(u'"', u'\'');
    // Control characters (a damaged question list brings them) would end
    // the line, or vanish on reading as a NUL does: each becomes a blank.
    for (QChar &c : text) {
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
            c = u' ';
    }
    return text;
}

QString idText(QString text)
{
    text.remove(u',');
    text.remove(u'"');
    return quotedText(std::move(text));
}

namespace {

// Whether `text` is already as cellText (or, with `id`, idCellText) makes
// it: every text of a session read back is, and is then kept as it is.
bool asWritten(const QString &text, bool id)
{
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7F || u == u'"' || (id && u == u','))
            return false;
    }
    return true;
}

} // namespace

QString cellText(const QString &text)
{
    return asWritten(text, false) ? text : quotedText(text).trimmed();
}

QString idCellText(const QString &text)
{
    return asWritten(text, true) ? text : idText(text).trimmed();
}

Lines::Lines(QByteArray bytes)
    : m_bytes(std::move(bytes))
    , m_end(m_bytes.size())
{
    // Bytes of their own, which end in a NUL.
    m_bytes.data();
}

Lines::Lines(QIODevice &device, qint64 limit)
    : m_device(&device)
    , m_eof(false)
    , m_left(limit)
{
}

void Lines::fill()
{
    if (m_eof)
        return;
    // Large enough that a file is read in few calls, small enough to stay
    // in the cache while its lines are taken.
    constexpr qsizetype kPiece = 128 * 1024;
    if (m_pos > 0) {
        std::memmove(m_bytes.data(), m_bytes.constData() + m_pos, size_t(m_end - m_pos));
        m_end -= m_pos;
        m_pos = 0;
    }
    // A line longer than what is held makes room for itself.
    if (m_bytes.size() - m_end < kPiece / 2)
        m_bytes.resize(std::max(kPiece, 2 * m_bytes.size()));
    // One byte stays free behind what is read, for the NUL after the last
    // line.
    qint64 room = m_bytes.size() - m_end - 1;
    if (m_left >= 0) {
        if (m_left == 0) {
            m_eof = true;
            m_limited = !m_device->atEnd();
            m_bytes[m_end] = '\0';
            return;
        }
        room = std::min(room, m_left);
    }
    const qint64 got = m_device->read(m_bytes.data() + m_end, room);
    if (got <= 0) {
        m_eof = true;
        m_failed = got < 0;
    } else {
        m_end += qsizetype(got);
        if (m_left >= 0)
            m_left -= got;
    }
    m_bytes[m_end] = '\0';
}

bool Lines::atEnd()
{
    if (m_pos >= m_end)
        fill();
    return m_pos >= m_end;
}

QByteArrayView Lines::next()
{
    qsizetype end = -1;
    for (;;) {
        const char *data = m_bytes.constData();
        // The line ends at its first CR or LF; two fast scans find it.
        const qsizetype from = m_pos + m_scanned;
        const char *lf = static_cast<const char *>(std::memchr(data + from, '\n', size_t(m_end - from)));
        const qsizetype lfAt = lf ? lf - data : m_end;
        const char *cr = static_cast<const char *>(std::memchr(data + from, '\r', size_t(lfAt - from)));
        end = cr ? cr - data : lfAt;
        // The line end may run on over three more bytes (CR NUL LF NUL).
        if (m_eof || (end < m_end && end + 4 <= m_end))
            break;
        m_scanned = end - m_pos;
        fill();
    }
    m_scanned = 0;
    const char *data = m_bytes.constData();
    const qsizetype size = m_end;
    const qsizetype start = m_pos;
    m_pos = end;
    m_lineEnded = end < size;
    if (end < size) {
        const char c = data[m_pos++];
        if (c == '\r') {
            if (m_pos < size && data[m_pos] == '\n')
                ++m_pos;
            else if (m_pos + 1 < size && data[m_pos] == '\0' && data[m_pos + 1] == '\n')
                m_pos += 2;
        }
        if (m_pos < size && data[m_pos] == '\0')
            ++m_pos;
    }
    const QByteArrayView line(data + start, end - start);
    if (!line.contains('\0'))
        return line;
    m_scratch = line.toByteArray();
    m_scratch.removeIf([](char c) { return c == '\0'; });
    return m_scratch;
}

bool Fields::utf8() const
{
    if (m_utf8 < 0)
        m_utf8 = m_line.isValidUtf8() ? 1 : 0;
    return m_utf8 == 1;
}

QString Fields::decode(const char *from, qsizetype size) const
{
    // Plain ASCII reads the same in both encodings; only other bytes need
    // the whole line looked at.
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = !nonAscii(from[i]);
    if (ascii)
        return QString::fromLatin1(from, size);
    if (utf8())
        return decodeUtf8Stretch(from, size, from == m_line.data());
    return UnicodeStuff::fromWindows1252(QByteArrayView(from, size));
}

void Fields::split(QByteArrayView line)
{
    qsizetype rest = -1;
    splitCells(line, -1, rest);
}

qsizetype Fields::cellCount(QByteArrayView line)
{
    // A comma ends a cell unless it stands between an opening and a closing
    // double quote; every cell ends outside quotes, so the quotes' parity
    // over the whole line tells.
    qsizetype cells = 1;
    bool inQuotes = false;
    for (const char c : line) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (c == ',' && !inQuotes)
            ++cells;
    }
    return cells;
}

qsizetype Fields::splitFirst(QByteArrayView line, qsizetype count)
{
    qsizetype rest = -1;
    splitCells(line, count, rest);
    return rest;
}

void Fields::splitCells(QByteArrayView line, qsizetype count, qsizetype &rest)
{
    m_line = line;
    m_utf8 = -1;
    m_cells.clear();
    m_quoted.clear();
    const char *const data = line.data();
    const char *const end = data + line.size();
    const char *begin = data;
    for (;;) {
        if (count >= 0 && qsizetype(m_cells.size()) == count) {
            rest = begin - data;
            return;
        }
        // A cell without quotes runs to the next comma.
        const char *p = begin;
        while (p != end && *p != ',' && *p != '"')
            ++p;
        if (p == end || *p == ',') {
            m_cells.push_back(Cell{begin - data, p - data, -1});
            if (p == end)
                return;
            begin = p + 1;
            continue;
        }
        // A cell with quotes: the kept stretches (up to each quote, unless a
        // closing quote came before it) are decoded one by one, so that bytes
        // on either side of a dropped quote never join into one character the
        // whole line's decoding would not have made.
        QString text;
        bool inQuotes = false;
        bool afterQuote = false;
        const char *run = begin;
        auto keep = [&](const char *to) {
            if (to > run)
                text += decode(run, to - run);
        };
        for (; p != end; ++p) {
            if (*p == '"') {
                if (!afterQuote)
                    keep(p);
                afterQuote = inQuotes;
                inQuotes = !inQuotes;
                run = p + 1;
            } else if (*p == ',' && !inQuotes) {
                break;
            }
        }
        if (!afterQuote)
            keep(p);
        m_quoted.push_back(std::move(text));
        m_cells.push_back(Cell{begin - data, p - data, qsizetype(m_quoted.size() - 1)});
        if (p == end)
            return;
        begin = p + 1;
    }
}

QString Fields::text(qsizetype i) const
{
    const Cell &c = m_cells[size_t(i)];
    if (c.quotedText >= 0)
        return m_quoted[size_t(c.quotedText)];
    return decode(m_line.data() + c.begin, c.end - c.begin);
}

qint32 Fields::answerCodeOfText(const QString &text)
{
    return MoreStringStuff::VoteNumber(text.trimmed());
}

// In a cell of UTF-8 bytes, a byte from 0x80 up may begin a blank other
// than the ASCII ones (no-break space and the like), which the text form
// trims and skips. Where the cell's blanks end on such a byte, the cell is
// read through its text; anywhere else such a byte ends a number or makes a
// cell of more than one letter, in both forms alike.
qint32 Fields::otherAnswerCode(QByteArrayView b) const
{
    qsizetype from = 0;
    qsizetype to = b.size();
    while (from < to && asciiSpace(char16_t(b[from])))
        ++from;
    while (to > from && asciiSpace(char16_t(b[to - 1])))
        --to;
    if (from == to)
        return 0;
    if (!nonAscii(b[from]) && !nonAscii(b[to - 1]))
        return to - from == 1 ? letterCode(b[from]) : 0;
    return answerCodeOfText(decode(b.data(), b.size()));
}

double Fields::otherNumber(QByteArrayView b, double none) const
{
    qsizetype from = 0;
    while (from < b.size() && asciiSpace(char16_t(b[from])))
        ++from;
    if (from == b.size() || !nonAscii(b[from])) {
        return parseNumber(
            b.size() - from, [&](qsizetype j) { return char16_t(static_cast<unsigned char>(b[from + j])); },
            [](qsizetype) { return false; }, none);
    }
    return leadingNumber(decode(b.data(), b.size()), none);
}

} // namespace SessionCells
