#include "scripting/sandbox.h"

#include "support/appinfo.h"
#include "support/courseaccess.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/morestringstuff.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace Sandbox {
namespace {

void refuse(const QString &use, const QString &name, const QString &why)
{
    LogFileUtils::LogAction(QStringLiteral("Script %1 refused for \"%2\": %3").arg(use, name, why));
}

// True when `path` lies inside `root` (both absolute, clean).
bool inside(const QString &path, const QString &root)
{
    return path.startsWith(root + QLatin1Char('/'));
}

// A link may point anywhere; it is followed only when what it finally leads
// to (or would create) lies inside the sandbox.
bool linkStaysInside(const QString &path, const QString &dir)
{
    QString current = path;
    int hops = 0;
    while (QFileInfo(current).isSymLink()) {
        if (++hops > 32)
            return false;
        current = QFileInfo(current).symLinkTarget();
    }
    const QFileInfo end(current);
    const QString endFolder = QFileInfo(end.absolutePath()).canonicalFilePath();
    if (endFolder.isEmpty())
        return false;
    const QString resolved = end.exists() ? end.canonicalFilePath() : QDir(endFolder).filePath(end.fileName());
    return inside(resolved, QFileInfo(dir).canonicalFilePath());
}

// The real folder "Sandbox" in the course folder, made when missing. A
// link in its place could lead a script's files anywhere, so it is refused
// (`why` says so), as is a file standing there.
QString realFolder(QString &why)
{
    const QString root = AppInfo::rootFolder();
    if (root.isEmpty()) {
        why = QStringLiteral("there is no course folder");
        return {};
    }
    const QString path = QDir(root).filePath(QStringLiteral("Sandbox"));
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        // Never inside a course folder that is gone (or that another copy
        // holds): making the Sandbox would make the course folder again.
        QString refused;
        if (CourseAccess::refusesWrite(path, &refused)) {
            why = QStringLiteral("the Sandbox folder could not be made: ") + refused;
            return {};
        }
        QDir().mkpath(path);
        if (::lstat(name.constData(), &st) != 0) {
            why = QStringLiteral("the Sandbox folder could not be made");
            return {};
        }
    }
    if (S_ISLNK(st.st_mode)) {
        why = QStringLiteral("the Sandbox folder is a link, and scripts' files stay in the real Sandbox folder");
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        why = QStringLiteral("something that is not a folder stands where the Sandbox folder belongs");
        return {};
    }
    return path;
}

} // namespace

QString folder()
{
    QString why;
    return realFolder(why);
}

QString file(const QString &name, const QString &use)
{
    QString n = MoreStringStuff::lastField(name, QStringLiteral(":"));
    n = MoreStringStuff::lastField(n, QStringLiteral("/"));
    n = MoreStringStuff::lastField(n, QStringLiteral("\\"));
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..")) {
        refuse(use, name, QStringLiteral("the name names no file"));
        return {};
    }
    if (n.contains(QChar(0)) || n.contains(QLatin1Char('/'))) {
        refuse(use, name, QStringLiteral("the name holds a character no file name may hold"));
        return {};
    }
    QString why;
    const QString dir = realFolder(why);
    if (dir.isEmpty()) {
        refuse(use, name, why);
        return {};
    }
    const QString path = QDir(dir).filePath(n);
    if (QFileInfo(path).isSymLink() && !linkStaysInside(path, dir)) {
        refuse(use, name, QStringLiteral("it is a link that leads out of the Sandbox folder"));
        return {};
    }
    return path;
}

ReadResult read(const QString &name, qint64 offset, QByteArray &bytes, qint64 &length)
{
    bytes.clear();
    length = 0;
    const QString path = file(name, QStringLiteral("FileRead"));
    if (path.isEmpty())
        return ReadResult::Refused;
    QFile f;
    QString why;
    const bool opened = FolderItemExtensions::openFile(f, path, FolderItemExtensions::Access::Read,
                                                       FolderItemExtensions::Links::InsideFolder, &why);
    // A missing file reads as empty; anything else that cannot be read is
    // said in the log and reads as empty too.
    if (!opened && FolderItemExtensions::entryExists(path))
        refuse(QStringLiteral("FileRead"), name, why);
    length = opened ? f.size() : 0;
    if (offset < 0 || offset > length)
        return ReadResult::OutsideFile;
    if (length - offset > MaxReadBytes)
        return ReadResult::TooLarge;
    // One byte past the bound tells a file that grew past it meanwhile.
    if (opened && f.seek(offset))
        bytes = f.read(MaxReadBytes + 1);
    if (bytes.size() > MaxReadBytes) {
        bytes.clear();
        return ReadResult::TooLarge;
    }
    return ReadResult::Read;
}

void append(const QString &name, const QByteArray &bytes, const QString &use)
{
    const QString path = file(name, use);
    if (path.isEmpty())
        return;
    QString why;
    if (!FolderItemExtensions::appendText(path, bytes, false, &why))
        refuse(use, name, why);
}

void remove(const QString &name)
{
    const QString path = file(name, QStringLiteral("FileDelete"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        refuse(QStringLiteral("FileDelete"), name, QStringLiteral("it is a folder"));
        return;
    }
    if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

qint64 size(const QString &name)
{
    const QString path = file(name, QStringLiteral("FileSize"));
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

QString timestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void debugLog(qint32 level, const QString &text)
{
    if (level < 0)
        return;
    append(QStringLiteral("debug.log"), (timestamp() + QLatin1Char('\t') + text + QLatin1Char('\n')).toUtf8(),
           QStringLiteral("DebugLog"));
}

} // namespace Sandbox
