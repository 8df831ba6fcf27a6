// The course systems' exports: one small export of each system, in the
// encodings and line ends those systems write, read into the roster; the
// line rules of each format; the column map; the Blackboard name cells.
#include "roster/rosterexports.h"
#include "roster/studentroster.h"
#include "rostertestenv.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using RosterExports::Student;

namespace {

// Expected students as "id|name".
QStringList rows(const QStringList &ids, const QStringList &names)
{
    QStringList out;
    for (qsizetype i = 0; i < ids.size(); ++i)
        out << ids.at(i) + QLatin1Char('|') + (i < names.size() ? names.at(i) : QStringLiteral("<none>"));
    return out;
}

QStringList rows(const QList<Student> &students)
{
    QStringList out;
    for (const Student &st : students)
        out << st.id + QLatin1Char('|') + st.name;
    return out;
}

QStringList expected(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *e : list)
        out << s(e);
    return out;
}

} // namespace

class ExportFixtureTest : public CourseTest
{
};

TEST_F(ExportFixtureTest, EachSystemsExportReadsToItsStudents)
{
    const struct
    {
        const char *cms;
        const char *fixture;
        const char *exportName;
        QStringList students; // in roster order: by name, letter case ignored
    } cases[] = {
        // CR-only line ends; a comment line and a blank line skipped.
        {"General", "general/Roster.txt", "Roster.txt",
         expected({"1004|1004", "1005|Carl_Adams", "1003|jones Bob", "1006|Müller Jürgen", "1001|Smith Anne",
                   "1002|van_der_Berg Anne_Marie"})},
        // UTF-8 with a byte-order mark; the same file for the three WebCT
        // systems. The ID's leading blank is kept; no ID gives the e-mail;
        // three fields are too few.
        {"Web CT V", "webct/class.txt", "class.txt",
         expected({"jdoe@example.edu|Doe John", " bnguyen|Nguyen Bao", "soneil|O'Neil Siobhán",
                   "asmith|Smith Anne_Marie"})},
        {"Web CT CE 4.1", "webct/class.txt", "class.txt",
         expected({"jdoe@example.edu|Doe John", " bnguyen|Nguyen Bao", "soneil|O'Neil Siobhán",
                   "asmith|Smith Anne_Marie"})},
        {"Web CT CE 6.1", "webct/class.txt", "class.txt",
         expected({"jdoe@example.edu|Doe John", " bnguyen|Nguyen Bao", "soneil|O'Neil Siobhán",
                   "asmith|Smith Anne_Marie"})},
        // An older system's names, one byte a character (Windows-1252, so
        // its curly apostrophe too); no user name in parentheses makes the ID
        // from the name; one field is too few.
        {"BB", "blackboard6/gb_export.csv", "gb_export.csv",
         expected({"GarçonRené|Garçon René", "jmuller|Müller Jürgen", "sobrien|O’Brien Seán",
                   "asmith|Smith Anne"})},
        {"BB73", "blackboard6/gb_export.csv", "gb_export.csv",
         expected({"GarçonRené|Garçon René", "jmuller|Müller Jürgen", "sobrien|O’Brien Seán",
                   "asmith|Smith Anne"})},
        // UTF-16LE with a byte-order mark; the ID is the user name, not the
        // student number; two fields are too few.
        {"BB80", "blackboard8/gb_export.csv", "gb_export.csv",
         expected({"asmith|Smith Anne", "wzhang|Zhang Wei", "balund|Ålund Björn"})},
        {"Angel", "angel/gradebook.csv", "gradebook.csv",
         expected({"mdelacruz|de_la_Cruz María_José", "mlee|Lee Min-jun", "asmith|Smith Anne"})},
        // TAB-separated, the ID from the e-mail column; a line without that
        // column reads it as empty and takes its ID from the name.
        {"Moodle", "moodle/MoodleRoster.txt", "MoodleRoster.txt",
         expected({"zbronte@example.edu|Brontë Zoë", "bjones@example.edu|Jones Bob", "ShortAnn|Short Ann",
                   "asmith@example.edu|Smith Anne_Marie"})},
        {"SAKAI", "sakai/sakaigradebook.csv", "sakaigradebook.csv",
         expected({"s1002|Jones Bob", "s1003|Kowalski Zofia", "s1001|Smith Anne"})},
        // Its byte-order mark is not looked for and stays in the first
        // heading, which names no column.
        {"D2L", "d2l/gradesexport.csv", "gradesexport.csv",
         expected({"chen.li|Chen Li", "bjones|Jones Bob", "asmith|Smith Anne"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.cms) + " " + c.fixture);
        TestEnv::renewState();
        AppInfo::setRootFolder(dirPath());
        for (const char *name : {"Roster.txt", "class.txt", "gb_export.csv", "gradebook.csv", "MoodleRoster.txt",
                                 "sakaigradebook.csv", "gradesexport.csv"})
            QFile::remove(path(s(name)));
        setCMS(s(c.cms));
        copyFixture(s(c.fixture), s(c.exportName));
        EXPECT_EQ(rows(StudentRoster::studentIDs(), StudentRoster::studentNames()), c.students);
    }
}

TEST(ExportLines, EachFormatsLineRules)
{
    const QChar tab(u'\t');
    const struct
    {
        qint32 type;
        QString text;
        QStringList students; // in file order
    } cases[] = {
        // General: no header; one, two or three and more fields.
        {StudentRoster::TypeGeneral, s("1001"), expected({"1001|1001"})},
        {StudentRoster::TypeGeneral, s("1001,Anne Smith"), expected({"1001|Anne_Smith"})},
        {StudentRoster::TypeGeneral, s("Smith,Anne,1001"), expected({"1001|Smith Anne"})},
        {StudentRoster::TypeGeneral, s("van der Berg, Anne Marie, 1001, x"), expected({"1001|van_der_Berg Anne_Marie"})},
        {StudentRoster::TypeGeneral, s("Smith,Anne,10 01"), expected({"10_01|Smith Anne"})},
        {StudentRoster::TypeGeneral, s("Smith, \"Anne,\" 1001"), expected({"1001|Smith Anne"})},
        {StudentRoster::TypeGeneral, s(",,"), expected({"|"})},
        {StudentRoster::TypeGeneral, s("!Smith,Anne,1001\n  \n !x,y,2"), expected({"2|!x y"})},
        // WebCT: the column map; fewer than four fields skipped.
        {StudentRoster::TypeWebCTVista,
         s("\"Last Name\",\"First Name\",\"User ID\",\"Email Address\"\n"
           "\"Smith\",\"Anne Marie\",\"asmith\",\"am\"\n\"Smith\",\"Anne\",\"\",\"am\"\n\"Smith\",\"Anne\",\"asmith\""),
         expected({"asmith|Smith Anne_Marie", "am|Smith Anne"})},
        {StudentRoster::TypeWebCT4, s("Last Name,First Name,Email Address,Notes\nSmith,Anne,am@x,n"),
         expected({"am@x|Smith Anne"})},
        {StudentRoster::TypeWebCT6, s("A,B,C,D\nSmith,Anne,asmith,z"), expected({"asmith|Smith Anne"})},
        // Angel: the second Name heading, after Overall, is not read.
        {StudentRoster::TypeAngel, s("Name,User ID,Overall,Name\n\"Smith, Anne\",asmith,95,x"),
         expected({"asmith|Smith Anne"})},
        // Moodle: TAB-separated; three columns are too few.
        {StudentRoster::TypeMoodle,
         s("First name") + tab + s("Surname") + tab + s("ID number") + tab + s("Email address\n") + s("Anne Marie")
             + tab + s("Smith") + tab + s("77") + tab + s("asmith"),
         expected({"asmith|Smith Anne_Marie"})},
        {StudentRoster::TypeMoodle,
         s("First name") + tab + s("Surname") + tab + s("Email address\n") + s("Anne") + tab + s("Smith") + tab
             + s("asmith"),
         {}},
        // A comma-separated Moodle export names only the given-name column:
        // nobody has an ID or a name.
        {StudentRoster::TypeMoodle, s("First name,Surname,ID number,Email address\nAnne,Smith,77,asmith"),
         expected({"|"})},
        // Sakai: the name cell counts as two fields; ID and name alone are
        // three and skipped.
        {StudentRoster::TypeSakai,
         s("\"Student ID\",\"Student Name\",\"Quiz 1\"\n\"s1001\",\"Smith, Anne\",\"9\"\n\"s1002\",\"Jones, Bob\""),
         expected({"s1001|Smith Anne"})},
        // Desire2Learn: the ID from the user name, else from column 0.
        {StudentRoster::TypeD2L,
         s("OrgDefinedId,Username,Last Name,First Name,Email,End-of-Line Indicator\n1001,asmith,Smith,Anne,x,#"),
         expected({"asmith|Smith Anne"})},
        {StudentRoster::TypeD2L, s("OrgDefinedId,Login,Last Name,First Name,Email\n1001,asmith,Smith,Anne,x"),
         expected({"1001|Smith Anne"})},
        // Blackboard 6 to 7.3: the header is not read; one field is too few.
        {StudentRoster::TypeBlackboard6, s("whatever\n\"Smith, Anne (asmith)\",95\n\"Smith, Anne\",95\nSolo"),
         expected({"asmith|Smith Anne", "SmithAnne|Smith Anne"})},
        // Blackboard 8 and above: the user name is the ID; two fields are too
        // few.
        {StudentRoster::TypeBlackboard8,
         s("\"Last Name\",\"First Name\",\"Username\",\"Student ID\"\n\"Smith\",\"Anne\",\"asmith\",\"1001\"\n"
           "\"Jones\",\"Bob\""),
         expected({"asmith|Smith Anne"})},
        // Without its user-name column each line still adds a student with
        // neither ID nor name.
        {StudentRoster::TypeBlackboard8, s("\"Last Name\",\"First Name\",\"Student ID\"\n\"Smith\",\"Anne\",\"1001\""),
         expected({"|"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(rows(RosterExports::parse(c.type, c.text)), c.students);
    }
}

TEST(ExportLines, AMoodleExportWhoseLastRowEndsInEmptyCellsKeepsThatStudent)
{
    // The last row's trailing TABs are its empty cells: without them it
    // would fall below the four fields a Moodle row needs.
    const QString tab = s("\t");
    const QString header = s("First name") + tab + s("Surname") + tab + s("Email address") + tab + s("Group");
    for (const char *end : {"", "\n", "\r\n", "\n\n  \n"}) {
        SCOPED_TRACE(end);
        const QString text = header + s("\nAnne") + tab + s("Smith") + tab + s("asmith") + tab + s("g1\n")
                             + s("Bob") + tab + s("Jones") + tab + s("bjones") + tab + s(end);
        EXPECT_EQ(rows(RosterExports::parse(StudentRoster::TypeMoodle, text)),
                  expected({"asmith|Smith Anne", "bjones|Jones Bob"}));
    }
}

TEST(ExportLines, ACellPastTheEndOfALineReadsAsEmpty)
{
    // Each header names a column that the short data line does not reach;
    // the line reads that cell as empty and never fails.
    const struct
    {
        qint32 type;
        const char *text;
        QStringList students;
    } cases[] = {
        // The e-mail column past the line: the ID falls back on the name.
        {StudentRoster::TypeWebCTVista, "Notes,Last Name,First Name,Other,Email Address\nx,Smith,Anne,y",
         expected({"SmithAnne|Smith Anne"})},
        // No "Name" heading: the name cells are not known.
        {StudentRoster::TypeAngel, "User ID,Overall\nasmith,95", expected({"95|95"})},
        {StudentRoster::TypeSakai, "\"Quiz\",\"Student ID\",\"x\",\"y\",\"Student Name\"\n\"9\",\"s1\",\"a\",\"b\"",
         expected({"s1|s1"})},
        {StudentRoster::TypeD2L, "a,b,c,Username,Last Name,First Name\n1,2,3,asmith", expected({"asmith|asmith"})},
        {StudentRoster::TypeBlackboard8, "a,b,Username,Last Name,First Name\n1,2,asmith", expected({"asmith|asmith"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rows(RosterExports::parse(c.type, s(c.text))), c.students);
    }
}

TEST(ExportHeaders, WebCTColumnMap)
{
    const struct
    {
        const char *header;
        int first;
        int last;
        int user;
        int email; // -1: no "Email" key
    } cases[] = {
        {"\"Last Name\",\"First Name\",\"User ID\",\"Email Address\"", 1, 0, 2, 3},
        {"Student First Name,First Name", 1, 0, 2, -1},
        {"First Name,Student First Name", 0, 0, 2, -1},
        {"Student Last Name,Surname", 1, 1, 2, -1},
        {"Surname,Given,ID Number", 1, 0, 2, -1},
        {"x,y,z,Email Address", 1, 0, 3, 3},                // no user column: the e-mail's
        {"x,Work Email,Email Address", 1, 0, 2, 2},         // the exact heading wins
        {"x,Email Address,Work Email", 1, 0, 1, 1},         // a containing one does not
        {"a,b,c", 1, 0, 2, -1},                             // the defaults
        {"Name of first parent,Last name,User ID", 0, 1, 2, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        const Dictionary map = StudentRoster::fieldPositions(s(c.header));
        EXPECT_EQ(map.value(s("First")).toInt(), c.first);
        EXPECT_EQ(map.value(s("Last")).toInt(), c.last);
        EXPECT_EQ(map.value(s("User")).toInt(), c.user);
        EXPECT_EQ(map.hasKey(s("Email")), c.email >= 0);
        if (c.email >= 0) {
            EXPECT_EQ(map.value(s("Email")).toInt(), c.email);
        }
    }
}

TEST(ExportCells, BlackboardNameCells)
{
    const struct
    {
        const char *cell;
        const char *user;
        const char *full;
    } cases[] = {
        {"Smith, Anne (asmith)", "asmith", "Smith Anne"},
        {"Smith,Anne Marie (asmith)", "asmith", "Smith Anne_Marie"},
        {"Smith", "", "Smith"},
        {"Smith, Anne ()", "", "Smith Anne"},
        {"Smith, Anne ( )", "", "Smith Anne"},
        {"Smith, Anne )x(", "", "Smith Anne_)x"},
        {"van der Berg, Anne, Jr (avdb)", "avdb", "van_der_Berg Anne"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(BlackBoard::UserName(s(c.cell)), s(c.user));
        EXPECT_EQ(BlackBoard::FullName(s(c.cell)), s(c.full));
    }
}

class ExportFileTest : public CourseTest
{
};

TEST_F(ExportFileTest, DesireToLearnTextIsTakenAsItsBytesStand)
{
    EXPECT_EQ(StudentRoster::ReadD2LRoster(path(s("missing.csv"))), QString());
    EXPECT_EQ(StudentRoster::ReadD2LRoster(writeFile(s("blank.csv"), " \r\n \n")), QString());
    EXPECT_EQ(StudentRoster::ReadD2LRoster(writeFile(s("mark.csv"), "\xEF\xBB\xBF" "a,b\r\n")), QString::fromUtf16(u"\uFEFFa,b"));
    // Not UTF-8: one character per byte, as Windows-1252.
    EXPECT_EQ(StudentRoster::ReadD2LRoster(writeFile(s("latin.csv"), "M\xFCller\n")), s("Müller"));
}

TEST_F(ExportFileTest, AnExportThatCannotBeReadYieldsNobody)
{
    setCMS(s("Angel"));
    QDir().mkpath(path(s("gradebook.csv"))); // a folder where the file should be
    EXPECT_EQ(StudentRoster::studentCount(), 0);
    setCMS(s("D2L"));
    writeFile(s("gradesexport.csv"), "");
    EXPECT_EQ(StudentRoster::studentCount(), 0);
}

TEST(ExportBounds, LinesAndStudentsPastTheirBoundsAreLeftOutAndCounted)
{
    const QString longLine(RosterExports::kMaxLineLength + 1, QLatin1Char('x'));
    const QString id(RosterExports::kMaxTextLength, QLatin1Char('i'));
    const QString family(600, QLatin1Char('f'));
    const QString longer = s("is longer than 100,000 characters");
    const struct
    {
        const char *what;
        qint32 type;
        QString text;
        QStringList students; // in file order
        qsizetype refusedLines;
        qsizetype firstRefusedLine;
        QString why;
        QString refused = QString(); // why the whole export gives nobody
    } cases[] = {
        {"a line one past the bound, between two students", StudentRoster::TypeGeneral,
         s("Smith,Anne,S1\n") + longLine + s("\nJones,Bob,S2"), expected({"S1|Smith Anne", "S2|Jones Bob"}), 1, 2,
         longer},
        {"a line at the bound", StudentRoster::TypeGeneral,
         s("Smith,Anne,S1,") + QString(RosterExports::kMaxLineLength - 14, QLatin1Char('z')),
         expected({"S1|Smith Anne"}), 0, 0, QString()},
        // Lines are counted as the file has them: blank ones and every kind
        // of line end.
        {"lines numbered as in the file", StudentRoster::TypeGeneral,
         s("\r\n\nSmith,Anne,S1\r") + longLine + s("\r\n") + longLine, expected({"S1|Smith Anne"}), 2, 4, longer},
        {"an ID at the bound and one past it", StudentRoster::TypeGeneral,
         s("Smith,Anne,") + id + s("\nJones,Bob,") + id + s("j"), QStringList{id + s("|Smith Anne")}, 1, 2,
         s("gives a student ID longer than 1,000 characters")},
        {"a name at the bound and one past it", StudentRoster::TypeGeneral,
         family + s(",") + QString(399, QLatin1Char('g')) + s(",S1\n") + family + s(",")
             + QString(400, QLatin1Char('g')) + s(",S2"),
         QStringList{s("S1|") + family + s(" ") + QString(399, QLatin1Char('g'))}, 1, 2,
         s("gives a student name longer than 1,000 characters")},
        // Headings too long to read leave every row's columns unknown.
        {"headings past the bound", StudentRoster::TypeSakai,
         s("\"Student ID\",\"Student Name\",") + longLine + s("\n\"s1\",\"Smith, Anne\",\"9\""), {}, 0, 0, QString(),
         s("its line of headings is longer than 100,000 characters")},
        // Blackboard 6 to 7.3 never read their first line.
        {"a first line these systems do not read", StudentRoster::TypeBlackboard6,
         longLine + s("\n\"Smith, Anne (asmith)\",95"), expected({"asmith|Smith Anne"}), 0, 0, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const RosterExports::Parsed parsed = RosterExports::parseExport(c.type, c.text);
        EXPECT_EQ(rows(parsed.students), c.students);
        EXPECT_EQ(parsed.refusedLines, c.refusedLines);
        EXPECT_EQ(parsed.firstRefusedLine, c.firstRefusedLine);
        EXPECT_EQ(parsed.firstRefusedWhy, c.why);
        EXPECT_EQ(parsed.refused, c.refused);
    }
}

TEST(ExportBounds, AnExportOfMoreStudentsThanAnyClassGivesNone)
{
    QString text;
    for (qsizetype i = 0; i < RosterExports::kMaxStudents; ++i)
        text += QStringLiteral("Family%1,Given,S%1\n").arg(i);
    const RosterExports::Parsed atTheBound = RosterExports::parseExport(StudentRoster::TypeGeneral, text);
    EXPECT_EQ(atTheBound.students.size(), RosterExports::kMaxStudents);
    EXPECT_TRUE(atTheBound.refused.isEmpty());

    text += s("One,More,S20001\n");
    const RosterExports::Parsed past = RosterExports::parseExport(StudentRoster::TypeGeneral, text);
    EXPECT_TRUE(past.students.isEmpty());
    EXPECT_EQ(past.refused, s("it lists more than 20,000 students"));
}
