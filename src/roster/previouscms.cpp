#include "roster/previouscms.h"

#include "session/atomicwrite.h"
#include "support/appinfo.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/stringstuff.h"
#include "support/unicodestuff.h"

#include <QDir>
#include <QFileInfo>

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

namespace {

// Why what stands in the file's place is not to be replaced; empty when it
// may be: nothing is there, or a file of its own that reads whole. Anything
// else may hold what someone keeps there (a link and where it leads, a pipe
// another program feeds, a file far larger than this line), and is left as
// it is. Looked at without following a link or waiting on a pipe.
QString whyKept(const QString &file)
{
    if (!FolderItemExtensions::entryExists(file))
        return {};
    if (QFileInfo(file).isSymLink())
        return QStringLiteral("it is a symbolic link");
    QString why;
    FolderItemExtensions::stringData(file, FolderItemExtensions::Links::Refuse, &why, kMaxSystemSettingsBytes);
    return why;
}

} // namespace

bool SavePreviousCMS(const QString &name)
{
    const QString file = systemSettingsFile();
    if (file.isEmpty())
        return false;
    if (const QString why = whyKept(file); !why.isEmpty()) {
        LogFileUtils::LogAction(
            QStringLiteral("Couldn't write %1: %2, so it is kept as it is and no system is remembered").arg(file, why));
        return false;
    }
    QString error;
    if (!AtomicWrite::writeFile(file, (QStringLiteral("PrevCMS = ") + name + QLatin1Char('\n')).toUtf8(), &error)) {
        LogFileUtils::LogAction(QStringLiteral("Couldn't write %1: %2").arg(file, error));
        return false;
    }
    return true;
}

} // namespace modGeneralFunctions
