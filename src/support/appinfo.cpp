/*
 * Keeps the course folder, its resolved path and the executable path in one part of the program
 * state, and builds version and build-time text from compile-time macros.
 */
#include "support/appinfo.h"
#include "support/programstate.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

namespace AppInfo {
namespace {

// Where the run's course folder and executable are, as the start-up found
// them.
struct Locations
{
    QString rootFolder;
    QString realRootFolder;
    QString executable;
};

// The getters and setters go through part(), while rootFolderAsSet uses existingPart() so that
// asking creates nothing.
Locations &locations()
{
    return ProgramState::current().part<Locations>();
}

} // namespace

QString rootFolder()
{
    return locations().rootFolder;
}

void setRootFolder(const QString &folder)
{
    Locations &l = locations();
    l.rootFolder = folder;
    // The link-free path is taken once, when the folder is set, and later link changes do not move
    // it. canonicalFilePath() is empty for a folder that does not exist, so `real` stays empty
    // then.
    l.realRootFolder = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

bool rootFolderAsSet(QString *named, QString *real)
{
    // exists() is checked first, so a thread with no program state never reaches current().
    const Locations *l = ProgramState::exists() ? ProgramState::current().existingPart<Locations>() : nullptr;
    if (!l || l->rootFolder.isEmpty())
        return false;
    *named = l->rootFolder;
    *real = l->realRootFolder;
    return true;
}

QString executableFile()
{
    return locations().executable;
}

void setExecutableFile(const QString &path)
{
    locations().executable = path;
}

int versionMajor() { return TALLIX_VERSION_MAJOR; }
int versionMinor() { return TALLIX_VERSION_MINOR; }
int versionBugfix() { return TALLIX_VERSION_BUGFIX; }
int versionNonRelease() { return TALLIX_VERSION_NONRELEASE; }

QString versionText()
{
    // The non-release number is left out, so versions 2, 5 and 1 give "2.5.1".
    return QStringLiteral("%1.%2.%3").arg(versionMajor()).arg(versionMinor()).arg(versionBugfix());
}

QString buildDateTime()
{
    // __DATE__ pads a one-digit day with a second space. simplified() collapses that to one space
    // so the "MMM d yyyy" pattern matches, and the C locale reads the English month abbreviation.
    const QDate d = QLocale::c().toDate(QStringLiteral(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    const QTime t = QTime::fromString(QStringLiteral(__TIME__), QStringLiteral("HH:mm:ss"));
    return QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace AppInfo
