/*
 * Opens, reads, appends to and creates files through POSIX calls so that the opened descriptor
 * itself can be checked before use. Through openFile, the file must be a regular file, and a file
 * to be written must have no second hard link. openFile can refuse symbolic links or links that
 * lead out of their folder, and applies the course write check. stringData, appendText and
 * createTextFile all go through openFile; setStringData hands the whole write to AtomicWrite. The
 * remaining helpers give file stamps, size texts, XDG home folders, and colours read from colour
 * files.
 */
#include "support/folderitemextensions.h"

#include "support/atomicwrite.h"
#include "support/courseaccess.h"
#include "support/logfileutils.h"
#include "support/zizozevchecksum.h"
#include "support/stringstuff.h"
#include "support/variantconv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace FolderItemExtensions {
namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a regular file");
}

QString openError(int error)
{
    switch (error) {
    case ELOOP:
        return QStringLiteral("it is a symbolic link, which is not followed here");
    // For other errors, the text comes from strerror in the local encoding.
    case ENXIO: // a pipe opened for writing without waiting, nobody reading; a socket
        return QStringLiteral("it is a named pipe, a socket or a device, not a file");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// True when `path` lies inside `folder` (both canonical).
bool inside(const QString &path, const QString &folder)
{
    // The separator is added so that a sibling with a common prefix does not count. For folder
    // "/home/a", "/home/ab/x" is tested against "/home/a/" and is outside. For the root folder,
    // the test is against "/" alone rather than "//".
    return !folder.isEmpty() && path.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
}

} // namespace

bool openFile(QFile &file, const QString &path, Access access, Links links, QString *why, bool ownerOnly)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file was named"));
    QString refused;
    if (access != Access::Read && CourseAccess::refusesWrite(path, &refused))
        return fail(refused);
    QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps open from hanging on a named pipe with no writer. It is cleared again once
    // the descriptor is known to be a regular file.
    int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    // With O_NOFOLLOW, a symbolic link as the last part of the path makes open fail with ELOOP,
    // and openError reports that as a refused link.
    if (links != Links::Follow)
        flags |= O_NOFOLLOW;
    if (links == Links::InsideFolder) {
        // What the links lead to is opened, so that the file checked is the
        // file used; a link along the way is then no longer followed.
        const QFileInfo info(path);
        // The folder is canonicalized as well, so that a link in the folder path itself does not
        // make a file inside it look outside.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        const QString real = info.canonicalFilePath();
        // An empty canonical path means nothing exists at the path. Unless the path is itself a
        // dangling link, the original name is kept, and open may create the file.
        if (!real.isEmpty()) {
            if (!inside(real, folder))
                return fail(QStringLiteral("it is a link that leads out of its folder"));
            name = QFile::encodeName(real);
        } else if (info.isSymLink()) {
            return fail(QStringLiteral("it is a link that leads nowhere"));
        }
    }
    switch (access) {
    case Access::Read:
        flags |= O_RDONLY;
        break;
    case Access::Append:
        flags |= O_WRONLY | O_APPEND | O_CREAT;
        break;
    case Access::Rewrite:
        // Emptied only once it is known to be a file of its own.
        flags |= O_WRONLY | O_CREAT;
        break;
    }
    // The 0600 or 0666 mode (further reduced by the umask) applies only when the file is created.
    // For an existing file, ownerOnly takes effect through the fchmod further down.
    const int fd = ::open(name.constData(), flags, ownerOnly ? 0600 : 0666);
    if (fd < 0)
        return fail(openError(errno));
    const auto failClosing = [&](const QString &reason) {
        ::close(fd);
        return fail(reason);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return failClosing(openError(errno));
    if (!S_ISREG(st.st_mode))
        return failClosing(kindOf(st.st_mode));
    // A written file with two names would also change the other name's contents.
    if (access != Access::Read && st.st_nlink > 1)
        return failClosing(QStringLiteral("it has another name elsewhere (a hard link), so it is not written in place"));
    // A regular file never blocks; what follows reads and writes as usual.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return failClosing(openError(errno));
    if (access == Access::Rewrite && ::ftruncate(fd, 0) != 0)
        return failClosing(openError(errno));
    if (ownerOnly && access != Access::Read)
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    QIODevice::OpenMode mode = QIODevice::ReadOnly;
    if (access == Access::Append)
        mode = QIODevice::WriteOnly | QIODevice::Append;
    else if (access == Access::Rewrite)
        mode = QIODevice::WriteOnly;
    // With AutoCloseHandle the QFile owns the descriptor from here on and closes it with the file.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return failClosing(file.errorString());
    return true;
}

bool entryExists(const QString &path)
{
    struct stat st;
    // lstat does not follow a link, so a dangling link counts as an entry.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void logUnreadable(const QString &path, const QString &why, const QString &what)
{
    // A file that simply does not exist is not logged. A failure is logged only when there is a
    // reason and something is at the path.
    if (!why.isEmpty() && entryExists(path))
        LogFileUtils::LogAction(what + QLatin1Char(' ') + path + QStringLiteral(": ") + why);
}

QByteArray stringData(const QString &path, Links links, QString *why, qint64 maxBytes)
{
    if (path.isEmpty())
        return {};
    QFile file;
    if (!openFile(file, path, Access::Read, links, why))
        return {};
    // A negative maxBytes means no limit.
    if (maxBytes < 0)
        return file.readAll();
    // One byte past the size read so far tells a file that grew past it.
    QByteArray bytes;
    // Reading one byte past the current size catches a file that grew between the size check and
    // the read. With maxBytes 100 and a size of 100, up to 101 bytes are read, and 101 bytes mean
    // it is refused.
    if (file.size() <= maxBytes)
        bytes = file.read(file.size() + 1);
    if (file.size() > maxBytes || bytes.size() > maxBytes) {
        if (why)
            *why = QStringLiteral("it is larger than ") + sizeText(maxBytes);
        return {};
    }
    return bytes;
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 kilo = 1024;
    // Only exact multiples get a unit: 1048576 gives "1 MB", 2048 gives "2 KB", and 1500 or 0 give
    // bytes.
    if (bytes > 0 && bytes % (kilo * kilo) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (kilo * kilo));
    if (bytes > 0 && bytes % kilo == 0)
        return QStringLiteral("%1 KB").arg(bytes / kilo);
    return QStringLiteral("%1 bytes").arg(bytes);
}

FileStamp fileStamp(const QString &path)
{
    FileStamp st{path};
    struct stat info;
    // stat follows links, so the stamp describes the target. The times are nanoseconds since the
    // epoch, and a missing file leaves present false.
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0) {
        st.present = true;
        st.device = quint64(info.st_dev);
        st.inode = quint64(info.st_ino);
        st.size = qint64(info.st_size);
        st.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        st.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    }
    return st;
}

bool createParent(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString parent = QFileInfo(path).absolutePath();
    // When the parent folder already exists, the result is true without any write check.
    if (QFileInfo(parent).isDir())
        return true;
    if (CourseAccess::refusesWrite(parent))
        return false;
    // mkpath makes the missing folders from the outermost inwards.
    return QDir().mkpath(parent);
}

std::unique_ptr<QFile> createTextFile(const QString &path, bool createFolders)
{
    if (path.isEmpty())
        return nullptr;
    // The result of createParent is not checked. If the folder is still missing, openFile fails
    // and null is returned.
    if (createFolders)
        createParent(path);
    auto file = std::make_unique<QFile>();
    if (!openFile(*file, path, Access::Rewrite, Links::Refuse))
        return nullptr;
    return file;
}

bool setStringData(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
    return AtomicWrite::writeFile(path, bytes);
}

bool setStringData(const QString &path, const QString &text)
{
    return setStringData(path, text.toUtf8());
}

bool appendText(const QString &path, const QByteArray &bytes, bool ownerOnly, QString *why)
{
    if (path.isEmpty())
        return false;
    // Here too, a failure to create the folder shows up only as a failed open.
    createParent(path);
    // Appends to the file itself, never to where a symbolic link in its
    // place points.
    QFile file;
    if (!openFile(file, path, Access::Append, Links::Refuse, why, ownerOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

bool appendText(const QString &path, const QString &text)
{
    return appendText(path, text.toUtf8());
}

QString xdgHome(const char *variable, const QString &fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative value in the variable is ignored and the fallback below home is used instead.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + u'/' + fallbackBelowHome;
}

RgbColour openAsColor(const QString &path, qint32 index)
{
    QString colour = QString::fromUtf8(stringData(path)).trimmed();
    if (index > 0) {
        const QStringList lines = StringStuff::splitAtLineEnds(colour);
        // For an index past the last line, the whole trimmed text is parsed as a single colour.
        if (index <= lines.size())
            colour = lines.at(index - 1);
    }
    qint32 parts[3] = {0, 0, 0};
    // Fields missing after the comma stay 0, so "200,100" gives blue 0.
    if (colour.contains(u',')) {
        const QStringList fields = colour.split(u',');
        for (int i = 0; i < 3 && i < fields.size(); ++i)
            parts[i] = VariantConv::realToInt32(VariantConv::leadingNumber(fields.at(i)));
    } else {
        // Without a comma, the components are read from the first six characters, two at a time.
        for (int i = 0; i < 3; ++i)
            parts[i] = ZizozevChecksum::valHex(colour.mid(2 * i, 2));
    }
    // Any component out of range is clamped, so 300 becomes 255 and a negative value becomes 0.
    for (qint32 &p : parts)
        p = std::clamp(p, 0, 255);
    return RgbColour{parts[0], parts[1], parts[2]};
}

} // namespace FolderItemExtensions
