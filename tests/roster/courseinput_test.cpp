// The roster's files in the course folder are outside input: a named pipe
// in place of an export or of "SystemSettings.txt" is refused in the log,
// never waited on, and a link that leads out of the course folder is not
// read.
#include "fifoprobe.h"
#include "roster/previouscms.h"
#include "roster/rosterexports.h"
#include "roster/studentroster.h"
#include "rostertestenv.h"
#include "support/logfileutils.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList loggedWith(const QString &part)
{
    return LogFileUtils::RecentActions(QStringLiteral("\n")).split(QLatin1Char('\n')).filter(part);
}

} // namespace

class RosterInputTest : public CourseTest
{
};

TEST_F(RosterInputTest, APipeInPlaceOfAnExportIsRefused)
{
    // Every system's export file, D2L's own reader included.
    const struct
    {
        qint32 type;
        const char *name;
    } cases[] = {
        {StudentRoster::TypeGeneral, "Roster.txt"},   {StudentRoster::TypeWebCTVista, "class.txt"},
        {StudentRoster::TypeBlackboard8, "gb_export.csv"}, {StudentRoster::TypeAngel, "gradebook.csv"},
        {StudentRoster::TypeMoodle, "MoodleRoster.txt"}, {StudentRoster::TypeSakai, "sakaigradebook.csv"},
        {StudentRoster::TypeD2L, "gradesexport.csv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(FifoProbe::make(file));
        QString text = s("not read");
        EXPECT_TRUE(FifoProbe::returns(file, [&] { text = RosterExports::readExport(c.type, file); }));
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(loggedWith(file + s(": it is a named pipe")).size(), 1);
    }
}

TEST_F(RosterInputTest, APipeInPlaceOfThePreviousSystemFileIsRefused)
{
    const QString file = path(s("SystemSettings.txt"));
    ASSERT_TRUE(FifoProbe::make(file));
    QString previous = s("not read");
    EXPECT_TRUE(FifoProbe::returns(file, [&] { previous = modGeneralFunctions::GetPreviousCMS(); }));
    EXPECT_TRUE(previous.isEmpty());
    EXPECT_EQ(loggedWith(s("it is a named pipe")).size(), 1);
}

TEST_F(RosterInputTest, AnExportLinkedOutOfTheCourseFolderIsNotRead)
{
    QTemporaryDir elsewhere;
    const QString secret = QDir(elsewhere.path()).filePath(s("secret.csv"));
    QFile out(secret);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Private,Person,pp1\n");
    out.close();
    ASSERT_TRUE(QFile::link(secret, path(s("Roster.txt"))));
    ASSERT_TRUE(QFile::link(secret, path(s("SystemSettings.txt"))));
    EXPECT_TRUE(RosterExports::readExport(StudentRoster::TypeGeneral, path(s("Roster.txt"))).isEmpty());
    EXPECT_TRUE(modGeneralFunctions::GetPreviousCMS().isEmpty());
    EXPECT_EQ(loggedWith(s("leads out of its folder")).size(), 2);
    // A link inside the course folder is read.
    writeFile(s("exports/Roster.txt"), "Anne,Smith,as1\n");
    ASSERT_TRUE(QFile::remove(path(s("Roster.txt"))));
    ASSERT_TRUE(QFile::link(s("exports/Roster.txt"), path(s("Roster.txt"))));
    EXPECT_EQ(RosterExports::readExport(StudentRoster::TypeGeneral, path(s("Roster.txt"))), s("Anne,Smith,as1\n"));
}
