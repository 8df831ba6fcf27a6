#include "support/appinfo.h"
#include "support/modulestate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace AppInfo {
namespace {

QString &rootFolderRef()
{
    static QString s;
    static const ModuleState::Reset reset([] { s.clear(); });
    return s;
}

QString &executableRef()
{
    static QString s;
    static const ModuleState::Reset reset([] { s.clear(); });
    return s;
}

} // namespace

QString rootFolder()
{
    return rootFolderRef();
}

void setRootFolder(const QString &folder)
{
    rootFolderRef() = folder;
}

QString executableFile()
{
    return executableRef();
}

void setExecutableFile(const QString &path)
{
    executableRef() = path;
}

int versionMajor() { return TALLIX_VERSION_MAJOR; }
int versionMinor() { return TALLIX_VERSION_MINOR; }
int versionBugfix() { return TALLIX_VERSION_BUGFIX; }
int versionNonRelease() { return TALLIX_VERSION_NONRELEASE; }

QString versionText()
{
    return QStringLiteral("%1.%2.%3").arg(versionMajor()).arg(versionMinor()).arg(versionBugfix());
}

QString buildDateTime()
{
    const QDate d = QLocale::c().toDate(QStringLiteral(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    const QTime t = QTime::fromString(QStringLiteral(__TIME__), QStringLiteral("HH:mm:ss"));
    return QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace AppInfo
