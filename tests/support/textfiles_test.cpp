/*
 * Checks reading and decoding of text files. unicodeStringData reads a file and returns its text
 * as UTF-8 bytes, choosing UTF-16 by byte order mark, stripping a UTF-8 mark, and otherwise
 * reading valid UTF-8 as it stands and anything else as Windows-1252. decodeText makes the same
 * UTF-8 or Windows-1252 choice for bytes in memory. Utf8Check gives isValidUtf8's answer for bytes
 * fed in pieces. readLineWithoutZeros reads lines from a device with the zero bytes of UTF-16
 * dropped, and the StringStuff helpers split text at CR, LF and CRLF.
 */
#include "support/unicodestuff.h"
#include "support/stringstuff.h"
#include "testenv.h"

#include <QBuffer>
#include <QSet>
#include <gtest/gtest.h>

using namespace UnicodeStuff;

namespace {

// Expected texts are written as UTF-8 escapes and turned into QStrings here.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The explicit length keeps zero bytes, which a QByteArray built from a bare C string would stop
// at.
QByteArray b(const char *bytes, qsizetype n)
{
    return QByteArray(bytes, n);
}

} // namespace

class TextFilesTest : public TempDirTest
{
};

TEST_F(TextFilesTest, DecodesByByteOrderMark)
{
    // The expected field is the UTF-8 bytes unicodeStringData should return. A mark with nothing
    // after it gives no bytes, and a partial or broken mark is read as Windows-1252 text instead.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QByteArray expected;
    } cases[] = {
        {"empty", QByteArray(), QByteArray()},
        {"one byte", b("A", 1), b("A", 1)},
        {"one odd byte", b("\xFF", 1), s("\xC3\xBF").toUtf8()},
        {"lone LE mark", b("\xFF\xFE", 2), QByteArray()},
        {"lone BE mark", b("\xFE\xFF", 2), QByteArray()},
        {"UTF-8 mark", b("\xEF\xBB\xBFname,id", 10), b("name,id", 7)},
        {"lone UTF-8 mark", b("\xEF\xBB\xBF", 3), QByteArray()},
        {"two bytes of a UTF-8 mark", b("\xEF\xBB", 2), s("\xC3\xAF\xC2\xBB").toUtf8()},
        {"broken UTF-8 mark", b("\xEF\xBBX", 3), s("\xC3\xAF\xC2\xBBX").toUtf8()},
        {"UTF-16 without a mark", b("A\0B\0", 4), b("A\0B\0", 4)},
        {"Windows-1252", b("caf\xE9 \x93x\x94", 8), s("caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D").toUtf8()},
        {"UTF-8 mark, then not UTF-8", b("\xEF\xBB\xBF" "\xE9", 4), s("\xC3\xA9").toUtf8()},
        {"LE with odd tail", b("\xFF\xFE" "A\0B", 5), s("A\xEF\xBF\xBD").toUtf8()},
        {"BE with odd tail", b("\xFE\xFF\0AB", 5), s("A\xEF\xBF\xBD").toUtf8()},
        {"LE lone surrogate", b("\xFF\xFE\x3D\xD8" "A\0", 6), b("?A", 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's bytes are written to a temporary file named after the case.
        EXPECT_EQ(unicodeStringData(writeFile(QString::fromLatin1(c.name), c.bytes)), c.expected);
    }
}

TEST(TextDecoding, NoByteIsLostToDecoding)
{
    // Every byte value once, as a file from an older system could hold them.
    QByteArray all;
    // All 256 byte values together are not valid UTF-8, so decodeText takes the Windows-1252 path.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = decodeText(all);
    // One character per byte: the Windows-1252 path neither drops nor merges bytes.
    ASSERT_EQ(text.size(), 256);
    // Each byte became a character of its own, so the bytes can be told apart
    // and written back.
    QSet<QChar> distinct(text.begin(), text.end());
    // Distinct characters mean the mapping can be reversed, which appendWindows1252 depends on.
    EXPECT_EQ(distinct.size(), 256);
    for (int i = 0; i < 256; ++i) {
        // Outside 0x80 to 0x9F each byte becomes the character with its own number. Inside that
        // range the checks below pick out single bytes.
        if (i < 0x80 || i >= 0xA0) {
            EXPECT_EQ(text.at(i).unicode(), i) << i;
        }
    }
    EXPECT_EQ(text.at(0x80), QChar(0x20AC)); // euro sign
    EXPECT_EQ(text.at(0x92), QChar(0x2019)); // right single quote, as in O'Brien
    // An unassigned byte keeps its own number, so it stays distinct from every other byte.
    EXPECT_EQ(text.at(0x81), QChar(0x81));   // unassigned: kept as its own number
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));

    const struct
    {
        const char *name;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"ASCII", b("Smith, John", 11), true},
        {"UTF-8", b("M\xC3\xBCller \xF0\x9F\x98\x80", 12), true},
        {"Latin-1 letter", b("M\xFCller", 6), false},
        {"overlong slash", b("a\xC0\xAF", 3), false},
        {"surrogate", b("\xED\xA0\x80", 3), false},
        {"past U+10FFFF", b("\xF4\x90\x80\x80", 4), false},
        {"cut-off sequence", b("caf\xC3", 4), false},
        {"stray continuation", b("\x80" "abc", 4), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidUtf8(c.bytes), c.utf8);
        // Valid UTF-8 decodes as UTF-8 and anything else as Windows-1252, with nothing in between.
        EXPECT_EQ(decodeText(c.bytes), c.utf8 ? QString::fromUtf8(c.bytes) : fromWindows1252(c.bytes));
        // On the Windows-1252 path the length equals the byte count. For example, the 6 bytes of
        // "Latin-1 letter" give 6 characters.
        EXPECT_EQ(decodeText(c.bytes).size(), c.utf8 ? QString::fromUtf8(c.bytes).size() : c.bytes.size());
        // In pieces, a sequence split between two pieces is still whole.
        for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
            // A fresh checker for each cut, since it carries a partial sequence from one feed to
            // the next.
            Utf8Check check;
            check.feed(QByteArrayView(c.bytes).first(cut));
            check.feed(QByteArrayView(c.bytes).sliced(cut));
            EXPECT_EQ(check.finish(), c.utf8) << cut;
        }
    }
    // The lone byte of the Latin-1 row comes out as the same text s() builds from its UTF-8
    // spelling.
    EXPECT_EQ(decodeText(b("M\xFCller", 6)), s("M\xC3\xBCller"));
}

TEST_F(TextFilesTest, BothUtf16OrdersGiveTheSameText)
{
    // "Müller, Zoë" and an emoji outside the basic plane, one per byte order.
    const QByteArray le = unicodeStringData(QStringLiteral(TALLIX_TEST_DATA_DIR "/roster-utf16le.txt"));
    const QByteArray be = unicodeStringData(QStringLiteral(TALLIX_TEST_DATA_DIR "/roster-utf16be.txt"));
    // Line ends are kept as CRLF: decoding does not touch them.
    const QByteArray expected = s("M\xC3\xBCller, Zo\xC3\xAB\r\n\xF0\x9F\x98\x80,2\r\n").toUtf8();
    EXPECT_EQ(le, expected);
    EXPECT_EQ(be, expected);
}

TEST_F(TextFilesTest, MissingFilesGiveEmptyText)
{
    // A null path, a missing file and a folder all give empty bytes, not an error.
    EXPECT_TRUE(unicodeStringData(QString()).isEmpty());
    EXPECT_TRUE(unicodeStringData(path(QStringLiteral("missing.txt"))).isEmpty());
    EXPECT_TRUE(unicodeStringData(dirPath()).isEmpty());
}

TEST_F(TextFilesTest, LongUtf16File)
{
    // A big-endian mark followed by 100000 two-byte units, enough to span many reads.
    QByteArray bytes("\xFE\xFF", 2);
    for (int i = 0; i < 100000; ++i)
        bytes += b("\0x", 2);
    EXPECT_EQ(unicodeStringData(writeFile(QStringLiteral("long.txt"), bytes)), QByteArray(100000, 'x'));
}

TEST(TextFileHelpers, MarksAndByteSwap)
{
    // Called before the mark getters below read the marks.
    initBOMMarkers();
    EXPECT_EQ(utf8(), b("\xEF\xBB\xBF", 3));
    EXPECT_EQ(utf16l(), b("\xFF\xFE", 2));
    EXPECT_EQ(utf16b(), b("\xFE\xFF", 2));

    // Swaps each pair of bytes. The odd last byte of a three-byte input has no partner and stays
    // where it is.
    EXPECT_EQ(fixUTF16Endianness(b("\0A\0B", 4)), b("A\0B\0", 4));
    EXPECT_EQ(fixUTF16Endianness(b("\1\2\3", 3)), b("\2\1\3", 3)); // odd last byte stays
    EXPECT_EQ(fixUTF16Endianness(QByteArray()), QByteArray());
}

TEST(TextFileHelpers, ReadLineWithoutZeros)
{
    // Zero bytes are dropped before the line is read, so this UTF-16 text reads as "AB".
    QByteArray bytes = b("A\0B\0\r\n", 6);          // UTF-16 text of ASCII characters
    bytes += b("first\rsecond\n", 13);              // CR and LF line ends
    bytes += b("\r\n", 2);                          // an empty line
    bytes += QByteArray(100000, 'y') + "\n";
    // A line of nothing but zeros reads as an empty line.
    bytes += b("\0\0\0\n", 4);
    bytes += b("M\xFCller\n", 8);                   // a line that is not UTF-8
    // The zero inside the last line is dropped, and the line needs no line end to be returned.
    bytes += b("caf\xC3\xA9 \0last", 11);           // no line end at the end
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));

    QStringList lines;
    while (!buffer.atEnd())
        lines.append(readLineWithoutZeros(buffer));
    const QStringList expected = {s("AB"), s("first"), s("second"), QString(), QString(100000, u'y'), QString(),
                                  s("M\xC3\xBCller"), s("caf\xC3\xA9 last")};
    EXPECT_EQ(lines, expected);
    // A call at the end returns an empty QString.
    EXPECT_EQ(readLineWithoutZeros(buffer), QString()); // past the end
}

TEST(TextFileHelpers, ReadLineOfRawUtf16)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"little-endian", QByteArray("#\0001\0,\0A\0\r\0\n\0#\0002\0,\0B\0\r\0\n\0", 24)},
        {"big-endian", QByteArray("\0#\0001\0,\0A\0\r\0\n\0#\0002\0,\0B\0\r\0\n", 24)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        QStringList lines;
        while (!buffer.atEnd())
            lines.append(readLineWithoutZeros(buffer));
        EXPECT_EQ(lines, (QStringList{s("#1,A"), s("#2,B")}));
    }
}

TEST(TextFileHelpers, ReadLineSplitsCrLfAcrossChunks)
{
    // The CR ends one read-ahead chunk and its LF starts the next.
    QByteArray bytes = QByteArray(4095, 'a') + "\r\nb";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(readLineWithoutZeros(buffer), QString(4095, u'a'));
    EXPECT_EQ(readLineWithoutZeros(buffer), s("b"));
    EXPECT_TRUE(buffer.atEnd());
}

TEST(TextFileHelpers, Lines)
{
    const struct
    {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {" \r\n\t ", {}},
        {"\r\n\r\nfirst\r\nsecond\n\n", {s("first"), s("second")}},
        {"a\r\rb", {s("a"), QString(), s("b")}},
        {"a\nb\rc\r\nd", {s("a"), s("b"), s("c"), s("d")}},
        // Only blank lines go at the ends: the first and last lines keep
        // their spaces and TABs (a roster row's trailing empty cells).
        {"  keep  inner  \n  spaces ", {s("  keep  inner  "), s("  spaces ")}},
        {"a\tb\t\t\n\t\n", {s("a\tb\t\t")}},
        {" \t\n\n x\t\r\n \r\n", {s(" x\t")}},
        {"one", {s("one")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringStuff::lines(s(c.text)), c.lines);
    }
    // Split as it stands: nothing trimmed, no line dropped.
    EXPECT_EQ(StringStuff::splitAtLineEnds(QString()), QStringList{QString()});
    EXPECT_EQ(StringStuff::splitAtLineEnds(s(" a \r\n\rb\n")), (QStringList{s(" a "), QString(), s("b"), QString()}));
}

TEST(TextDecoding, Windows1252BytesComeBackAsTheyWere)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = UnicodeStuff::fromWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x41), QChar(u'A'));
    EXPECT_EQ(text.at(0x80), QChar(0x20AC)); // the euro sign
    EXPECT_EQ(text.at(0x81), QChar(0x0081)); // unassigned: its own number
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    EXPECT_EQ(text.at(0xE9), QChar(0x00E9));
    QByteArray back = "kept:";
    // Each of the 256 characters maps back to its byte, and the bytes are appended after the text
    // already in back.
    ASSERT_TRUE(UnicodeStuff::appendWindows1252(text, back));
    EXPECT_EQ(back, "kept:" + all);
    // A character without a byte leaves what was there.
    EXPECT_FALSE(UnicodeStuff::appendWindows1252(QStringLiteral("a\u2192b"), back));
    EXPECT_EQ(back, "kept:" + all);
}
