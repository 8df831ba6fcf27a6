#include "roster/studentroster.h"

#include <gtest/gtest.h>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(StudentRosterText, StartsAndEndsWithIgnoreCase)
{
    const struct
    {
        const char *text;
        const char *part;
        bool starts;
        bool ends;
    } cases[] = {
        {"deleted A", "deleted", true, false},
        {"DELETED", "deleted", true, true},
        {"Question 3|Y", "|y", false, true},
        {"Question 3|N", "|Y", false, false},
        {"del", "deleted", false, false}, // shorter than the prefix
        {"", "", true, true},
        {"abc", "", true, true},
        {"", "a", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " | " + c.part);
        EXPECT_EQ(StudentRoster::startsWith(s(c.text), s(c.part)), c.starts);
        EXPECT_EQ(StudentRoster::endsWith(s(c.text), s(c.part)), c.ends);
    }
}
