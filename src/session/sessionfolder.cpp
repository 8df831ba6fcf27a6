#include "session/sessionfolder.h"

#include "support/appinfo.h"

#include <QDir>

namespace SessionFolder {

QString path()
{
    return QDir(AppInfo::rootFolder()).filePath(QStringLiteral("SessionData"));
}

QString filePath(const QString &name)
{
    return QDir(path()).filePath(name);
}

} // namespace SessionFolder
