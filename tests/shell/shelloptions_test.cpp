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
        {{QStringLiteral("--crowd"), QStringLiteral("40")}, false, {}, {}, 40, false},
        {{QStringLiteral("--crowd"), QStringLiteral("many")}, false, {}, {}, 12, true},
        {{QStringLiteral("--crowd"), QStringLiteral("-3")}, false, {}, {}, 12, true},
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

TEST(ShellOptionsTest, RootFolderIsTheProgramsUnlessACourseIsNamed)
{
    const QString program = QStringLiteral("/opt/tallix/bin");
    EXPECT_EQ(ShellOptions::parse({QStringLiteral("tallix")}, QStringLiteral("/tmp")).rootFolder(program), program);
    EXPECT_EQ(ShellOptions::parse({QStringLiteral("tallix"), QStringLiteral("--course"), QStringLiteral("c")},
                                  QStringLiteral("/tmp"))
                  .rootFolder(program),
              QStringLiteral("/tmp/c"));
}
