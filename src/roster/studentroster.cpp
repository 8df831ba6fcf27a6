#include "roster/studentroster.h"

#include "roster/rosterexports.h"
#include "session/foldedkey.h"
#include "support/appinfo.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/programstate.h"
#include "support/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>

namespace StudentRoster {
namespace {

// One state of the export: the file as it stands and the system that reads
// it. While the roster is empty the export is read again only when this
// changes (FolderItemExtensions::FileStamp).
struct Stamp
{
    FolderItemExtensions::FileStamp file;
    qint32 system = -1;
    bool operator==(const Stamp &) const = default;
};

// The roster as loaded, part of the program's state (ProgramState).
struct State
{
    QStringList ids;
    QStringList names;
    // ID as IDs are told apart (FoldedKey::folded) -> its first position,
    // built once the load is over (nothing changes the roster after that),
    // so that the many look-ups of roll call and the student menu do not
    // walk the list each time.
    QHash<QString, qint32> firstPosition;
    // The export as it stood when it was last read.
    std::optional<Stamp> lastRead;
    // Why the roster gives no student to call; empty once it does.
    QString noStudent;
};

State &state()
{
    return ProgramState::current().part<State>();
}

void loadWhenEmpty()
{
    State &r = state();
    if (!r.ids.isEmpty())
        return;
    Stamp now{FolderItemExtensions::fileStamp(rosterFile()), type()};
    if (r.lastRead == now)
        return;
    r.lastRead = std::move(now);
    loadStudentRoster();
}

// "line 7 was left out as it is longer than ..." or "3 lines were left
// out, the first (line 7) as it ...".
QString leftOut(const RosterExports::Parsed &parsed)
{
    if (parsed.refusedLines == 1)
        return QStringLiteral("line %1 was left out as it %2").arg(parsed.firstRefusedLine).arg(parsed.firstRefusedWhy);
    return QStringLiteral("%1 lines were left out, the first (line %2) as it %3")
        .arg(parsed.refusedLines)
        .arg(parsed.firstRefusedLine)
        .arg(parsed.firstRefusedWhy);
}

// Why an export that gave no student gave none, as roll call tells it.
QString whyNobody(const QString &file, const QString &unreadable, const RosterExports::Parsed &parsed)
{
    const QString name = QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"');
    if (!FolderItemExtensions::entryExists(file))
        return QStringLiteral("The course's roster %1 is not in the course folder.").arg(name);
    if (!unreadable.isEmpty())
        return QStringLiteral("The roster %1 in the course folder could not be read: %2.").arg(name, unreadable);
    if (!parsed.refused.isEmpty())
        return QStringLiteral("The roster %1 was not read: %2.").arg(name, parsed.refused);
    if (parsed.refusedLines > 0)
        return QStringLiteral("The roster %1 gives no student: %2.").arg(name, leftOut(parsed));
    if (!parsed.students.isEmpty())
        return QStringLiteral("No row of the roster %1 gives a student ID.").arg(name);
    return QStringLiteral("The roster %1 lists no student.").arg(name);
}

} // namespace

// --- The roster ---------------------------------------------------------------

const QStringList &studentIDs()
{
    loadWhenEmpty();
    return state().ids;
}

const QStringList &studentNames()
{
    loadWhenEmpty();
    return state().names;
}

QString noStudentToCall()
{
    loadWhenEmpty();
    return state().noStudent;
}

qint32 studentCount()
{
    return qint32(studentIDs().size());
}

QString studentID(qint32 position)
{
    const QStringList &ids = studentIDs();
    return position >= 0 && position < ids.size() ? ids.at(position) : QString();
}

qint32 indexOfStudent(const QString &id)
{
    studentIDs();
    return state().firstPosition.value(FoldedKey::folded(id), -1);
}

QString studentName(const QString &id)
{
    const qint32 at = indexOfStudent(id);
    return at >= 0 ? studentNames().at(at) : QString();
}

QString studentFirstName(const QString &id)
{
    return firstWordOf(studentName(id));
}

QString studentLastName(const QString &id)
{
    return restOf(studentName(id));
}

QString firstWordOf(const QString &name)
{
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    return blank < 0 ? name : name.left(blank);
}

QString restOf(const QString &name)
{
    const QStringList words = name.trimmed().split(QLatin1Char(' '));
    QString rest;
    for (qsizetype i = 1; i < words.size(); ++i) {
        // Empty words before the first real one are dropped; two blanks
        // between later words stay two blanks.
        if (rest.trimmed().isEmpty())
            rest += words.at(i);
        else
            rest += QLatin1Char(' ') + words.at(i);
    }
    if (!rest.trimmed().isEmpty())
        return rest;
    const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
    return blank < 0 ? name : name.mid(blank + 1);
}

void loadStudentRoster()
{
    State &r = state();
    const QString file = rosterFile();
    if (file.isEmpty()) {
        r.noStudent = QStringLiteral("No course folder is open, so there is no roster.");
        return;
    }
    const qint32 system = type();
    QString unreadable;
    const QString text = RosterExports::readExport(system, file, &unreadable);
    const RosterExports::Parsed parsed = RosterExports::parseExport(system, text);
    if (parsed.refusedLines > 0)
        LogFileUtils::LogAction(QStringLiteral("Roster: ") + file + QStringLiteral(": ") + leftOut(parsed));
    if (!parsed.refused.isEmpty())
        LogFileUtils::LogAction(QStringLiteral("Roster: ") + file + QStringLiteral(" not read: ") + parsed.refused);
    const QList<RosterExports::Student> &students = parsed.students;
    const bool anID = std::any_of(students.begin(), students.end(),
                                  [](const RosterExports::Student &st) { return !st.id.isEmpty(); });
    r.noStudent = anID ? QString() : whyNobody(file, unreadable, parsed);
    if (students.isEmpty())
        return;

    QStringList ids = r.ids;
    QStringList names = r.names;
    for (const RosterExports::Student &s : students) {
        ids.append(s.id);
        names.append(s.name);
    }
    // Sorted by name, letter case ignored, each ID kept beside its name;
    // names that compare equal keep their file order.
    QList<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&names](qsizetype a, qsizetype b) {
        return names.at(a).compare(names.at(b), Qt::CaseInsensitive) < 0;
    });
    r.ids.clear();
    r.names.clear();
    r.ids.reserve(order.size());
    r.names.reserve(order.size());
    for (const qsizetype k : order) {
        r.ids.append(ids.at(k));
        r.names.append(names.at(k));
    }
    r.firstPosition.clear();
    r.firstPosition.reserve(r.ids.size());
    for (qint32 k = 0; k < r.ids.size(); ++k) {
        const QString key = FoldedKey::folded(r.ids.at(k));
        if (!r.firstPosition.contains(key))
            r.firstPosition.insert(key, k);
    }
}

// --- The course's system and its export ---------------------------------------

qint32 type()
{
    const QString cms = Preferences::PrefsText(QStringLiteral("CMS"), QStringLiteral("General")).trimmed().toUpper();
    static const struct
    {
        const char *value;
        qint32 type;
    } values[] = {
        {"WEB CT V", TypeWebCTVista}, {"BLACKBOARD", TypeBlackboard6}, {"BB", TypeBlackboard6},
        {"ANGEL", TypeAngel},         {"MOODLE", TypeMoodle},          {"WEB CT CE 4.1", TypeWebCT4},
        {"WEB CT CE 6.1", TypeWebCT6}, {"BB73", TypeBlackboard73},     {"BB80", TypeBlackboard8},
        {"SAKAI", TypeSakai},         {"D2L", TypeD2L},
    };
    for (const auto &v : values) {
        if (cms.compare(QLatin1StringView(v.value), Qt::CaseInsensitive) == 0)
            return v.type;
    }
    return TypeGeneral;
}

QString rosterFile()
{
    switch (type()) {
    case TypeWebCTVista:
        return WebCT_V::RosterFile();
    case TypeBlackboard6:
    case TypeBlackboard73:
    case TypeBlackboard8:
        return BlackBoard::RosterFile();
    case TypeAngel:
        return Angel::RosterFile();
    case TypeMoodle:
        return Moodle::RosterFile();
    case TypeWebCT4:
        return WebCT_4::RosterFile();
    case TypeWebCT6:
        return WebCT_6::RosterFile();
    case TypeSakai:
        return Sakai::RosterFile();
    case TypeD2L:
        return D2L::RosterFile();
    default: {
        const QString root = AppInfo::rootFolder();
        return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("Roster.txt"));
    }
    }
}

QStringList rostersPresent()
{
    QStringList present;
    const QString root = AppInfo::rootFolder();
    if (!root.isEmpty() && QFileInfo(root).isDir())
        present << QStringLiteral("General");
    const auto exists = [](const QString &file) { return !file.isEmpty() && QFileInfo::exists(file); };
    if (exists(WebCT_V::RosterFile()))
        present << QStringLiteral("Web CT V");
    if (exists(WebCT_4::RosterFile()))
        present << QStringLiteral("Web CT CE 4.1");
    if (exists(WebCT_6::RosterFile()))
        present << QStringLiteral("Web CT CE 6.1");
    if (exists(BlackBoard::RosterFile()))
        present << QStringLiteral("Blackboard");
    if (exists(Angel::RosterFile()))
        present << QStringLiteral("Angel");
    if (exists(Moodle::RosterFile()))
        present << QStringLiteral("Moodle");
    if (exists(Sakai::RosterFile()))
        present << QStringLiteral("Sakai");
    if (exists(D2L::RosterFile()))
        present << QStringLiteral("D2L");
    return present;
}

// --- Text tests -----------------------------------------------------------------

bool startsWith(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

bool endsWith(const QString &text, const QString &suffix)
{
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

bool contains(const QString &text, const QString &part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

} // namespace StudentRoster
