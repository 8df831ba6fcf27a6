#include "roster/rosterexports.h"

#include "roster/studentroster.h"
#include "support/appinfo.h"
#include "support/csv.h"
#include "support/folderitemextensions.h"
#include "support/stringstuff.h"
#include "support/unicodestuff.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace RosterExports {
namespace {

bool equalsIgnoringCase(const QString &text, QLatin1StringView other)
{
    return text.compare(other, Qt::CaseInsensitive) == 0;
}

bool containsIgnoringCase(const QString &text, QLatin1StringView part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

// The cell at `column`, or the empty text for a column the line does not
// have (or that the header never named).
QString cell(const QStringList &fields, qsizetype column)
{
    return column >= 0 && column < fields.size() ? fields.at(column) : QString();
}

QString nameFrom(const QStringList &fields, qsizetype family, qsizetype given)
{
    return (namePart(cell(fields, family)) + QLatin1Char(' ') + namePart(cell(fields, given))).trimmed();
}

// Column positions read from the header of the formats that scan it; -1
// until a heading names them.
struct Columns
{
    qsizetype given = -1;
    qsizetype family = -1;
    qsizetype id = -1;
    qsizetype user = -1; // Blackboard 8 and above: the user name, which is the ID
    qsizetype email = -1; // WebCT: the e-mail address, the ID of a row without a user name
};

Columns scanHeader(qint32 type, const QString &header)
{
    Columns c;
    switch (type) {
    case StudentRoster::TypeAngel: {
        // Split as it stands, quotes kept: a quoted heading names nothing.
        const QStringList headings = header.split(QLatin1Char(','));
        for (qsizetype i = 0; i < headings.size(); ++i) {
            const QString h = headings.at(i).trimmed();
            if (equalsIgnoringCase(h, QLatin1StringView("NAME"))) {
                c.family = i;
                c.given = i + 1;
            } else if (equalsIgnoringCase(h, QLatin1StringView("USER ID"))
                       || equalsIgnoringCase(h, QLatin1StringView("LOGIN NAME"))) {
                // The name cell before it is two fields once its quotes go.
                c.id = i + 1;
            } else if (equalsIgnoringCase(h, QLatin1StringView("OVERALL"))) {
                break; // the grade columns follow; their headings mean nothing here
            }
        }
        break;
    }
    case StudentRoster::TypeMoodle: {
        const QStringList headings = header.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < headings.size(); ++i) {
            const QString h = headings.at(i).trimmed();
            if (containsIgnoringCase(h, QLatin1StringView("FIRST")))
                c.given = i;
            else if (containsIgnoringCase(h, QLatin1StringView("SURNAME")))
                c.family = i;
            else if (containsIgnoringCase(h, QLatin1StringView("EMAIL")))
                c.id = i;
        }
        break;
    }
    case StudentRoster::TypeBlackboard8: {
        const QStringList headings = header.split(QLatin1Char(','));
        for (qsizetype i = 0; i < headings.size(); ++i) {
            const QString h = headings.at(i).trimmed();
            if (containsIgnoringCase(h, QLatin1StringView("FIRST NAME")))
                c.given = i;
            else if (containsIgnoringCase(h, QLatin1StringView("LAST NAME")))
                c.family = i;
            else if (containsIgnoringCase(h, QLatin1StringView("STUDENT ID")))
                continue; // the student number; the ID is the user name
            else if (containsIgnoringCase(h, QLatin1StringView("USERNAME")))
                c.user = i;
        }
        break;
    }
    case StudentRoster::TypeSakai: {
        const QStringList headings = QString(header).remove(QLatin1Char('"')).split(QLatin1Char(','));
        for (qsizetype i = 0; i < headings.size(); ++i) {
            const QString h = headings.at(i).trimmed();
            if (containsIgnoringCase(h, QLatin1StringView("STUDENT ID"))) {
                c.id = i;
            } else if (containsIgnoringCase(h, QLatin1StringView("STUDENT NAME"))) {
                // "family, given" in one cell: two fields once its quotes go.
                c.family = i;
                c.given = i + 1;
            }
        }
        break;
    }
    case StudentRoster::TypeD2L: {
        const QStringList headings = header.split(QLatin1Char(','));
        for (qsizetype i = 0; i < headings.size(); ++i) {
            const QString h = headings.at(i).trimmed();
            if (containsIgnoringCase(h, QLatin1StringView("FIRST NAME")))
                c.given = i;
            else if (containsIgnoringCase(h, QLatin1StringView("LAST NAME")))
                c.family = i;
            else if (containsIgnoringCase(h, QLatin1StringView("USERNAME")))
                c.id = i;
        }
        if (c.id < 0)
            c.id = 0;
        break;
    }
    default:
        break;
    }
    return c;
}

qsizetype fewestFields(qint32 type)
{
    switch (type) {
    case StudentRoster::TypeWebCTVista:
    case StudentRoster::TypeWebCT4:
    case StudentRoster::TypeWebCT6:
    case StudentRoster::TypeMoodle:
    case StudentRoster::TypeSakai:
    case StudentRoster::TypeD2L:
        return 4;
    case StudentRoster::TypeBlackboard8:
        return 3;
    case StudentRoster::TypeAngel:
    case StudentRoster::TypeBlackboard6:
    case StudentRoster::TypeBlackboard73:
        return 2;
    default:
        return 0;
    }
}

// An export that is there but could not be read (a pipe, a folder, a link
// out of the course folder) is said in the log; a missing one is not.
void logUnreadable(const QString &path, const QString &why)
{
    FolderItemExtensions::logUnreadable(path, why, QStringLiteral("Roster: couldn't read"));
}

bool isWebCT(qint32 type)
{
    return type == StudentRoster::TypeWebCTVista || type == StudentRoster::TypeWebCT4
           || type == StudentRoster::TypeWebCT6;
}

// The columns named by an export's first line: WebCT's by its field
// positions, the others' by their headings.
Columns headerColumns(qint32 type, const QString &header)
{
    if (!isWebCT(type))
        return scanHeader(type, header);
    const Dictionary map = StudentRoster::fieldPositions(header);
    Columns c;
    c.given = map.value(QStringLiteral("First")).toInt();
    c.family = map.value(QStringLiteral("Last")).toInt();
    c.user = map.value(QStringLiteral("User")).toInt();
    if (map.hasKey(QStringLiteral("Email")))
        c.email = map.value(QStringLiteral("Email")).toInt();
    return c;
}

// The fields of one row; false for a row that holds no student (blank, or
// a comment starting with "!").
bool rowFields(qint32 type, QString line, QStringList &fields)
{
    line.removeIf([](QChar c) { return c == u'\n' || c == u'\r' || c == u'"'; });
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('!')))
        return false;
    // With its quotes gone the line splits at every comma, as the CSV
    // splitter would split it.
    fields = line.split(QLatin1Char(','));
    if (type == StudentRoster::TypeMoodle) {
        QStringList tabbed = line.split(QLatin1Char('\t'));
        if (fields.size() <= tabbed.size() + 1)
            fields = std::move(tabbed);
    }
    return true;
}

// The student a row of at least the format's fewest fields names. Without
// a name the ID stands for it; without an ID the e-mail address, else the
// name without its spaces.
Student studentFrom(qint32 type, const QStringList &fields, const Columns &columns)
{
    QString id;
    QString name;
    QString email;
    switch (type) {
    case StudentRoster::TypeGeneral:
        if (fields.size() == 1) {
            id = namePart(fields.at(0));
        } else if (fields.size() == 2) {
            id = namePart(fields.at(0));
            name = namePart(fields.at(1));
        } else {
            id = namePart(fields.at(2));
            name = namePart(fields.at(0)) + QLatin1Char(' ') + namePart(fields.at(1));
        }
        break;
    case StudentRoster::TypeWebCTVista:
    case StudentRoster::TypeWebCT4:
    case StudentRoster::TypeWebCT6:
        id = cell(fields, columns.user);
        name = nameFrom(fields, columns.family, columns.given);
        email = cell(fields, columns.email);
        break;
    case StudentRoster::TypeAngel:
        id = cell(fields, columns.id).trimmed();
        name = nameFrom(fields, columns.family, columns.given);
        break;
    case StudentRoster::TypeMoodle:
    case StudentRoster::TypeSakai:
    case StudentRoster::TypeD2L:
        if (columns.id >= 0) {
            id = cell(fields, columns.id).trimmed();
            name = nameFrom(fields, columns.family, columns.given);
        }
        break;
    case StudentRoster::TypeBlackboard8:
        if (columns.user >= 0) {
            id = cell(fields, columns.user).trimmed();
            name = nameFrom(fields, columns.family, columns.given);
        }
        break;
    case StudentRoster::TypeBlackboard6:
    case StudentRoster::TypeBlackboard73:
        // The name cell "family, given (user)" is the first two fields.
        id = BlackBoard::UserName(fields.at(1));
        name = BlackBoard::FullName(fields.at(0).trimmed() + QLatin1Char(',') + fields.at(1).trimmed());
        break;
    default:
        break;
    }

    name = name.trimmed();
    if (name.isEmpty())
        name = id;
    if (id.isEmpty())
        id = email;
    if (id.isEmpty())
        id = QString(name).remove(QLatin1Char(' '));
    return {id, name};
}

} // namespace

QString namePart(const QString &cell)
{
    return cell.trimmed().replace(QLatin1Char(' '), QLatin1Char('_'));
}

Parsed parseExport(qint32 type, const QString &text)
{
    if (type < StudentRoster::TypeGeneral || type > StudentRoster::TypeD2L)
        type = StudentRoster::TypeGeneral;
    Parsed out;
    const auto refuseLine = [&out](qsizetype number, const QString &why) {
        if (out.refusedLines++ == 0) {
            out.firstRefusedLine = number;
            out.firstRefusedWhy = why;
        }
    };
    const QLocale english(QLocale::English);
    const QString longer = QStringLiteral("is longer than %1 characters").arg(english.toString(kMaxLineLength));
    // Every format but the general one names its columns in its first line
    // that is not blank; blank lines hold no student anywhere.
    bool headerRead = type == StudentRoster::TypeGeneral;
    Columns columns;
    const qsizetype fewest = fewestFields(type);
    StringStuff::LineWalk lines(text);
    QStringView line;
    while (lines.next(line)) {
        if (line.trimmed().isEmpty())
            continue;
        // A line is measured before it is split: a huge one would cost a
        // field for every comma in it.
        const bool tooLong = line.size() > kMaxLineLength;
        if (!headerRead) {
            headerRead = true;
            if (type == StudentRoster::TypeBlackboard6 || type == StudentRoster::TypeBlackboard73)
                continue; // a header these systems' rows do not need
            if (tooLong) {
                out.refused = QStringLiteral("its line of headings ") + longer;
                return out;
            }
            columns = headerColumns(type, line.toString());
            continue;
        }
        if (tooLong) {
            refuseLine(lines.number(), longer);
            continue;
        }
        QStringList fields;
        if (!rowFields(type, line.toString(), fields) || fields.size() < fewest)
            continue;
        const Student student = studentFrom(type, fields, columns);
        if (student.id.size() > kMaxTextLength || student.name.size() > kMaxTextLength) {
            refuseLine(lines.number(), QStringLiteral("gives a student %1 longer than %2 characters")
                                           .arg(student.id.size() > kMaxTextLength ? QStringLiteral("ID")
                                                                                   : QStringLiteral("name"),
                                                english.toString(kMaxTextLength)));
            continue;
        }
        if (out.students.size() == kMaxStudents) {
            out.students.clear();
            out.refused = QStringLiteral("it lists more than %1 students").arg(english.toString(kMaxStudents));
            return out;
        }
        out.students.append(student);
    }
    return out;
}

QList<Student> parse(qint32 type, const QString &text)
{
    return parseExport(type, text).students;
}

QString readExport(qint32 type, const QString &path, QString *why)
{
    if (type == StudentRoster::TypeD2L)
        return StudentRoster::ReadD2LRoster(path, why);
    QString reason;
    const QString text = QString::fromUtf8(UnicodeStuff::unicodeStringData(
        path, FolderItemExtensions::Links::InsideFolder, &reason, kMaxExportBytes));
    logUnreadable(path, reason);
    if (why)
        *why = reason;
    return text;
}

} // namespace RosterExports

namespace StudentRoster {

Dictionary fieldPositions(const QString &header)
{
    const QString first = QStringLiteral("First");
    const QString last = QStringLiteral("Last");
    const QString user = QStringLiteral("User");
    const QString email = QStringLiteral("Email");
    Dictionary map;
    const QStringList headings = CSV::CSVFields(header);
    for (qsizetype c = 0; c < headings.size(); ++c) {
        const QString h = headings.at(c).trimmed();
        const auto is = [&h](const char *text) { return h.compare(QLatin1StringView(text), Qt::CaseInsensitive) == 0; };
        const auto has = [&h](const char *text) { return h.contains(QLatin1StringView(text), Qt::CaseInsensitive); };
        // An exact heading takes its key over an earlier one; a heading that
        // only contains a word takes a key no earlier heading took.
        if (is("First Name")) {
            map.setValue(first, qint32(c));
        } else if (is("Last Name") || is("Surname")) {
            map.setValue(last, qint32(c));
        } else if (is("User ID") || is("ID Number")) {
            map.setValue(user, qint32(c));
        } else if (is("Email Address")) {
            map.setValue(email, qint32(c));
        } else if (has("Name")) {
            if (has("last") && !map.hasKey(last))
                map.setValue(last, qint32(c));
            if (has("surname") && !map.hasKey(last))
                map.setValue(last, qint32(c));
            if (has("first") && !map.hasKey(first))
                map.setValue(first, qint32(c));
        } else if (has("Email")) {
            if (!map.hasKey(email))
                map.setValue(email, qint32(c));
        }
    }
    if (!map.hasKey(user) && map.hasKey(email))
        map.setValue(user, map.value(email));
    if (!map.hasKey(last))
        map.setValue(last, 0);
    if (!map.hasKey(first))
        map.setValue(first, 1);
    if (!map.hasKey(user))
        map.setValue(user, 2);
    return map;
}

QString ReadD2LRoster(const QString &path, QString *why)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QString reason;
    const QByteArray bytes = FolderItemExtensions::stringData(path, FolderItemExtensions::Links::InsideFolder, &reason,
                                                              RosterExports::kMaxExportBytes);
    RosterExports::logUnreadable(path, reason);
    if (why)
        *why = reason;
    return UnicodeStuff::decodeText(bytes).trimmed();
}

} // namespace StudentRoster

namespace {

QString inCourseFolder(const char *name)
{
    const QString root = AppInfo::rootFolder();
    if (root.isEmpty())
        return {};
    return QDir(root).filePath(QLatin1StringView(name));
}

} // namespace

QString Angel::RosterFile()
{
    return inCourseFolder("gradebook.csv");
}

QString Moodle::RosterFile()
{
    return inCourseFolder("MoodleRoster.txt");
}

QString Sakai::RosterFile()
{
    return inCourseFolder("sakaigradebook.csv");
}

QString D2L::RosterFile()
{
    return inCourseFolder("gradesexport.csv");
}

QString WebCT_V::RosterFile()
{
    return inCourseFolder("class.txt");
}

QString WebCT_4::RosterFile()
{
    return inCourseFolder("class.txt");
}

QString WebCT_6::RosterFile()
{
    return inCourseFolder("class.txt");
}

QString BlackBoard::RosterFile()
{
    return inCourseFolder("gb_export.csv");
}

QString BlackBoard::UserName(const QString &cell)
{
    const qsizetype open = cell.indexOf(QLatin1Char('('));
    const qsizetype close = cell.indexOf(QLatin1Char(')'));
    if (open < 0 || close <= open + 1)
        return {};
    return cell.mid(open + 1, close - open - 1).trimmed();
}

QString BlackBoard::FullName(const QString &cell)
{
    const qsizetype open = cell.indexOf(QLatin1Char('('));
    const QString name = (open < 0 ? cell : cell.left(open)).trimmed();
    const QStringList parts = name.split(QLatin1Char(','));
    const QString family = parts.at(0);
    const QString given = parts.size() > 1 ? parts.at(1) : QString();
    return (RosterExports::namePart(family) + QLatin1Char(' ') + RosterExports::namePart(given)).trimmed();
}
