/*
 * Checks the remote-ID helpers and the byte-block helpers with table-driven cases. A remote ID is
 * written as "#", six hexadecimal ID digits and two check digits. The tests trace numbers to texts
 * and back, how loose texts are normalised, and which texts count as the written form. The
 * byte-block tests cover decimal and hexadecimal rendering of every byte value, and zeroing in
 * place.
 */
#include "support/memoryblockextensions.h"
#include "support/zizozevchecksum.h"

#include <QStringList>
#include <array>
#include <gtest/gtest.h>

using namespace ZizozevChecksum;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(RemoteId, NormalisesNumbers)
{
    const struct
    {
        qint32 number;
        const char *id;
    } cases[] = {
        {0x12ABCD, "#12ABCD74"}, {0xA0B1, "#00A0B111"}, {0x0F0F0F, "#0F0F0F0F"},
        {0x010203, "#01020300"}, {0, "#00000000"},      {0xFFFFFF, "#FFFFFFFF"},
    };
    // Each case is checked both ways. For example, 0xA0B1 is padded to 00A0B1 before its check
    // digits 11 are appended.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(normalisedRemoteID(c.number), s(c.id));
        EXPECT_EQ(numericRemoteID(s(c.id)), c.number);
    }
}

TEST(RemoteId, NumbersFormatLikeTheirTextSteps)
{
    // The number form is the hexadecimal text with its check digits appended,
    // normalised as a text; the direct formatting must agree with those steps.
    const qint32 numbers[] = {0, 1, 0xF, 0x10, 0xFF, 0x100, 0xFFF, 0x1000, 0xABCD, 0xFFFF, 0x10000, 0x12ABCD,
                              0xFEDCBA, 0xFFFFFE, 0xFFFFFF, 0x1000000, 0x12345678, 0x7FFFFFFF, -1, -0x12ABCD};
    for (const qint32 n : numbers) {
        SCOPED_TRACE(n);
        // Going through quint32 formats a negative number as its unsigned digits, so -1 gives
        // FFFFFFFF. Numbers past six digits are only compared with the text path.
        const QString hex = QString::number(quint32(n), 16).toUpper();
        EXPECT_EQ(normalisedRemoteID(n), normalisedRemoteID(hex + checkDigits(hex)));
    }
    // Steps of 0x10101 visit 256 numbers, from 0 to 0xFFFFFF exactly, so both ends of the
    // six-digit range are covered.
    for (qint32 n = 0; n <= 0xFFFFFF; n += 0x10101) {
        SCOPED_TRACE(n);
        const QString id = normalisedRemoteID(n);
        EXPECT_EQ(id.size(), 9);
        EXPECT_EQ(numericRemoteID(id), n);
        // The last two characters must equal the check digits of the six ID digits after the "#".
        EXPECT_EQ(id.right(2), checkDigits(id.mid(1, 6)));
    }
}

TEST(RemoteId, NormalisesTexts)
{
    const struct
    {
        const char *text;
        const char *id;
    } cases[] = {
        {"  #12abcd74  ", "#12abcd74"},
        {"12ABCD74", "#12ABCD74"},
        {"ABCD74", "#00ABCD74"},
        {"#", ""},
        {"", ""},
        {"   ", ""},
        {"123456789", "#23456789"},
        {"##12", "#00000#12"}, // only one "#" is dropped; nothing is validated
        {"\t#7\t", "#00000007"},
    };
    // Outer whitespace is trimmed and one "#" dropped. The rest is left-padded with zeros, or cut
    // to its last eight characters, so "123456789" becomes "#23456789". An empty remainder gives
    // an empty text, and letter case is kept.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalisedRemoteID(s(c.text)), s(c.id));
    }
}

TEST(RemoteId, CheckDigitsAndNumbers)
{
    const struct
    {
        const char *id;
        const char *digits;
    } cases[] = {{"12ABCD", "74"}, {"#12ABCD", "74"}, {"12ABCD74", "74"}, {"F0F0F", "0F"}, {"12abcd", "74"},
                 {"", "00"}, {"010203", "00"}};
    // A leading "#", digits past the sixth and letter case do not change the check digits.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(checkDigits(s(c.id)), s(c.digits));
    }

    EXPECT_EQ(numericRemoteID(s("#12ABCD74")), 0x12ABCD);
    EXPECT_EQ(numericRemoteID(s("12abcd74")), 0x12ABCD);
    EXPECT_EQ(numericRemoteID(s("")), 0);
    EXPECT_EQ(numericRemoteID(s("#")), 0);
    EXPECT_EQ(numericRemoteID(s("12ABCD")), 0x12AB); // six digits are read as ID and check digits
    // Reading stops at the first non-hexadecimal character, as valHex does with "12zz".
    EXPECT_EQ(numericRemoteID(s("#12XBCD74")), 0x12);
}

// Every remote is written "#" and eight hexadecimal digits; a student number
// of hexadecimal digits alone, or one digit short or long, is not.
TEST(RemoteId, WrittenFormIsTheHashAndEightHexadecimalDigits)
{
    const struct
    {
        const char *text;
        bool written;
    } cases[] = {
        {"#12ABCD74", true}, {"#12abcd74", true},  {"#00000000", true}, {"#FFFFFFFF", true},
        {"12ABCD74", false}, {"17109295", false},  {"1234567", false},  {"#1234567", false},
        {"#123456789", false}, {"#12XBCD74", false}, {" #12ABCD74", false}, {"#12ABCD7 ", false},
        {"##2ABCD74", false}, {"#", false},        {"", false},         {"Abe", false},
    };
    // Only the exact form passes: no surrounding spaces, exactly one "#", and exactly eight
    // hexadecimal digits in either case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isWrittenRemoteID(s(c.text)), c.written);
    }
    // Every ID the base's numbers give is in that form.
    for (qint32 n = 0; n <= 0xFFFFFF; n += 0x10101)
        EXPECT_TRUE(isWrittenRemoteID(normalisedRemoteID(n))) << n;
}

TEST(RemoteId, ValHex)
{
    const struct
    {
        const char *text;
        qint32 value;
    } cases[] = {{"FF", 255}, {"ff", 255}, {"", 0}, {"G1", 0}, {"12zz", 0x12}, {"7FFFFFFF", 0x7FFFFFFF},
                 {"FFFFFFFF", -1}, {"00000000A", 0xA}};
    // "FFFFFFFF" wraps to -1 in a qint32, and text starting with a non-hexadecimal character gives
    // 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valHex(s(c.text)), c.value);
    }
}

TEST(ByteBlock, ToString)
{
    const QByteArray block("\x01\x40\xFF", 3);
    // Decimal bytes take three zero-padded digits and hexadecimal bytes two upper-case digits,
    // separated by single spaces with none at the end.
    EXPECT_EQ(MemoryBlockExtensions::toString(block, false, -1), s("001 064 255"));
    EXPECT_EQ(MemoryBlockExtensions::toString(block, true, -1), s("01 40 FF"));
    EXPECT_EQ(MemoryBlockExtensions::toString(QByteArray(), false, -1), QString());
    EXPECT_EQ(MemoryBlockExtensions::toString(QByteArray(1, '\0'), false, -1), s("000"));
    EXPECT_EQ(MemoryBlockExtensions::toString(QByteArray("\x09\x0A\x63\x64", 4), false, 7), s("009 010 099 100"));

    std::array<quint8, 64> report{};
    report[0] = 0x01;
    report[63] = 0xAB;
    const QString text = MemoryBlockExtensions::toString(report, true);
    // 64 bytes of two digits, each followed by a space except the last, make 64 * 3 - 1 = 191
    // characters.
    EXPECT_EQ(text.size(), 64 * 3 - 1);
    EXPECT_TRUE(text.startsWith(s("01 00 ")));
    EXPECT_TRUE(text.endsWith(s(" 00 AB")));
}

TEST(ByteBlock, EveryByteValueHasItsDigits)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // Splitting on spaces must give one token per byte, so a stray or missing separator fails
    // here.
    const QStringList decimal = MemoryBlockExtensions::toString(all, false, -1).split(u' ');
    const QStringList hex = MemoryBlockExtensions::toString(all, true, -1).split(u' ');
    ASSERT_EQ(decimal.size(), 256);
    ASSERT_EQ(hex.size(), 256);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(decimal.at(i), QString::number(i).rightJustified(3, u'0'));
        EXPECT_EQ(hex.at(i), QString::number(i, 16).toUpper().rightJustified(2, u'0'));
    }
}

TEST(ByteBlock, Bzero)
{
    QByteArray block("\x01\x02\x03", 3);
    // The block keeps its size and only its contents become zero.
    MemoryBlockExtensions::bzero(block);
    EXPECT_EQ(block, QByteArray(3, '\0'));
    QByteArray empty;
    MemoryBlockExtensions::bzero(empty);
    EXPECT_TRUE(empty.isEmpty());

    std::array<quint8, 4> raw{9, 9, 9, 9};
    MemoryBlockExtensions::bzero(raw);
    EXPECT_EQ(raw, (std::array<quint8, 4>{0, 0, 0, 0}));
}
