#include "roster/previouscms.h"

#include "session/atomicwrite.h"
#include "support/appinfo.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/stringstuff.h"
#include "support/unicodestuff.h"

#include <QDir>

namespace modGeneralFunctions {

QString systemSettingsFile()
{
    const QString root = AppInfo::rootFolder();
    return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("SystemSettings.txt"));
}

QString GetPreviousCMS()
{
    const QString file = systemSettingsFile();
    QString why;
    const QString text = QString::fromUtf8(
        UnicodeStuff::unicodeStringData(file, FolderItemExtensions::Links::InsideFolder, &why, kMaxSystemSettingsBytes));
    FolderItemExtensions::logUnreadable(file, why);
    const QString line = StringStuff::splitAtLineEnds(text).constFirst();
    if (line.trimmed().isEmpty())
        return {};
    // A line without "=" names no system: as if none were stored, so the
    // check warns again rather than failing.
    const QStringList pieces = line.split(QLatin1Char('='));
    return pieces.size() > 1 ? pieces.at(1).trimmed() : QString();
}

bool SavePreviousCMS(const QString &name)
{
    const QString file = systemSettingsFile();
    if (file.isEmpty())
        return false;
    QString error;
    if (!AtomicWrite::writeFile(file, (QStringLiteral("PrevCMS = ") + name + QLatin1Char('\n')).toUtf8(), &error)) {
        LogFileUtils::LogAction(QStringLiteral("Couldn't write %1: %2").arg(file, error));
        return false;
    }
    return true;
}

} // namespace modGeneralFunctions
