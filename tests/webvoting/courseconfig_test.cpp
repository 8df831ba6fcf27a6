// The course's browser-voting switch in "config.csv": reading it, writing it
// back whole, and lines that lack a value.
#include "webvoting/courseconfig.h"

#include "fifoprobe.h"
#include "session/atomicwrite.h"
#include "support/logfileutils.h"
#include "testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class CourseConfigTest : public TempDirTest
{
protected:
    QString config(const QByteArray &bytes) { return writeFile(QStringLiteral("config.csv"), bytes); }
};

TEST_F(CourseConfigTest, ReadsTheSwitch)
{
    const struct
    {
        const char *content;
        bool on;
    } cases[] = {
        {"\"EnableWebVoting\",\"True\"\r\n", true},
        {"enablewebvoting,true", true},
        {"\" EnableWebVoting \",\" TRUE \"", true},
        {"\"EnableWebVoting\",\"False\"\r\n\"EnableWebVoting\",\"True\"", true}, // a later line switches on
        {"\"EnableWebVoting\",\"False\"", false},
        {"\"EnableWebVoting\",\"yes\"", false},
        {"\"EnableWebVoting\"", false}, // no value: off, not a failure
        {"EnableWebVoting\r\n", false},
        {"\"Other\",\"True\"", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(modGeneralFunctions::CheckConfigFile(config(c.content)), c.on);
    }
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    EXPECT_TRUE(modGeneralFunctions::CheckConfigFile(config(utf16.encode(QStringLiteral("\"EnableWebVoting\",\"True\"")))));
    EXPECT_FALSE(modGeneralFunctions::CheckConfigFile(QString()));
    EXPECT_FALSE(modGeneralFunctions::CheckConfigFile(path(s("missing.csv"))));
}

TEST_F(CourseConfigTest, WritesTheSwitchKeepingEveryOtherLine)
{
    const struct
    {
        const char *before;
        bool on;
        const char *after;
    } cases[] = {
        {"\"CourseName\",\"Physics\"\n\"EnableWebVoting\",\"False\"\n\"Other\",1", true,
         "\"CourseName\",\"Physics\"\r\n\"EnableWebVoting\",\"True\"\r\n\"Other\",1\r\n"},
        {"\"CourseName\",\"Physics\"", true, "\"CourseName\",\"Physics\"\r\n\"EnableWebVoting\",\"True\"\r\n"},
        // Every switch line is replaced, so a later one cannot switch back on.
        {"EnableWebVoting,True\r\"A\",1\rEnableWebVoting,True\r", false,
         "\"EnableWebVoting\",\"False\"\r\n\"A\",1\r\n\"EnableWebVoting\",\"False\"\r\n"},
        // A switch line without a value is still the switch line.
        {"\"EnableWebVoting\"\n", true, "\"EnableWebVoting\",\"True\"\r\n"},
        // Blank lines at the start and end go; an empty file gets the line.
        {"\n\n\"A\",1\n\n", false, "\"A\",1\r\n\"EnableWebVoting\",\"False\"\r\n"},
        {"", true, "\"EnableWebVoting\",\"True\"\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        const QString file = config(c.before);
        ASSERT_TRUE(modGeneralFunctions::SetWebVoting(file, c.on));
        EXPECT_EQ(readFile(QStringLiteral("config.csv")), QByteArray(c.after));
        EXPECT_EQ(modGeneralFunctions::CheckConfigFile(file), c.on);
    }
}

// A byte-order mark counts only at the file's first bytes. A U+FEFF
// anywhere else is a character of its line, so a line it begins is no switch
// line, also at the start of the text once the blank lines before it are
// gone, and after a rewrite that drops them: the switch reads as it was set,
// every other line as it was.
TEST_F(CourseConfigTest, AByteOrderMarkCountsOnlyAtTheFilesStart)
{
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray on("\"EnableWebVoting\",\"True\"\r\n");
    const auto utf16 = [](const QString &text) {
        QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return QByteArray(encoder.encode(text));
    };
    const struct
    {
        const char *what;
        QByteArray content;
        bool on;
    } cases[] = {
        {"a mark at the start", mark + on, true},
        {"UTF-16 with its mark", utf16(QString::fromUtf8(on)), true},
        {"a U+FEFF after blank lines", "\r\n\r\n" + mark + on, false},
        {"a U+FEFF after the mark", mark + mark + on, false},
        {"a U+FEFF after the UTF-16 mark", utf16(QChar(0xFEFF) + QString::fromUtf8(on)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = config(c.content);
        EXPECT_EQ(modGeneralFunctions::CheckConfigFile(file), c.on);
        for (const bool set : {false, true, false}) {
            SCOPED_TRACE(set);
            ASSERT_TRUE(modGeneralFunctions::SetWebVoting(file, set));
            EXPECT_EQ(modGeneralFunctions::CheckConfigFile(file), set) << readFile(QStringLiteral("config.csv")).toStdString();
        }
        // The line the U+FEFF begins stays, as it was.
        if (!c.on) {
            const QByteArray written = readFile(QStringLiteral("config.csv"));
            EXPECT_EQ(written, mark + mark + "\"EnableWebVoting\",\"True\"\r\n\"EnableWebVoting\",\"False\"\r\n");
        }
    }
}

TEST_F(CourseConfigTest, AMissingFileIsNotCreatedAndAFailedWriteKeepsTheOld)
{
    EXPECT_FALSE(modGeneralFunctions::SetWebVoting(path(s("config.csv")), true));
    EXPECT_FALSE(QFileInfo::exists(path(s("config.csv"))));

    const QString file = config("\"EnableWebVoting\",\"True\"\r\n\"CourseName\",\"Physics\"\r\n");
    {
        AtomicWrite::FailAfter fail(10);
        EXPECT_FALSE(modGeneralFunctions::SetWebVoting(file, false));
    }
    EXPECT_EQ(readFile(QStringLiteral("config.csv")), QByteArray("\"EnableWebVoting\",\"True\"\r\n\"CourseName\",\"Physics\"\r\n"));
    EXPECT_EQ(QDir(dirPath()).entryList(QDir::Files | QDir::Hidden), QStringList{s("config.csv")});
}

// A "config.csv" far larger than any course's is neither read nor rewritten.
TEST_F(CourseConfigTest, AConfigFileLargerThanAnyCoursesIsLeftAlone)
{
    const QString file = config("\"EnableWebVoting\",\"True\"\r\n");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        // Holes, not bytes on the disk.
        ASSERT_TRUE(out.resize(modGeneralFunctions::kMaxConfigFileBytes));
    }
    EXPECT_TRUE(modGeneralFunctions::CheckConfigFile(file));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        ASSERT_TRUE(out.resize(modGeneralFunctions::kMaxConfigFileBytes + 1));
    }
    EXPECT_FALSE(modGeneralFunctions::CheckConfigFile(file));
    EXPECT_FALSE(modGeneralFunctions::SetWebVoting(file, false));
    EXPECT_EQ(QFileInfo(file).size(), modGeneralFunctions::kMaxConfigFileBytes + 1);
    EXPECT_EQ(LogFileUtils::RecentActions(s("\n")).split(u'\n').filter(file + s(": it is larger than 1 MB")).size(), 2);
}

// A "config.csv" that is a link out of its folder (to a private file) is
// neither read nor replaced: its target's text would otherwise be copied
// into the course folder. A pipe in its place is refused without waiting.
TEST_F(CourseConfigTest, AConfigFileLinkedOutOfItsFolderOrAPipeIsLeftAlone)
{
    QTemporaryDir outside;
    const QString secret = QDir(outside.path()).filePath(s("secret.txt"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\"EnableWebVoting\",\"True\"\r\nprivate text\r\n");
    }
    const QString link = path(s("config.csv"));
    ASSERT_TRUE(QFile::link(secret, link));
    EXPECT_FALSE(modGeneralFunctions::CheckConfigFile(link));
    EXPECT_FALSE(modGeneralFunctions::SetWebVoting(link, false));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\"EnableWebVoting\",\"True\"\r\nprivate text\r\n"));
    EXPECT_TRUE(LogFileUtils::RecentActions(s("\n")).contains(s("leads out of its folder")));

    // A link to a file beside it is followed, and replaced by the new file.
    writeFile(s("config-real.csv"), "\"EnableWebVoting\",\"False\"\r\n");
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(s("config-real.csv"), link));
    EXPECT_TRUE(modGeneralFunctions::SetWebVoting(link, true));
    EXPECT_TRUE(modGeneralFunctions::CheckConfigFile(link));

    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(FifoProbe::make(link));
    bool on = true;
    bool set = true;
    EXPECT_TRUE(FifoProbe::returns(link, [&] {
        on = modGeneralFunctions::CheckConfigFile(link);
        set = modGeneralFunctions::SetWebVoting(link, true);
    }));
    EXPECT_FALSE(on);
    EXPECT_FALSE(set);
}
