/*
 * Tests the action log ring in LogFileUtils. LogAction adds numbered entries, RecentActions joins
 * the slots with a separator the caller gives, and actionCount and resetForTesting read and empty
 * the ring. The fixture's SetUp runs the temp-folder setup first and then resets the ring, so
 * every test starts with numbering at 00001. The cases pin the entry format, the escaping of
 * control characters, the 101-slot ring and where it wraps, separator handling, and that other log
 * categories leave nothing behind.
 */
#include "support/logfileutils.h"
#include "testenv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace LogFileUtils;

namespace {

// Lets the tests write non-ASCII text and escape bytes as plain UTF-8 literals.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Logs "action 1" up to "action count", so each entry's text matches the number it should get; a
// count of 0 logs nothing.
void logNumbered(int count)
{
    for (int i = 1; i <= count; ++i)
        LogAction(QStringLiteral("action %1").arg(i));
}

} // namespace

class ActionLogTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        resetForTesting();
    }
};

TEST_F(ActionLogTest, EmptyRingGivesEmptyText)
{
    // On an empty ring, blank separators (or none) give an empty string, not a run of separators.
    EXPECT_EQ(RecentActions(s("\n")), QString());
    EXPECT_EQ(RecentActions(s("\n    ")), QString());
    EXPECT_EQ(RecentActions(QString()), QString());
}

TEST_F(ActionLogTest, EntriesAreNumberedWithFiveDigits)
{
    LogAction(s("A"));
    EXPECT_EQ(RecentActions(QString()), s("00001 A"));
    LogAction(s("second"));
    // The separator goes only between entries, so "\n    " indents every line after the first.
    EXPECT_EQ(RecentActions(s("\n    ")), s("00001 A\n    00002 second"));
    EXPECT_EQ(actionCount(), 2);
}

TEST_F(ActionLogTest, ControlCharactersAreEscapedSoNoEntryCanForgeALine)
{
    // Outside text (a folder name, a file's contents) cannot start a line
    // of its own in an error report, such as a false "Message Text:".
    LogAction(s("Course folder /tmp/x\n\nMessage Text:\nforged\r\tend"));
    LogAction(s("bell\x07 del\x7F nel\xC2\x85 sep\xE2\x80\xA8 back\\slash \xC3\xA9"));
    LogAction(QString(QChar(0)) + s("zero"));
    const QStringList lines = RecentActions(s("\n")).split(u'\n');
    EXPECT_EQ(lines, (QStringList{s("00001 Course folder /tmp/x\\n\\nMessage Text:\\nforged\\r\\tend"),
                                  s("00002 bell\\x07 del\\x7F nel\\x85 sep\\u2028 back\\slash \xC3\xA9"),
                                  s("00003 \\x00zero")}));
}

TEST_F(ActionLogTest, TheRingIsTheRunsAndALineWithNoRunIsNotKept)
{
    logNumbered(2);
    // With no program state, LogAction is dropped. Once the state is renewed, the count stays 0
    // and numbering restarts, so entries from the earlier run are gone.
    TestEnv::renewState([] {
        // Before the start-up makes the program state, or after it ended.
        LogAction(s("between runs"));
        EXPECT_EQ(actionCount(), 0);
        EXPECT_EQ(RecentActions(QString()), QString());
    });
    EXPECT_EQ(actionCount(), 0);
    LogAction(s("next run"));
    EXPECT_EQ(RecentActions(QString()), s("00001 next run"));
}

TEST_F(ActionLogTest, NonBlankSeparatorKeepsEmptySlots)
{
    logNumbered(3);
    const QString text = RecentActions(s(","));
    // Entry n lands in slot n mod 101, and the listing starts at slot 0. With a non-blank
    // separator, empty slots are kept: the empty slot 0 gives the leading comma, and 101 slots
    // give 100 commas, 97 of them after entry 3.
    EXPECT_TRUE(text.startsWith(s(",00001 action 1,00002 action 2,00003 action 3")));
    EXPECT_EQ(text.count(u','), 100);
    EXPECT_TRUE(text.endsWith(QString(97, u',')));
}

TEST_F(ActionLogTest, RingWrapsAfter101Actions)
{
    // Action 101 lands in slot 0, so it is listed before action 1.
    logNumbered(101);
    QStringList lines = RecentActions(s("\n")).split(u'\n');
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.first(), s("00101 action 101"));
    EXPECT_EQ(lines.at(1), s("00001 action 1"));
    EXPECT_EQ(lines.last(), s("00100 action 100"));

    LogAction(s("action 102"));
    LogAction(s("action 103"));
    lines = RecentActions(s("\n")).split(u'\n');
    ASSERT_EQ(lines.size(), 101);
    // Actions 102 and 103 overwrite slots 1 and 2. The listing still starts at slot 0, so it is
    // not in time order.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{s("00101 action 101"), s("00102 action 102"), s("00103 action 103"), s("00003 action 3")}));
    EXPECT_FALSE(lines.contains(s("00001 action 1")));
}

TEST_F(ActionLogTest, NumbersPastFiveDigitsAreWrittenInFull)
{
    // The number field is at least five digits wide, and 100000 widens it rather than being cut.
    logNumbered(100000);
    EXPECT_TRUE(RecentActions(s("\n")).contains(s("100000 action 100000")));
}

TEST_F(ActionLogTest, TrailingWhiteSpaceOfTheLastEntryIsTrimmed)
{
    LogAction(s("first  "));
    LogAction(s("last  "));
    // With "|", the empty slots that follow keep both entries' trailing spaces. With a blank
    // separator the joined text loses the last entry's trailing spaces.
    EXPECT_EQ(RecentActions(s("|")).section(u'|', 1, 2), s("00001 first  |00002 last  "));
    EXPECT_EQ(RecentActions(s("\n")), s("00001 first  \n00002 last"));
}

TEST_F(ActionLogTest, OtherCategoriesLeaveNoTrace)
{
    // Run from a folder of the test's own: a shared working folder may see
    // other programs' files come and go meanwhile.
    const QString cwdOld = QDir::currentPath();
    // Any log file written relative to the working folder would show up in the folder listings
    // compared below.
    ASSERT_TRUE(QDir::setCurrent(dirPath()));
    const QStringList before = QDir(dirPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString cwdBefore = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u'|');
    LogError(s("error"));
    LogComms(s("comms"));
    LogToFile(s("Resources"), s("lookup"), false);
    LogToFile(s("mult"), s("two replies"), false);
    EXPECT_EQ(actionCount(), 0);
    EXPECT_EQ(RecentActions(s("\n")), QString());
    // Error, comms and LogToFile calls made this way must neither add nor remove anything in
    // either folder.
    EXPECT_EQ(QDir(dirPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u'|'), cwdBefore);
    QDir::setCurrent(cwdOld);
}
