#include "roster/studentroster.h"

#include "roster/rosterexports.h"
#include "support/appinfo.h"
#include "support/programstate.h"
#include "support/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace StudentRoster {
namespace {

// The roster as loaded, part of the program's state (ProgramState).
struct State
{
    QStringList ids;
    QStringList names;
    // Case-folded ID -> its first position, built once the load is over
    // (nothing changes the roster after that), so that the many look-ups of
    // roll call and the student menu do not walk the list each time.
    QHash<QString, qint32> firstPosition;
};

State &state()
{
    return ProgramState::current().part<State>();
}

void loadWhenEmpty(const QStringList &list)
{
    if (list.isEmpty())
        loadStudentRoster();
}

} // namespace

// --- The roster ---------------------------------------------------------------

const QStringList &studentIDs()
{
    loadWhenEmpty(state().ids);
    return state().ids;
}

const QStringList &studentNames()
{
    loadWhenEmpty(state().names);
    return state().names;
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
    return state().firstPosition.value(id.toCaseFolded(), -1);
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
    const QString file = rosterFile();
    if (file.isEmpty())
        return;
    const qint32 system = type();
    const QList<RosterExports::Student> students = RosterExports::parse(system, RosterExports::readExport(system, file));
    if (students.isEmpty())
        return;

    State &r = state();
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
        const QString key = r.ids.at(k).toCaseFolded();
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
