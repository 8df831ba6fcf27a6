#include "shell/shelloptions.h"

#include <gtest/gtest.h>

TEST(ShellOptionsTest, ReadsTheCommandLine)
{
    const QString here = QStringLiteral("/home/teacher/work");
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
        const ShellOptions o = ShellOptions::parse(QStringList{QStringLiteral("tallix")} + row.args, here);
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
    EXPECT_EQ(ShellOptions::parse({QStringLiteral("tallix")}, QStringLiteral("/tmp")).rootFolder(program), program);
    EXPECT_EQ(ShellOptions::parse({QStringLiteral("tallix"), QStringLiteral("--course"), QStringLiteral("c")},
                                  QStringLiteral("/tmp"))
                  .rootFolder(program),
              QStringLiteral("/tmp/c"));
}
