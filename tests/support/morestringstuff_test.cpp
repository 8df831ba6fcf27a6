/*
 * Table-driven checks of the vote letter and code mapping and of two text helpers. Each case runs
 * under SCOPED_TRACE so that a failure names its input.
 */
#include "support/morestringstuff.h"

#include <gtest/gtest.h>

using namespace MoreStringStuff;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(AnswerCodes, VoteNumberOfLetters)
{
    struct Case
    {
        const char *letter;
        qint32 code;
    };
    // Letters match in either case. Only the X cases show surrounding white space being ignored
    // ("A " and " A" give 0). Empty, unknown or two-letter text gives 0.
    const Case cases[] = {
        {"A", 1}, {"b", 2}, {"c", 3}, {"D", 4}, {"e", 5}, {"l", 6}, {"L", 6},
        {"X", 7}, {"x", 7}, {" x ", 7}, {"\tX\n", 7},
        {" A", 0}, {"A ", 0}, {"F", 0}, {"", 0}, {"AB", 0}, {"XX", 0}, {"?", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(VoteNumber(s(c.letter)), c.code);
    }
}

TEST(AnswerCodes, VoteLabelOfCodes)
{
    const struct
    {
        qint32 code;
        const char *letter;
    } cases[] = {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}, {6, "L"}, {7, "?"}, {0, "?"}, {-1, "?"}, {8, "?"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(VoteLabel(c.code), s(c.letter));
    }
    // Every letter with a label reads back as its code.
    for (qint32 code = 1; code <= 6; ++code)
        EXPECT_EQ(VoteNumber(VoteLabel(code)), code);
}

TEST(HexText, IsHex)
{
    const struct
    {
        const char *text;
        bool hex;
    } cases[] = {{"0", true}, {"b", true}, {"09afAF", true}, {"12abCD74", true}, {"", true},
                 {"G", false}, {" ", false}, {"#", false}, {"12 34", false}, {"0x1", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isHex(s(c.text)), c.hex);
    }
}

TEST(HexText, LastField)
{
    const struct
    {
        const char *text;
        const char *separator;
        const char *expected;
    } cases[] = {
        {"Smith, Anne", ",", " Anne"},
        {"Anne", ",", "Anne"},
        {"Smith,", ",", ""},
        {"", ",", ""},
        {"/a/b/file.txt", "/", "file.txt"},
        {"aXXbxxc", "xx", "c"}, // separators match without regard to case
        {"aaa", "aa", "a"},     // fields are cut from the left
        {"a::b::c", "::", "c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " | " + c.separator);
        EXPECT_EQ(lastField(s(c.text), s(c.separator)), s(c.expected));
    }
}
