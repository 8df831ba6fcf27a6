#include "support/privateplace.h"

#include "support/folderitemextensions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivatePlace {
namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr mode_t kOthersAny = S_IRWXG | S_IRWXO;

// Why the folder `folder` is not this user's alone, looked at without
// following a link; empty when it is, and when nothing or a file stands
// there (nothing can be kept there, and writing says so).
QString notOwnFolder(const QString &folder, mode_t closed)
{
    struct stat st;
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)))
        return {};
    QString why;
    if (S_ISLNK(st.st_mode))
        why = QStringLiteral("it is a link to ") + QDir::toNativeSeparators(QFile::symLinkTarget(folder));
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("it belongs to another user");
    else if ((st.st_mode & closed) != 0)
        why = QStringLiteral("%1 (its mode is %2)")
                  .arg((st.st_mode & closed & kOthersWrite) != 0 ? QStringLiteral("others may write in it")
                                                                 : QStringLiteral("others may open it"))
                  .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (why.isEmpty())
        return {};
    return QStringLiteral("%1 is not a folder of this user's alone: %2").arg(QDir::toNativeSeparators(folder), why);
}

// `folder` and each folder above it up to `top`, outermost first; empty
// when `folder` does not lie in `top`.
QStringList levels(const QString &top, const QString &folder)
{
    const QString cleanTop = QDir::cleanPath(top);
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (cleanTop.isEmpty() || (clean != cleanTop && !clean.startsWith(cleanTop + u'/')))
        return {};
    QStringList out{cleanTop};
    for (const QString &part : clean.mid(cleanTop.size()).split(u'/', Qt::SkipEmptyParts))
        out << out.last() + u'/' + part;
    return out;
}

// Makes the folder `path` readable by this user alone whatever the umask;
// 0 or the errno. One that stands there already is left as it is.
int makeFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0)
        return errno == EEXIST ? 0 : errno;
    // The umask may have taken bits this user needs; the folder is opened
    // without following a link, so only the folder just made is changed.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, 0700);
        ::close(fd);
    }
    return 0;
}

} // namespace

QString dataTop()
{
    return QDir::cleanPath(FolderItemExtensions::xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share"))
                           + QStringLiteral("/Tallix"));
}

QString configTop()
{
    return QDir::cleanPath(FolderItemExtensions::xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config"))
                           + QStringLiteral("/Tallix"));
}

QString problem(const QString &top, const QString &folder, Top closed)
{
    const QStringList way = levels(top, folder);
    for (qsizetype i = 0; i < way.size(); ++i) {
        const mode_t shut = i == 0 && closed == Top::ClosedToAll ? kOthersAny : kOthersWrite;
        if (const QString why = notOwnFolder(way.at(i), shut); !why.isEmpty())
            return why;
    }
    return {};
}

bool make(const QString &top, const QString &folder, QString *why, Top closed, int *error)
{
    const auto refuse = [why, error](const QString &problem, int code) {
        if (why)
            *why = problem;
        if (error)
            *error = code;
        return false;
    };
    // Nothing is made inside a place that others could reach.
    if (const QString found = problem(top, folder, closed); !found.isEmpty())
        return refuse(found, 0);
    QStringList missing;
    for (QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !FolderItemExtensions::entryExists(at);
         at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (QFileInfo(at).absolutePath() == at)
            break;
    }
    for (const QString &level : std::as_const(missing)) {
        if (const int code = makeFolder(level); code != 0)
            return refuse(QString::fromLocal8Bit(std::strerror(code)), code);
    }
    // Made by another program in the meantime, or by another user.
    if (const QString found = problem(top, folder, closed); !found.isEmpty())
        return refuse(found, 0);
    return true;
}

} // namespace PrivatePlace
