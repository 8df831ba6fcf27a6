// The roster module: the course system chosen by the setting, where its
// export lies, which exports the folder holds, the name parts, the look-ups
// and when the export is read.
#include "roster/studentroster.h"
#include "rostertestenv.h"
#include "support/logfileutils.h"

#include <gtest/gtest.h>

// Each row checks the three matches at once, letter case ignored: an empty part matches every
// text, the empty one included, while a non-empty part never matches the empty text.
TEST(StudentRosterText, StartsEndsAndContainsIgnoreCase)
{
    const struct
    {
        const char *text;
        const char *part;
        // What startsWith, endsWith and contains should give for this text and part.
        bool starts;
        bool ends;
        bool contains;
    } cases[] = {
        {"deleted A", "deleted", true, false, true},
        {"DELETED", "deleted", true, true, true},
        {"Question 3|Y", "|y", false, true, true},
        {"Question 3|N", "|Y", false, false, false},
        {"del", "deleted", false, false, false}, // shorter than the prefix
        {"", "", true, true, true},
        {"abc", "", true, true, true},
        {"", "a", false, false, false},
        {"L0912041030.csv", "l09", true, false, true},
        {"L0912041030.CSV", ".csv", false, true, true},
        {"Student First Name", "name", false, true, true},
        {"Student First Name", "FIRST", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " | " + c.part);
        EXPECT_EQ(StudentRoster::startsWith(s(c.text), s(c.part)), c.starts);
        EXPECT_EQ(StudentRoster::endsWith(s(c.text), s(c.part)), c.ends);
        EXPECT_EQ(StudentRoster::contains(s(c.text), s(c.part)), c.contains);
    }
}

// Each test gets a course folder of its own, set as the root folder by CourseTest, so exports
// written by one test never reach another.
class StudentRosterTest : public CourseTest
{
};

// The setting is matched with letter case ignored and outer blanks trimmed ("  bb80 "); an absent,
// empty or unknown value (Canvas, or "WebCT V" without its inner blank) falls back on General.
// "Blackboard" and "BB" both give Blackboard 6, and the three WebCT systems share class.txt.
TEST_F(StudentRosterTest, SettingChoosesTheSystemAndItsExport)
{
    const struct
    {
        // A null pointer leaves the setting unset, which differs from the empty string of a later
        // row.
        const char *cms; // nullptr: setting absent
        qint32 type;
        const char *file;
    } cases[] = {
        {nullptr, StudentRoster::TypeGeneral, "Roster.txt"},
        {"General", StudentRoster::TypeGeneral, "Roster.txt"},
        {"general", StudentRoster::TypeGeneral, "Roster.txt"},
        {"Canvas", StudentRoster::TypeGeneral, "Roster.txt"},
        {"", StudentRoster::TypeGeneral, "Roster.txt"},
        {"WebCT V", StudentRoster::TypeGeneral, "Roster.txt"}, // without its first blank
        {"Web CT V", StudentRoster::TypeWebCTVista, "class.txt"},
        {"Blackboard", StudentRoster::TypeBlackboard6, "gb_export.csv"},
        {"BB", StudentRoster::TypeBlackboard6, "gb_export.csv"},
        {"Angel", StudentRoster::TypeAngel, "gradebook.csv"},
        {"Moodle", StudentRoster::TypeMoodle, "MoodleRoster.txt"},
        {"Web CT CE 4.1", StudentRoster::TypeWebCT4, "class.txt"},
        {"Web CT CE 6.1", StudentRoster::TypeWebCT6, "class.txt"},
        {"BB73", StudentRoster::TypeBlackboard73, "gb_export.csv"},
        {"  bb80 ", StudentRoster::TypeBlackboard8, "gb_export.csv"},
        {"Sakai", StudentRoster::TypeSakai, "sakaigradebook.csv"},
        {"D2L", StudentRoster::TypeD2L, "gradesexport.csv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cms ? c.cms : "(absent)");
        // Clearing the preferences keeps the previous row's setting from leaking in; the
        // absent-setting row relies on it.
        Preferences::PrefsDictionary().clear();
        if (c.cms)
            setCMS(s(c.cms));
        EXPECT_EQ(StudentRoster::type(), c.type);
        // The export's name is looked for in the course folder, so the expected path is built from
        // the same folder.
        EXPECT_EQ(StudentRoster::rosterFile(), path(s(c.file)));
    }
}

// General is listed even with no Roster.txt, as long as the course folder exists.
TEST_F(StudentRosterTest, ExportsPresentInTheCourseFolder)
{
    EXPECT_EQ(StudentRoster::rostersPresent(), QStringList{QStringLiteral("General")});

    // One class.txt lists all three WebCT systems, since they read the same file.
    writeFile(QStringLiteral("class.txt"), "x");
    EXPECT_EQ(StudentRoster::rostersPresent(),
              (QStringList{QStringLiteral("General"), QStringLiteral("Web CT V"), QStringLiteral("Web CT CE 4.1"),
                           QStringLiteral("Web CT CE 6.1")}));

    QFile::remove(path(QStringLiteral("class.txt")));
    // A gb_export.csv lists "Blackboard" once, not each Blackboard system.
    writeFile(QStringLiteral("gb_export.csv"), "x");
    writeFile(QStringLiteral("gradesexport.csv"), "x");
    EXPECT_EQ(StudentRoster::rostersPresent(),
              (QStringList{QStringLiteral("General"), QStringLiteral("Blackboard"), QStringLiteral("D2L")}));

    // A course folder that does not exist lists nothing, not even General.
    AppInfo::setRootFolder(path(QStringLiteral("no such folder")));
    EXPECT_TRUE(StudentRoster::rostersPresent().isEmpty());
}

// The stored name is "family given": the first word ends at the first blank, and the rest drops
// the blanks after it ("Smith  Anne" gives "Anne") but keeps inner runs ("Anne  Marie"). A single
// word, like "1001", is both parts.
TEST(StudentRosterNames, PartsOfTheStoredDisplayName)
{
    const struct
    {
        const char *stored;
        const char *first;
        const char *last;
    } cases[] = {
        {"Smith Anne", "Smith", "Anne"},
        {"van_der_Berg Anne_Marie", "van_der_Berg", "Anne_Marie"},
        {"Smith Anne Marie", "Smith", "Anne Marie"},
        {"Smith  Anne", "Smith", "Anne"},
        {"Smith Anne  Marie", "Smith", "Anne  Marie"},
        {"Smith", "Smith", "Smith"},
        {"1001", "1001", "1001"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(StudentRoster::firstWordOf(s(c.stored)), s(c.first));
        EXPECT_EQ(StudentRoster::restOf(s(c.stored)), s(c.last));
    }
}

// The roster is sorted by name with letter case ignored, so "adams Carl" comes first; the IDs
// follow that order and the ID 2 stays listed twice.
TEST_F(StudentRosterTest, LooksUpStudentsByIdInNameOrder)
{
    writeFile(QStringLiteral("Roster.txt"), "Smith,Anne,1\r\nJones,Bob,2\r\nadams,Carl,3\r\nTwin,Ida,2\r\n");
    EXPECT_EQ(StudentRoster::studentCount(), 4);
    EXPECT_EQ(StudentRoster::studentIDs(), (QStringList{s("3"), s("2"), s("1"), s("2")}));
    EXPECT_EQ(StudentRoster::studentNames(),
              (QStringList{s("adams Carl"), s("Jones Bob"), s("Smith Anne"), s("Twin Ida")}));
    // Index 0 is ID 3, since "adams Carl" sorts first.
    EXPECT_EQ(StudentRoster::studentID(0), s("3"));
    // Index 4, equal to the count, and -1 are both out of range and give an empty ID.
    EXPECT_EQ(StudentRoster::studentID(4), QString());
    EXPECT_EQ(StudentRoster::studentID(-1), QString());
    // An ID listed twice is found at its first place in name order.
    EXPECT_EQ(StudentRoster::indexOfStudent(s("2")), 1);
    // An ID not in the roster gives -1, and its name, below, is empty.
    EXPECT_EQ(StudentRoster::indexOfStudent(s("9")), -1);
    EXPECT_EQ(StudentRoster::studentName(s("1")), s("Smith Anne"));
    // The first name is the first word of the stored name, here the family name Smith, and the
    // last name is the rest.
    EXPECT_EQ(StudentRoster::studentFirstName(s("1")), s("Smith"));
    EXPECT_EQ(StudentRoster::studentLastName(s("1")), s("Anne"));
    EXPECT_EQ(StudentRoster::studentName(s("nobody")), QString());
    EXPECT_EQ(StudentRoster::studentCount(), 4); // looking up changed nothing
}

// "AbC1" is found at index 1 because "Jones Bob" sorts before "Smith Anne".
TEST_F(StudentRosterTest, IdsCompareWithoutRegardToCase)
{
    writeFile(QStringLiteral("Roster.txt"), "Smith,Anne,AbC1\nJones,Bob,xYz\n");
    EXPECT_EQ(StudentRoster::indexOfStudent(s("abc1")), 1);
    EXPECT_EQ(StudentRoster::studentName(s("XYZ")), s("Jones Bob"));
}

// An export that yields nobody is not kept, so each change is read again; the first read that
// yields a student fixes the roster.
TEST_F(StudentRosterTest, AMissingExportIsReadAgainOnceItChangesAndALoadedOneStays)
{
    setCMS(s("Sakai"));
    // No sakaigradebook.csv yet: nobody, and nothing is kept, as the writes below show.
    EXPECT_EQ(StudentRoster::studentCount(), 0);
    // An export with a header only still yields nobody.
    writeFile(QStringLiteral("sakaigradebook.csv"), "\"Student ID\",\"Student Name\"\n");
    EXPECT_EQ(StudentRoster::studentCount(), 0);
    writeFile(QStringLiteral("sakaigradebook.csv"),
              "\"Student ID\",\"Student Name\",\"Quiz\"\n\"s1\",\"Smith, Anne\",\"9\"\n");
    // This is the first read with a student, so the roster is loaded from here on.
    EXPECT_EQ(StudentRoster::studentCount(), 1);

    // Loaded: a new export, another system or no export at all change
    // nothing until the next run.
    writeFile(QStringLiteral("sakaigradebook.csv"),
              "\"Student ID\",\"Student Name\",\"Quiz\"\n\"s1\",\"Smith, Anne\",\"9\"\n\"s2\",\"Jones, "
              "Bob\",\"9\"\n");
    EXPECT_EQ(StudentRoster::studentCount(), 1);
    QFile::remove(path(QStringLiteral("sakaigradebook.csv")));
    setCMS(s("General"));
    // With the export gone and the system switched to General, the Sakai student s1 is still the
    // whole roster.
    EXPECT_EQ(StudentRoster::studentIDs(), QStringList{s("s1")});
}

TEST_F(StudentRosterTest, NoCourseFolderMeansNoExport)
{
    // An empty root folder gives no export path, so nothing can be read.
    AppInfo::setRootFolder(QString());
    EXPECT_EQ(StudentRoster::rosterFile(), QString());
    EXPECT_EQ(StudentRoster::studentCount(), 0);
}

namespace {

qsizetype loggedWith(const QString &part)
{
    // Counts the recent log lines that hold `part`, joining the actions with line ends and
    // splitting them back.
    return LogFileUtils::RecentActions(QStringLiteral("\n")).split(QLatin1Char('\n')).filter(part).size();
}

} // namespace

// An export that gives nobody is parsed once for each content: fifty calls log its left-out line
// once, and a changed file logs it a second time.
TEST_F(StudentRosterTest, AnExportThatGivesNobodyIsReadOnceForEachChange)
{
    // One line of 5 MB and no line end: no row a class has.
    const QString leftOut = path(s("Roster.txt")) + s(": line 1 was left out as it is longer than 100,000 characters");
    writeFile(s("Roster.txt"), QByteArray(5 << 20, 'x'));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(StudentRoster::studentCount(), 0);
        EXPECT_EQ(StudentRoster::indexOfStudent(s("S1")), -1);
    }
    EXPECT_EQ(loggedWith(leftOut), 1);

    // Changed, and still nobody: read once more.
    writeFile(s("Roster.txt"), QByteArray(5 << 20, 'y') + "\n");
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(StudentRoster::studentCount(), 0);
    EXPECT_EQ(loggedWith(leftOut), 2);

    // Another system reads another export.
    setCMS(s("Sakai"));
    // Sakai's export is not in the folder, so the reason names sakaigradebook.csv, not Roster.txt.
    EXPECT_EQ(StudentRoster::studentCount(), 0);
    EXPECT_EQ(StudentRoster::noStudentToCall(),
              s("The course's roster \"sakaigradebook.csv\" is not in the course folder."));

    setCMS(s("General"));
    // A readable roster written after the failed reads is taken up: one student and no reason
    // given.
    writeFile(s("Roster.txt"), "Smith,Anne,S1\n");
    EXPECT_EQ(StudentRoster::studentCount(), 1);
    EXPECT_EQ(StudentRoster::noStudentToCall(), QString());
}

// Each row sets up one export and checks the reason roll call gives for having no student; a
// roster with a student gives an empty reason.
TEST_F(StudentRosterTest, WhyRollCallHasNoStudentNamesTheExport)
{
    QByteArray tooMany;
    // The bound i <= 20000 writes 20,001 students, one more than the 20,000 the reason names.
    for (int i = 0; i <= 20000; ++i)
        tooMany += "Family,Given,S" + QByteArray::number(i) + "\n";
    // 100,001 bytes is one past the 100,000-character line bound.
    const QByteArray longLine(100001, 'x');
    const struct
    {
        const char *what;
        const char *cms;
        const char *name;
        QByteArray bytes; // "folder": a folder in the export's place; "none": no export
        const char *why;
    } cases[] = {
        {"no export", "General", "Roster.txt", "none",
         "The course's roster \"Roster.txt\" is not in the course folder."},
        {"a folder", "General", "Roster.txt", "folder",
         "The roster \"Roster.txt\" in the course folder could not be read: it is a folder, not a file."},
        {"an empty file", "General", "Roster.txt", "", "The roster \"Roster.txt\" lists no student."},
        {"only a comment", "General", "Roster.txt", "!Smith,Anne,S1\r\n",
         "The roster \"Roster.txt\" lists no student."},
        {"headings only", "SAKAI", "sakaigradebook.csv", "\"Student ID\",\"Student Name\"\n",
         "The roster \"sakaigradebook.csv\" lists no student."},
        {"one line too long", "General", "Roster.txt", longLine,
         "The roster \"Roster.txt\" gives no student: line 1 was left out as it is longer than 100,000 characters."},
        {"two lines too long", "General", "Roster.txt", "\n" + longLine + "\n" + longLine,
         "The roster \"Roster.txt\" gives no student: 2 lines were left out, the first (line 2) as it is longer "
         "than 100,000 characters."},
        {"too many students", "General", "Roster.txt", tooMany,
         "The roster \"Roster.txt\" was not read: it lists more than 20,000 students."},
        // Comma-separated where TABs belong: rows without an ID.
        {"no row with an ID", "Moodle", "MoodleRoster.txt",
         "First name,Surname,ID number,Email address\nAnne,Smith,77,a\n",
         "No row of the roster \"MoodleRoster.txt\" gives a student ID."},
        {"a student", "General", "Roster.txt", "Smith,Anne,S1\n" + longLine, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Without a fresh state a roster loaded by an earlier row would stay, as the test above
        // shows, and every later row would see it.
        TestEnv::renewState();
        AppInfo::setRootFolder(dirPath());
        // Both calls are needed: an earlier row may have left a folder or a file in the export's
        // place.
        QDir(path(s(c.name))).removeRecursively();
        QFile::remove(path(s(c.name)));
        setCMS(s(c.cms));
        // "folder" and "none" are markers compared by content, not bytes to be written.
        if (c.bytes == "folder")
            QDir().mkpath(path(s(c.name)));
        else if (c.bytes != "none")
            writeFile(s(c.name), c.bytes);
        // The last row has a student, so its reason is empty even though its long second line was
        // left out.
        EXPECT_EQ(StudentRoster::noStudentToCall(), s(c.why));
    }
    // What was left out of a roster that has students is said in the log.
    EXPECT_EQ(loggedWith(path(s("Roster.txt")) + s(": line 2 was left out as it is longer than 100,000 characters")),
              1);
}
