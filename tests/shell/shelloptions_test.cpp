/*
 * Checks how the shell reads its command line. ShellOptions::parse is given argument lists and a
 * working folder, and the tests compare the flags, the resolved absolute paths, the crowd size and
 * whether an error was set. Further tests cover crowd options without --simulate, the ranges and
 * defaults in the help text, and the choice of root folder. They also cover path problems found on
 * disk and the xvfb-run command DisplayCheck puts in its message.
 */
#include "shell/displaycheck.h"
#include "shell/shelloptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ShellOptionsTest, ReadsTheCommandLine)
{
    const QString here = QStringLiteral("/home/teacher/work");
    // In each row, the expected simulate flag, paths and crowd are checked only when no error is
    // expected. Relative paths resolve against here: "demo/course" becomes
    // /home/teacher/work/demo/course and "../s.json" becomes /home/teacher/s.json, while
    // "/srv/bio101/" loses its trailing slash. A crowd of 0 is accepted, but 1001, -3 and "many"
    // are errors, as are crowd-seconds 0, an empty or missing course, an unknown option and a
    // stray word.
    const struct
    {
        QStringList args;
        bool simulate;
        QString course;
        QString settings;
        int crowd;
        bool error;
    } rows[] = {
        {{}, false, {}, {}, 12, false},
        {{QStringLiteral("--simulate")}, true, {}, {}, 12, false},
        {{QStringLiteral("--simulate"), QStringLiteral("--course"), QStringLiteral("demo/course")},
         true,
         QStringLiteral("/home/teacher/work/demo/course"),
         {},
         12,
         false},
        {{QStringLiteral("--course=/srv/bio101/"), QStringLiteral("--settings"), QStringLiteral("../s.json")},
         false,
         QStringLiteral("/srv/bio101"),
         QStringLiteral("/home/teacher/s.json"),
         12,
         false},
        {{QStringLiteral("--simulate"), QStringLiteral("--crowd"), QStringLiteral("40")}, true, {}, {}, 40, false},
        {{QStringLiteral("--simulate"), QStringLiteral("--crowd"), QStringLiteral("0")}, true, {}, {}, 0, false},
        {{QStringLiteral("--simulate"), QStringLiteral("--crowd"), QStringLiteral("many")}, true, {}, {}, 12, true},
        {{QStringLiteral("--simulate"), QStringLiteral("--crowd"), QStringLiteral("-3")}, true, {}, {}, 12, true},
        {{QStringLiteral("--simulate"), QStringLiteral("--crowd"), QStringLiteral("1001")}, true, {}, {}, 12, true},
        {{QStringLiteral("--simulate"), QStringLiteral("--crowd-seconds"), QStringLiteral("0")}, true, {}, {}, 12, true},
        {{QStringLiteral("--course")}, false, {}, {}, 12, true},
        {{QStringLiteral("--course=")}, false, {}, {}, 12, true},
        {{QStringLiteral("--bogus")}, false, {}, {}, 12, true},
        {{QStringLiteral("stray")}, false, {}, {}, 12, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
        // The list starts with the program name, as a real argument list does, so parse sees only
        // the row's words after it.
        const ShellOptions o = ShellOptions::parse(QStringList{QStringLiteral("tallix")} + row.args, here);
        // Only whether an error was set is compared here; its wording is not checked.
        EXPECT_EQ(!o.error.isEmpty(), row.error);
        if (row.error)
            continue;
        EXPECT_EQ(o.simulate, row.simulate);
        EXPECT_EQ(o.courseFolder, row.course);
        EXPECT_EQ(o.settingsFile, row.settings);
        EXPECT_EQ(o.crowdSize, row.crowd);
    }
}

TEST(ShellOptionsTest, ACrowdWithoutTheSimulatedBaseIsToldNotIgnored)
{
    // Each form must be refused: a crowd option with a separate value, one written with "=", and
    // one that follows another option.
    for (const QStringList &args : {QStringList{QStringLiteral("--crowd"), QStringLiteral("40")},
                                    QStringList{QStringLiteral("--crowd-seconds=9")},
                                    QStringList{QStringLiteral("--course"), QStringLiteral("c"), QStringLiteral("--crowd=3")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const ShellOptions o = ShellOptions::parse(QStringList{QStringLiteral("tallix")} + args, QStringLiteral("/tmp"));
        EXPECT_TRUE(o.error.contains(QStringLiteral("works only with --simulate"))) << o.error.toStdString();
    }
}

TEST(ShellOptionsTest, TheHelpGivesEachNumbersRangeAndDefault)
{
    const QString help = ShellOptions::parse({QStringLiteral("tallix"), QStringLiteral("--help")}, QStringLiteral("/tmp")).helpText;
    const QStringList lines = help.split(QLatin1Char('\n'));
    // A line whose trimmed text starts with '-' opens an option's block, which is kept only if
    // that line holds the option followed by a space. For example, "--crowd <N> " does not match
    // the "--crowd-seconds <T>" line, so the two descriptions stay apart.
    const auto optionText = [&](const QString &option) {
        // The option's line and the lines that continue its description.
        QString text;
        bool in = false;
        for (const QString &line : lines) {
            if (line.trimmed().startsWith(QLatin1Char('-')))
                in = line.contains(option + QLatin1Char(' '));
            if (in)
                text += line.simplified() + QLatin1Char(' ');
        }
        return text;
    };
    // These ranges agree with the parse table: a crowd of 0 passes, 1001 fails, and the default is
    // 12; seconds of 0 fail.
    const QString crowd = optionText(QStringLiteral("--crowd <N>"));
    EXPECT_TRUE(crowd.contains(QStringLiteral("0 to 1000"))) << crowd.toStdString();
    EXPECT_TRUE(crowd.contains(QStringLiteral("default 12"))) << crowd.toStdString();
    EXPECT_TRUE(crowd.contains(QStringLiteral("--simulate"))) << crowd.toStdString();
    const QString seconds = optionText(QStringLiteral("--crowd-seconds <T>"));
    EXPECT_TRUE(seconds.contains(QStringLiteral("1 to 3600"))) << seconds.toStdString();
    EXPECT_TRUE(seconds.contains(QStringLiteral("default 5"))) << seconds.toStdString();
}

TEST(ShellOptionsTest, RootFolderIsTheProgramsUnlessACourseIsNamed)
{
    const QString program = QStringLiteral("/opt/tallix/bin");
    // Without a course, the program's folder is returned as given; with "--course c", it is c
    // resolved against /tmp.
    EXPECT_EQ(ShellOptions::parse({QStringLiteral("tallix")}, QStringLiteral("/tmp")).rootFolder(program), program);
    EXPECT_EQ(ShellOptions::parse({QStringLiteral("tallix"), QStringLiteral("--course"), QStringLiteral("c")},
                                  QStringLiteral("/tmp"))
                  .rootFolder(program),
              QStringLiteral("/tmp/c"));
}

TEST(ShellOptionsTest, ACourseOrSettingsPathThatCannotServeIsToldForWhatItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    {
        // The inner scope creates notes.txt as an empty file and closes it before any parsing.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString missing = dir.filePath(QStringLiteral("gone"));
    const struct
    {
        QStringList args;
        QString problem;
    } rows[] = {
        {{QStringLiteral("--course"), folder, QStringLiteral("--settings"), file}, {}},
        // A settings file yet to be made is fine: the first save makes it.
        {{QStringLiteral("--settings"), missing}, {}},
        {{QStringLiteral("--course"), missing}, QStringLiteral("Course folder not found: ") + missing},
        {{QStringLiteral("--course"), file}, QStringLiteral("Course folder is a file, not a folder: ") + file},
        {{QStringLiteral("--settings"), folder}, QStringLiteral("Settings file is a folder, not a file: ") + folder},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
        const ShellOptions o = ShellOptions::parse(QStringList{QStringLiteral("tallix")} + row.args, QDir::rootPath());
        // Every row parses without error: what is on disk is reported only by pathProblem, and an
        // empty text means no problem.
        ASSERT_TRUE(o.error.isEmpty());
        EXPECT_EQ(o.pathProblem().toStdString(), row.problem.toStdString());
    }
}

TEST(DisplayCheckTest, TheSuggestedCommandIsTheOneGivenUnderAVirtualXServer)
{
    const struct
    {
        QStringList command;
        QString suggested;
    } rows[] = {
        {{QStringLiteral("tallix")}, QStringLiteral("    xvfb-run -a tallix\n")},
        {{QStringLiteral("./tallix"), QStringLiteral("--course"), QStringLiteral("/srv/bio101")},
         QStringLiteral("    xvfb-run -a ./tallix --course /srv/bio101\n")},
        {{QStringLiteral("tallix"), QStringLiteral("--simulate"), QStringLiteral("--crowd=40")},
         QStringLiteral("    xvfb-run -a tallix --simulate --crowd=40\n")},
        // Words the shell would split or expand come back quoted.
        {{QStringLiteral("/opt/my apps/tallix"), QStringLiteral("--course"), QStringLiteral("Bio 101 (Tom's)")},
         QStringLiteral("    xvfb-run -a '/opt/my apps/tallix' --course 'Bio 101 (Tom'\\''s)'\n")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command.join(QLatin1Char(' ')).toStdString());
        // Each suggested line is indented four spaces and ends in a newline. A word with spaces,
        // parentheses or an apostrophe is put in single quotes, and an apostrophe inside is
        // written as the four characters '\'' (close, escaped quote, reopen).
        const QString message = DisplayCheck::noDisplayMessage(row.command);
        EXPECT_TRUE(message.contains(row.suggested)) << message.toStdString();
        // Nothing the user did not give: the simulated base only when asked.
        EXPECT_EQ(message.contains(QStringLiteral("--simulate")), row.command.contains(QStringLiteral("--simulate")));
    }
}
