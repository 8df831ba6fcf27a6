/*
 * Decides how bytes from outside become text. It has a streaming UTF-8 validator, a Windows-1252
 * mapping in both directions through one 32-entry table for 0x80-0x9F, byte-order-mark handling
 * for whole files, and a raw line reader that strips NULs. decodeText and utf8Text apply one rule:
 * valid UTF-8 stays UTF-8, and anything else is read byte for byte as Windows-1252.
 * unicodeStringData applies the rule after checking a file's first bytes for a mark, and
 * readLineWithoutZeros applies it to each line separately.
 */
#include "support/unicodestuff.h"

#include "support/folderitemextensions.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>

#include <cstring>
#include <utility>

namespace UnicodeStuff {

namespace {

struct Marks
{
    QByteArray utf8;
    QByteArray utf16l;
    QByteArray utf16b;
};

// Constant: the same in every run.
const Marks &marks()
{
    // Built once on first use, which initBOMMarkers can force early; each accessor returns its
    // QByteArray by value.
    static const Marks m{QByteArray("\xEF\xBB\xBF", 3), QByteArray("\xFF\xFE", 2), QByteArray("\xFE\xFF", 2)};
    return m;
}

// Windows-1252's 0x80-0x9F; the unassigned bytes keep their own number.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

void Utf8Check::feed(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    // Once m_valid is false nothing more is read, so later feeds do nothing. m_need carries a
    // sequence left unfinished at the end of one feed into the next.
    while (m_valid && p < end) {
        if (m_need == 0) {
            // Runs of ASCII, eight bytes at a time.
            while (end - p >= 8) {
                quint64 word;
                std::memcpy(&word, p, 8);
                // A word with any top bit set ends the fast scan, and the byte-by-byte path below
                // takes over from that word's first byte.
                if (word & 0x8080808080808080ULL)
                    break;
                p += 8;
            }
            if (p == end)
                break;
            const unsigned char c = *p++;
            if (c < 0x80)
                continue;
            // Each lead byte sets the allowed range of its first continuation byte. For example,
            // ED A0 fails because ED allows only 80-9F next, while ED 9F BF passes.
            m_low = 0x80;
            m_high = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                m_need = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                m_need = 2;
                if (c == 0xE0)
                    m_low = 0xA0; // no overlong forms
                else if (c == 0xED)
                    m_high = 0x9F; // no surrogates
            } else if (c >= 0xF0 && c <= 0xF4) {
                m_need = 3;
                if (c == 0xF0)
                    m_low = 0x90;
                else if (c == 0xF4)
                    m_high = 0x8F; // nothing past U+10FFFF
            } else {
                // C0, C1, F5-FF and a stray continuation byte 80-BF all end up here.
                m_valid = false;
            }
        } else {
            const unsigned char c = *p++;
            if (c < m_low || c > m_high) {
                m_valid = false;
                break;
            }
            // Only the first continuation byte has a narrowed range; the ones after it take the
            // full 80-BF again.
            m_low = 0x80;
            m_high = 0xBF;
            --m_need;
        }
    }
}

bool isValidUtf8(QByteArrayView bytes)
{
    Utf8Check check;
    check.feed(bytes);
    return check.finish();
}

QString fromWindows1252(QByteArrayView bytes)
{
    // There is exactly one UTF-16 unit per byte, so the string is sized once and filled in place.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        *out++ = c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char16_t(c);
    }
    return text;
}

bool appendWindows1252(QStringView text, QByteArray &out)
{
    // Remembering the starting size lets a failure cut out back to exactly what the caller passed
    // in.
    const qsizetype start = out.size();
    out.reserve(start + text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // ASCII and A0-FF are the same number as the byte. Anything else must be in the table, and
        // its index is added to 0x80: a character at index 5 is written as byte 0x85.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
            continue;
        }
        const char16_t *const high = std::find(std::begin(Cp1252High), std::end(Cp1252High), c);
        if (high == std::end(Cp1252High)) {
            out.truncate(start);
            return false;
        }
        out.append(char(0x80 + (high - std::begin(Cp1252High))));
    }
    return true;
}

QString decodeText(QByteArrayView bytes)
{
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
}

QByteArray utf8Text(const QByteArray &bytes)
{
    // Valid input comes back as the same QByteArray, with nothing decoded or encoded again.
    return isValidUtf8(bytes) ? bytes : fromWindows1252(bytes).toUtf8();
}

void initBOMMarkers()
{
    marks();
}

QByteArray utf8()
{
    return marks().utf8;
}

QByteArray utf16l()
{
    return marks().utf16l;
}

QByteArray utf16b()
{
    return marks().utf16b;
}

QByteArray fixUTF16Endianness(const QByteArray &bytes)
{
    QByteArray swapped = bytes;
    // The condition i + 1 < size stops before a lone last byte, which stays where it is.
    for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

QByteArray unicodeStringData(const QString &path, FolderItemExtensions::Links links, QString *why, qint64 maxBytes)
{
    const Marks &m = marks();
    const QByteArray all = FolderItemExtensions::stringData(path, links, why, maxBytes);
    // Fewer than two bytes cannot hold a mark, so the decoding rule applies to them directly.
    if (all.size() < 2)
        return utf8Text(all);
    const QByteArray head = all.left(2);
    if (head == m.utf16l || head == m.utf16b) {
        QByteArray rest = all.mid(2);
        // Decoded as little-endian after the mark's bytes are put in that
        // order, so both marks go through the one decoder.
        if (head == m.utf16b)
            rest = fixUTF16Endianness(rest);
        // The mark is gone: a U+FEFF after it is a character of the text.
        QStringDecoder decoder(QStringDecoder::Utf16LE,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The decoded text goes back to UTF-8, so every branch returns the same encoding.
        return QString(decoder.decode(rest)).toUtf8();
    }
    // The three mark bytes are cut off before the rule, so only the text after them decides
    // between UTF-8 and Windows-1252.
    if (all.startsWith(m.utf8))
        return utf8Text(all.mid(3));
    return utf8Text(all);
}

QString readLineWithoutZeros(QIODevice &device)
{
    QByteArray line;
    for (;;) {
        // peek finds a line end without consuming anything; read then takes only the bytes up to
        // that end.
        const QByteArray chunk = device.peek(4096);
        if (chunk.isEmpty())
            break;
        qsizetype end = -1;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            if (chunk.at(i) == '\r' || chunk.at(i) == '\n') {
                end = i;
                break;
            }
        }
        // This chunk has no line end, so all of it belongs to the line and the loop reads on.
        if (end < 0) {
            line += device.read(chunk.size());
            continue;
        }
        line += device.read(end);
        // getChar consumes the CR or LF that ended the line.
        char c = 0;
        device.getChar(&c);
        // UTF-16 text read raw puts a NUL between CR and LF and, in
        // little-endian order, after the line end; both belong to the line
        // end, so a NUL-only line does not appear between two real ones.
        if (c == '\r') {
            // For the little-endian bytes 41 00 0D 00 0A 00, the line takes 41 00, the CR is read,
            // 00 0A is skipped here, and the trailing 00 is skipped below, leaving the device at
            // the next line.
            const QByteArray next = device.peek(2);
            if (next.startsWith('\n'))
                device.skip(1);
            else if (next == QByteArrayView("\0\n", 2))
                device.skip(2);
        }
        // Starts non-zero, so a failed peek cannot look like a NUL.
        char nul = 1;
        if (device.peek(&nul, 1) == 1 && nul == '\0')
            device.skip(1);
        break;
    }
    // The NULs inside the line, such as the zero half of each ASCII UTF-16 unit, go before
    // decoding, so that text reads as plain ASCII.
    line.removeIf([](char c) { return c == '\0'; });
    return decodeText(line);
}

} // namespace UnicodeStuff
