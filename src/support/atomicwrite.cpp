#include "support/atomicwrite.h"

#include "support/courseaccess.h"
#include "support/folderitemextensions.h"
#include "support/programstate.h"

#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicWrite {
namespace {

// The tests' hooks: the injector's limit (FailAfter; -1 while none is set)
// and the write counter. Writes on other threads read them too.
struct Injection
{
    std::atomic<qint64> failAt{-1};
    std::mutex mutex;
    QString countedPath; // empty while no counter is alive
    int counted = 0;
};

Injection &injection()
{
    return ProgramState::current().part<Injection>();
}

// The mode a new file gets from open(): 0666 less the process's umask.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes the rename itself durable, as the file's own bytes already are.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool writeFile(const QString &path, const QByteArray &bytes, QString *error, Permissions permissions)
{
    Writer out(path, permissions);
    out.append(bytes.constData(), bytes.size());
    return out.commit(error);
}

bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFile(path, bytes, error, Permissions::OwnerOnly);
}

Writer::Writer(const QString &path, Permissions permissions)
    : m_path(path)
{
    QString refused;
    if (CourseAccess::refusesWrite(path, &refused)) {
        fail(refused);
        return;
    }
    if (!FolderItemExtensions::createParent(path)) {
        fail(QStringLiteral("cannot create the folder"));
        return;
    }
    // A regular file keeps its permissions; anything else in its place (a
    // symbolic link above all) is replaced, never followed.
    struct stat old;
    const bool present = ::lstat(QFile::encodeName(path).constData(), &old) == 0;
    if (present && S_ISDIR(old.st_mode)) {
        fail(QStringLiteral("a folder stands in its place"));
        return;
    }
    const bool regular = present && S_ISREG(old.st_mode);
    // The temporary sits beside the target, named "<target>.XXXXXX", so the
    // rename stays within one file system; a stale one is recognised by
    // that pattern when the folder is next opened.
    m_temp = QFile::encodeName(path) + ".XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_temp.clear();
        fail(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    if (permissions == Permissions::OwnerOnly)
        ::fchmod(m_fd, S_IRUSR | S_IWUSR);
    else
        ::fchmod(m_fd, regular ? (old.st_mode & 07777) : newFileMode());
    // Writing needs no program state; only a test's injector lives there.
    m_limit = ProgramState::exists() ? qint64(injection().failAt) : -1;
}

Writer::~Writer()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
}

bool Writer::fail(const QString &why)
{
    if (!m_failed)
        m_error = why;
    m_failed = true;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
    return false;
}

bool Writer::append(const char *bytes, qint64 size)
{
    if (m_failed)
        return false;
    bool injected = false;
    if (m_limit >= 0 && m_size + size > m_limit) {
        size = m_limit - m_size;
        injected = true;
    }
    while (size > 0) {
        const ssize_t n = ::write(m_fd, bytes, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
        bytes += n;
        size -= n;
        m_size += n;
    }
    return injected ? fail(QStringLiteral("simulated write failure")) : true;
}

bool Writer::appendFile(int source)
{
    if (m_failed)
        return false;
    // Copied by the kernel where it can, without passing through memory
    // here; else (another file system, an injected failure) piece by piece.
    off64_t from = 0;
    while (m_limit < 0) {
        const ssize_t n = ::copy_file_range(source, &from, m_fd, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            m_size += n;
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (from == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break;
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::pread(source, piece.data(), size_t(piece.size()), from);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (n == 0)
            return true;
        if (!append(piece.constData(), n))
            return false;
        from += n;
    }
}

qint64 Writer::size() const
{
    return m_size;
}

bool Writer::commit(QString *error)
{
    // An injected limit at or past the size fails the final rename.
    if (!m_failed && m_limit >= 0)
        fail(QStringLiteral("simulated write failure"));
    if (!m_failed && ::fsync(m_fd) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!m_failed) {
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0)
            fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // rename() replaces whatever entry has the target's name, a link
    // included, and never writes where a link points.
    if (!m_failed && ::rename(m_temp.constData(), QFile::encodeName(m_path).constData()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (m_failed) {
        if (error)
            *error = m_error;
        return false;
    }
    m_temp.clear();
    syncFolder(QFileInfo(m_path).absolutePath());
    if (ProgramState::exists()) {
        Injection &hooks = injection();
        const std::lock_guard lock(hooks.mutex);
        if (!hooks.countedPath.isEmpty() && hooks.countedPath == m_path)
            ++hooks.counted;
    }
    return true;
}

bool copyFile(const QString &source, const QString &path, QString *error, Permissions permissions)
{
    QFile in;
    QString why;
    if (!FolderItemExtensions::openFile(in, source, FolderItemExtensions::Access::Read,
                                        FolderItemExtensions::Links::Refuse, &why)) {
        if (error)
            *error = why;
        return false;
    }
    Writer out(path, permissions);
    out.appendFile(in.handle());
    return out.commit(error);
}

QString temporaryTarget(const QString &name)
{
    constexpr qsizetype kRandom = 6;
    const qsizetype dot = name.size() - kRandom - 1;
    if (dot < 1 || name.at(dot) != u'.')
        return {};
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return {};
    }
    return name.left(dot);
}

void prepareForThreads()
{
    (void)injection();
}

FailAfter::FailAfter(qint64 failAfter)
{
    injection().failAt = failAfter;
}

FailAfter::~FailAfter()
{
    if (ProgramState::exists())
        injection().failAt = -1;
}

WriteCounter::WriteCounter(const QString &path)
{
    Injection &hooks = injection();
    const std::lock_guard lock(hooks.mutex);
    hooks.countedPath = path;
    hooks.counted = 0;
}

WriteCounter::~WriteCounter()
{
    if (!ProgramState::exists())
        return;
    Injection &hooks = injection();
    const std::lock_guard lock(hooks.mutex);
    hooks.countedPath.clear();
}

int WriteCounter::count() const
{
    Injection &hooks = injection();
    const std::lock_guard lock(hooks.mutex);
    return hooks.counted;
}

} // namespace AtomicWrite
