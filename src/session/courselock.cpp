#include "session/courselock.h"

#include "session/sessionfolder.h"
#include "support/courseaccess.h"
#include "support/logfileutils.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A lock file holds a few short lines (the holder's process number, name,
// host and machine); anything much larger is not one, and reading it as one
// would take its whole size into memory.
constexpr qint64 MaxLockFileBytes = 4096;

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 * 1024)
        return QStringLiteral("%1 GB").arg(double(bytes) / (1024.0 * 1024 * 1024), 0, 'f', 1);
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024), 0, 'f', 1);
    return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

QString kindOf(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device");
    if (S_ISREG(st.st_mode))
        return QStringLiteral("a file of %1").arg(sizeText(st.st_size));
    return QStringLiteral("neither a file nor a folder");
}

// What stands at `path` when it is not what a lock file can be (nothing, or
// a regular file of a lock file's size): "a folder", "a link to /dev/zero
// (a device)" ...; empty otherwise. Only looked at, never opened: opening a
// named pipe waits for a writer for ever, and reading a device or a huge
// file as a lock file takes memory without end.
QString notALockFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(name.constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode)) {
        // The lock never makes a link, and one is never followed: what it
        // leads to says what was meant.
        const QString target = QFile::symLinkTarget(path);
        struct stat to{};
        const QString leadsTo = ::stat(name.constData(), &to) == 0 ? kindOf(to) : QStringLiteral("which does not exist");
        return QStringLiteral("a link to %1 (%2)").arg(QDir::toNativeSeparators(target), leadsTo);
    }
    if (S_ISREG(st.st_mode) && st.st_size <= MaxLockFileBytes)
        return {};
    if (S_ISREG(st.st_mode))
        return kindOf(st) + QStringLiteral(", too large for a lock file");
    return kindOf(st);
}

// Whether anything stands at `path`, a link that leads nowhere included.
bool standsThere(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

CourseLock::CourseLock(const QString &folder)
    : m_folder(folder)
    , m_lock(QDir(folder).filePath(lockFileName()))
{
    // Only a program that no longer runs gives up the lock, however long
    // the other one has held it.
    m_lock.setStaleLockTime(0);
    take();
    if (inUse())
        CourseAccess::setHeldElsewhere(m_folder, refusal(), [this] {
            retake();
            return refusal();
        });
}

CourseLock::~CourseLock()
{
    if (inUse())
        CourseAccess::clear();
    if (m_lock.isLocked())
        SessionFolder::lockGiven(m_folder);
    removeMovedLockFile();
}

void CourseLock::keepTrackOfLockFile()
{
    const QByteArray name = QFile::encodeName(QDir(m_folder).filePath(lockFileName()));
    m_lockFd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// The course folder renamed or moved while the program ran took the lock
// file with it, where it would keep a second copy out of the folder at its
// new place after this one has ended. The lock removes the file only where
// it made it; the file at its new place, when it is still the one this
// copy made, goes too.
void CourseLock::removeMovedLockFile()
{
    if (m_lockFd < 0)
        return;
    const int fd = std::exchange(m_lockFd, -1);
    struct stat held{};
    struct stat here{};
    const QByteArray made = QFile::encodeName(QDir(m_folder).filePath(lockFileName()));
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0
        || (::lstat(made.constData(), &here) == 0 && here.st_dev == held.st_dev && here.st_ino == held.st_ino)) {
        ::close(fd);
        return;
    }
    char link[PATH_MAX + 1];
    const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link,
                                      sizeof link - 1);
    ::close(fd);
    if (length <= 0)
        return;
    const QByteArray now(link, int(length));
    if (!now.startsWith('/') || ::lstat(now.constData(), &here) != 0 || here.st_dev != held.st_dev
        || here.st_ino != held.st_ino || !S_ISREG(here.st_mode))
        return;
    if (::unlink(now.constData()) == 0)
        LogFileUtils::LogAction(QStringLiteral("The course folder moved from %1 while Tallix ran; its lock file was "
                                               "removed at %2")
                                    .arg(QDir::toNativeSeparators(m_folder), QFile::decodeName(now)));
}

QString CourseLock::retake()
{
    if (inUse())
        take();
    return m_message;
}

void CourseLock::take()
{
    m_message.clear();
    m_reason.clear();
    // The lock reads the file it finds (to see whether its holder still
    // runs), and takes a stale one over through a second lock file beside
    // it (".rmlock"), which is itself a lock taken the same way, through a
    // third when it is stale: each that stands there is looked at first.
    // The chain ends where no file stands, or where the name grows too long
    // for one. (Something put in their place between this look and the
    // lock's read is not guarded against: that takes someone racing the
    // program on the folder.)
    for (QString path = QDir(m_folder).filePath(lockFileName()); standsThere(path); path += QStringLiteral(".rmlock")) {
        if (const QString what = notALockFile(path); !what.isEmpty()) {
            refuseFor(path, what);
            return;
        }
    }
    if (m_lock.tryLock(0)) {
        keepTrackOfLockFile();
        SessionFolder::lockTaken(m_folder);
        return;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        LogFileUtils::LogAction(QStringLiteral("Course folder not locked: no lock file can be made in ") + m_folder);
        return;
    }
    qint64 pid = 0;
    QString host;
    QString program;
    m_lock.getLockInfo(&pid, &host, &program);
    LogFileUtils::LogAction(QStringLiteral("Course folder in use by process %1 on %2").arg(pid).arg(host));
    const QString copy = pid > 0 ? QStringLiteral("Another copy of Tallix (process %1 on %2)").arg(pid).arg(host)
                                 : QStringLiteral("Another copy of Tallix");
    m_reason = QStringLiteral("another copy of Tallix holds the course folder %1").arg(QDir::toNativeSeparators(m_folder));
    m_message = QStringLiteral("This course folder is already in use\n\n%1 is working with the course folder %2.\n\n%3 "
                               "Quit the other copy, or quit this one and start Tallix with another course folder.")
                    .arg(copy, QDir::toNativeSeparators(m_folder), writesNothing());
}

void CourseLock::refuseFor(const QString &path, const QString &what)
{
    const QString shown = QDir::toNativeSeparators(path);
    LogFileUtils::LogAction(QStringLiteral("Course folder not locked: %1 is %2, not a lock file").arg(shown, what));
    m_reason = QStringLiteral("the course folder %1 cannot be locked: %2 is %3")
                   .arg(QDir::toNativeSeparators(m_folder), shown, what);
    m_message = QStringLiteral("This course folder cannot be locked\n\n%1 is %2, where Tallix keeps the lock file that "
                               "keeps a second copy of Tallix off the course folder %3. While it stands there, "
                               "Tallix cannot lock the folder or tell whether another copy is working with it.\n\n%4 "
                               "Remove %1 (Tallix makes its lock file anew), or quit and start Tallix with another "
                               "course folder.")
                    .arg(shown, what, QDir::toNativeSeparators(m_folder), writesNothing());
}

QString CourseLock::writesNothing()
{
    return QStringLiteral("Two copies on one course folder would overwrite each other's sessions, so this copy "
                          "writes nothing into it: it starts or resumes no session and runs no question there.");
}
