// The roster's files in the course folder are outside input: a named pipe
// in place of an export or of "SystemSettings.txt" is refused in the log,
// never waited on, a link that leads out of the course folder is not read,
// and an export larger than any roster is refused unread.
#include "fifoprobe.h"
#include "roster/previouscms.h"
#include "roster/rosterexports.h"
#include "roster/studentroster.h"
#include "rostertestenv.h"
#include "support/logfileutils.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace {

// Gives the lines of the recent-actions log that contain part, so that a test can count how often
// one refusal was logged.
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
        // The reader runs inside FifoProbe::returns, which must report true, and it must hand back
        // empty text.
        EXPECT_TRUE(FifoProbe::returns(file, [&] { text = RosterExports::readExport(c.type, file); }));
        EXPECT_TRUE(text.isEmpty());
        // Exactly one log line names this file as a named pipe.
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
    // Exactly one pipe refusal is logged for the remembered-system file, and no system is read.
    EXPECT_EQ(loggedWith(s("it is a named pipe")).size(), 1);
}

TEST_F(RosterInputTest, AnExportLinkedOutOfTheCourseFolderIsNotRead)
{
    QTemporaryDir elsewhere;
    // A file outside the course folder that both links below point at.
    const QString secret = writeElsewhere(elsewhere, s("secret.csv"), "Private,Person,pp1\n");
    ASSERT_TRUE(QFile::link(secret, path(s("Roster.txt"))));
    ASSERT_TRUE(QFile::link(secret, path(s("SystemSettings.txt"))));
    EXPECT_TRUE(RosterExports::readExport(StudentRoster::TypeGeneral, path(s("Roster.txt"))).isEmpty());
    EXPECT_TRUE(modGeneralFunctions::GetPreviousCMS().isEmpty());
    // One log line for each of the two links.
    EXPECT_EQ(loggedWith(s("leads out of its folder")).size(), 2);
    // A link inside the course folder is read.
    writeFile(s("exports/Roster.txt"), "Anne,Smith,as1\n");
    ASSERT_TRUE(QFile::remove(path(s("Roster.txt"))));
    ASSERT_TRUE(QFile::link(s("exports/Roster.txt"), path(s("Roster.txt"))));
    EXPECT_EQ(RosterExports::readExport(StudentRoster::TypeGeneral, path(s("Roster.txt"))), s("Anne,Smith,as1\n"));
}

TEST_F(RosterInputTest, AnExportLargerThanAnyRosterIsRefusedUnread)
{
    // Desire2Learn's export has a reader of its own.
    const struct
    {
        const char *cms;
        qint32 type;
        const char *name;
    } cases[] = {
        {"General", StudentRoster::TypeGeneral, "Roster.txt"},
        {"D2L", StudentRoster::TypeD2L, "gradesexport.csv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // State is renewed for each case and the root is set again to this folder, so the second
        // case starts as the first did.
        TestEnv::renewState();
        AppInfo::setRootFolder(dirPath());
        setCMS(s(c.cms));
        const QString file = path(s(c.name));
        // Holes, not bytes on the disk: the size is what counts.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // A file of exactly kMaxExportBytes is accepted; being all zero bytes, it reads back as
        // that many characters.
        ASSERT_TRUE(out.resize(RosterExports::kMaxExportBytes));
        out.close();
        EXPECT_EQ(RosterExports::readExport(c.type, file).size(), RosterExports::kMaxExportBytes);

        // One byte past the limit is refused unread, and the reason comes back through why.
        ASSERT_TRUE(out.resize(RosterExports::kMaxExportBytes + 1));
        QString why;
        EXPECT_TRUE(RosterExports::readExport(c.type, file, &why).isEmpty());
        EXPECT_EQ(why, s("it is larger than 16 MB"));
        // A refused export leaves the roster with no students.
        EXPECT_EQ(StudentRoster::studentCount(), 0);
        EXPECT_EQ(loggedWith(file + s(": it is larger than 16 MB")).size(), 2);
        EXPECT_EQ(StudentRoster::noStudentToCall(),
                  s("The roster \"") + s(c.name)
                      + s("\" in the course folder could not be read: it is larger than 16 MB."));
    }
}

TEST_F(RosterInputTest, APreviousSystemFileLargerThanTheProgramWritesIsRefusedUnread)
{
    const QString file = path(s("SystemSettings.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("PrevCMS = BB80\n");
    // Holes, not bytes on the disk.
    ASSERT_TRUE(out.resize(modGeneralFunctions::kMaxSystemSettingsBytes));
    out.close();
    EXPECT_EQ(modGeneralFunctions::GetPreviousCMS(), s("BB80"));
    ASSERT_TRUE(out.resize(modGeneralFunctions::kMaxSystemSettingsBytes + 1));
    EXPECT_TRUE(modGeneralFunctions::GetPreviousCMS().isEmpty());
    EXPECT_EQ(loggedWith(file + s(": it is larger than 64 KB")).size(), 1);
}

TEST_F(RosterInputTest, APipeInPlaceOfTheExportIsLookedAtOnceAndToldInRollCall)
{
    const QString file = path(s("Roster.txt"));
    ASSERT_TRUE(FifoProbe::make(file));
    QString why;
    EXPECT_TRUE(FifoProbe::returns(file, [&] {
        // Twenty counts in a row still log the pipe only once, so the pipe is looked at a single
        // time and not at each count.
        for (int i = 0; i < 20; ++i)
            StudentRoster::studentCount();
        why = StudentRoster::noStudentToCall();
    }));
    EXPECT_EQ(loggedWith(file + s(": it is a named pipe")).size(), 1);
    EXPECT_EQ(why,
              s("The roster \"Roster.txt\" in the course folder could not be read: it is a named pipe, not a file."));
}
