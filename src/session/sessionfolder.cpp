#include "session/sessionfolder.h"

#include "session/atomicwrite.h"
#include "support/appinfo.h"
#include "support/logfileutils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

namespace SessionFolder {
namespace {

// The files the session writes atomically into the folder: data files and
// their backups, poll pictures and the remote translation table.
bool isOwnFileName(const QString &name)
{
    static const QRegularExpression own(QStringLiteral(
        "^(x?L[0-9]{10}\\.(csv|raw)|x?L[0-9]{10}_[A-Za-z]+-?[0-9]+\\.jpg|RemoteTranslation\\.csv)$"));
    return own.match(name).hasMatch();
}

constexpr qint64 kStaleAfterSeconds = 10 * 60;

} // namespace

QString path()
{
    return QDir(AppInfo::rootFolder()).filePath(QStringLiteral("SessionData"));
}

QString filePath(const QString &name)
{
    return QDir(path()).filePath(name);
}

bool hasEntry(const QString &name)
{
    struct stat st;
    return ::lstat(QFile::encodeName(filePath(name)).constData(), &st) == 0;
}

void removeStaleTemporaries()
{
    static QSet<QString> cleaned;
    const QString folder = QDir(path()).absolutePath();
    if (cleaned.contains(folder))
        return;
    const QDir dir(folder);
    if (!dir.exists())
        return;
    cleaned.insert(folder);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString target = AtomicWrite::temporaryTarget(name);
        if (target.isEmpty() || !isOwnFileName(target))
            continue;
        struct stat st;
        const QByteArray file = QFile::encodeName(dir.filePath(name));
        if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < kStaleAfterSeconds)
            continue;
        if (::unlink(file.constData()) == 0)
            LogFileUtils::LogAction(QStringLiteral("Removed the temporary file of an interrupted save: ") + name);
    }
}

} // namespace SessionFolder
