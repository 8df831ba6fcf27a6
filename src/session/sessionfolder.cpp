#include "session/sessionfolder.h"

#include "session/atomicwrite.h"
#include "session/sessionstate.h"
#include "support/appinfo.h"
#include "support/courseaccess.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/privateplace.h"
#include "support/programstate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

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

// Less room than this on the folder's disk is little: a large session's file
// and its backup might not fit. Sessions still go there while they fit.
constexpr qint64 kLowBelowBytes = 4 * 1024 * 1024;

// A test's stand-in for the disk's free room (-1: none; the disk is asked).
struct FreeSpaceOverride
{
    qint64 bytes = -1;
};

FreeSpaceOverride *freeSpaceOverride()
{
    return ProgramState::exists() ? ProgramState::current().existingPart<FreeSpaceOverride>() : nullptr;
}

// The name kept files of this course are filed under.
QString courseName()
{
    const QString course = QFileInfo(QDir(AppInfo::rootFolder()).absolutePath()).fileName();
    return course.isEmpty() ? QStringLiteral("course") : course;
}

QString dataRoot()
{
    return QDir(PrivatePlace::dataTop()).filePath(QStringLiteral("SessionData"));
}

// "Tallix-<user number>" in the system's temporary folder, the top of its
// kept places.
QString temporaryTop()
{
    return QDir::cleanPath(QDir(QDir::tempPath()).filePath(QStringLiteral("Tallix-%1").arg(::geteuid())));
}

// A top of kept places, and what others must not do with it: the top in
// the system's temporary folder, which every user may write in, is closed
// to others altogether, so none can put files there for Tallix to take
// back, nor read the votes.
struct KeptTop
{
    QString folder;
    PrivatePlace::Top closed;
};

QList<KeptTop> keptTops()
{
    return {{PrivatePlace::dataTop(), PrivatePlace::Top::ClosedToWriting},
            {temporaryTop(), PrivatePlace::Top::ClosedToAll}};
}

// "Tallix-<user number>/SessionData" in the system's temporary folder, used
// only while its top folder is this user's alone; the top is made (when
// `make`) readable by this user alone.
QString temporaryRoot(bool make, QString *why)
{
    const QString top = temporaryTop();
    if (make && ::mkdir(QFile::encodeName(top).constData(), 0700) != 0 && errno != EEXIST) {
        if (why)
            *why = problemText(errno);
        return {};
    }
    const QString root = QDir(top).filePath(QStringLiteral("SessionData"));
    if (const QString problem = PrivatePlace::problem(top, root, PrivatePlace::Top::ClosedToAll); !problem.isEmpty()) {
        if (why)
            *why = problem;
        return {};
    }
    if (!FolderItemExtensions::entryExists(top)) {
        if (why)
            *why = problemText(ENOENT);
        return {};
    }
    return root;
}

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

QString problemText(int error)
{
    switch (error) {
    case EROFS:
        return QStringLiteral("the disk holding it is read-only");
    case EACCES:
    case EPERM:
        return QStringLiteral("the folder is read-only: you may not write in it");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk holding it is full");
    case ENOENT:
        return QStringLiteral("it is missing and cannot be made (is the disk that holds it still there?)");
    case ENOTDIR:
        return QStringLiteral("part of its path is a file, not a folder");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

// Why no file can be made in `folder` (made when missing), but for its room.
QString folderProblemBesidesRoom(const QString &folder)
{
    // Something else under the folder's name is no missing folder.
    if (struct stat st; ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && !QFileInfo(folder).isDir()) {
        return S_ISLNK(st.st_mode) && !QFileInfo::exists(folder) ? QStringLiteral("it is a link that leads nowhere")
                                                                  : QStringLiteral("it is a file, not a folder");
    }
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        // Which part is missing or cannot be made tells why.
        QString existing = QFileInfo(folder).absolutePath();
        while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
            existing = QFileInfo(existing).absolutePath();
        if (!QFileInfo(existing).isDir())
            return problemText(ENOTDIR);
        if (::access(QFile::encodeName(existing).constData(), W_OK) != 0)
            return problemText(errno);
        return problemText(ENOENT);
    }
    const QByteArray probe =
        QFile::encodeName(QDir(folder).filePath(QStringLiteral(".write-check-%1").arg(QCoreApplication::applicationPid())));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
        return problemText(errno);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
    }
    return {};
}

// The room left on the disk that holds `folder` (or the nearest folder
// above it that exists), in bytes, as this program may use it; -1 when it
// cannot be told.
qint64 freeSpaceAt(QString folder)
{
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return -1;
    // The administrator may also fill the blocks kept back for them.
    const quint64 blocks = ::geteuid() == 0 ? quint64(disk.f_bfree) : quint64(disk.f_bavail);
    return qint64(std::min<quint64>(blocks * quint64(disk.f_frsize), quint64(std::numeric_limits<qint64>::max())));
}

} // namespace

QString writeProblem()
{
    const QString folder = path();
    QString refused;
    if (CourseAccess::refusesWrite(folder, &refused))
        return refused;
    if (const QString problem = folderProblemBesidesRoom(folder); !problem.isEmpty())
        return problem;
    // Only a disk with no room at all is full; one with little room left
    // still takes a session while it fits (lowSpace says how little).
    if (freeSpace() == 0)
        return problemText(ENOSPC);
    return {};
}

QString folderProblem(const QString &folder)
{
    if (const QString problem = folderProblemBesidesRoom(folder); !problem.isEmpty())
        return problem;
    if (freeSpaceAt(folder) == 0)
        return problemText(ENOSPC);
    return {};
}

qint64 freeSpace()
{
    if (const FreeSpaceOverride *o = freeSpaceOverride(); o && o->bytes >= 0)
        return o->bytes;
    return freeSpaceAt(path());
}

QString lowSpace()
{
    const qint64 bytes = freeSpace();
    if (bytes <= 0 || bytes >= kLowBelowBytes)
        return {};
    return QStringLiteral("the disk holding it has only %1 left")
        .arg(QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat));
}

FreeSpaceForTests::FreeSpaceForTests(qint64 bytes)
{
    ProgramState::current().part<FreeSpaceOverride>().bytes = bytes;
}

FreeSpaceForTests::~FreeSpaceForTests()
{
    if (FreeSpaceOverride *o = freeSpaceOverride())
        o->bytes = -1;
}

QString fallbackPath()
{
    return QDir(dataRoot()).filePath(courseName());
}

QString lastResortPath(QString *why)
{
    const QString root = temporaryRoot(true, why);
    return root.isEmpty() ? QString() : QDir(root).filePath(courseName());
}

QStringList keptRoots()
{
    QStringList roots;
    if (keptPlaceProblem(dataRoot()).isEmpty())
        roots << dataRoot();
    if (const QString temporary = temporaryRoot(false, nullptr); !temporary.isEmpty())
        roots << temporary;
    return roots;
}

namespace {

// The top of kept places that `folder` lies in; a folder in none is its own.
KeptTop topOf(const QString &folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (const KeptTop &top : keptTops()) {
        if (clean == top.folder || clean.startsWith(top.folder + u'/'))
            return top;
    }
    return {clean, PrivatePlace::Top::ClosedToWriting};
}

} // namespace

QString keptPlaceProblem(const QString &folder)
{
    const KeptTop top = topOf(folder);
    return PrivatePlace::problem(top.folder, folder, top.closed);
}

bool makeKeptPlace(const QString &folder, QString *why)
{
    const KeptTop top = topOf(folder);
    int error = 0;
    if (PrivatePlace::make(top.folder, folder, why, top.closed, &error))
        return true;
    if (error != 0 && why)
        *why = problemText(error);
    return false;
}

QStringList refusedKeptPlaces()
{
    QStringList refused;
    if (const QString problem = keptPlaceProblem(dataRoot()); !problem.isEmpty())
        refused << problem;
    if (const QString problem = keptPlaceProblem(QDir(temporaryTop()).filePath(QStringLiteral("SessionData")));
        !problem.isEmpty())
        refused << problem;
    return refused;
}

int claim(const QString &name)
{
    if (CourseAccess::refusesWrite(filePath(name)))
        return EACCES;
    QDir().mkpath(path());
    const int fd = ::open(QFile::encodeName(filePath(name)).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

void releaseClaim(const QString &claimed)
{
    if (CourseAccess::refusesWrite(claimed))
        return;
    const QByteArray file = QFile::encodeName(claimed);
    struct stat st;
    if (::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlink(file.constData());
}

namespace {

// A save's temporary of a session's data file or its backup
// ("L2603141005.csv.Ab3xYz", "L2603141005.raw.Ab3xYz"): that session's data
// file's name; empty for any other name.
QString sessionFileOfTemporary(const QString &name)
{
    static const QRegularExpression session(QStringLiteral("^(x?L[0-9]{10})\\.(csv|raw)$"));
    const QRegularExpressionMatch m = session.match(AtomicWrite::temporaryTarget(name));
    return m.hasMatch() ? m.captured(1) + QStringLiteral(".csv") : QString();
}

QString sessionDataOf(const QString &courseFolder)
{
    return QDir::cleanPath(QDir(QDir(courseFolder).absolutePath()).filePath(QStringLiteral("SessionData")));
}

bool removeTemporary(const QDir &dir, const QString &name, const char *why)
{
    if (::unlink(QFile::encodeName(dir.filePath(name)).constData()) != 0)
        return false;
    LogFileUtils::LogAction(QStringLiteral("Removed the temporary file of %1: %2").arg(QLatin1String(why), name));
    return true;
}

// The temporaries an ended run left that were noted as the lock was taken:
// each goes that is still the same file and whose session's data file
// stands whole beside it (a regular file that holds a save).
void removeEndedRunsTemporaries(const QDir &dir)
{
    Session::State &state = Session::state();
    if (state.lockedFolder != dir.absolutePath())
        return;
    const QList<Session::State::EndedTemporary> ended = std::exchange(state.endedTemporaries, {});
    for (const Session::State::EndedTemporary &t : ended) {
        struct stat st;
        struct stat session;
        if (::lstat(QFile::encodeName(dir.filePath(t.name)).constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || quint64(st.st_dev) != t.device || quint64(st.st_ino) != t.inode)
            continue;
        const QByteArray file = QFile::encodeName(dir.filePath(sessionFileOfTemporary(t.name)));
        if (::lstat(file.constData(), &session) != 0 || !S_ISREG(session.st_mode) || session.st_size == 0)
            continue;
        removeTemporary(dir, t.name, "a save an ended run left");
    }
}

} // namespace

void removeStaleTemporaries()
{
    const QString folder = QDir(path()).absolutePath();
    const QDir dir(folder);
    if (!dir.exists() || CourseAccess::refusesWrite(folder))
        return;
    removeEndedRunsTemporaries(dir);
    QSet<QString> &cleaned = Session::state().cleanedFolders;
    if (cleaned.contains(folder))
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
        removeTemporary(dir, name, "an interrupted save");
    }
}

void lockTaken(const QString &courseFolder)
{
    if (!ProgramState::exists())
        return;
    Session::State &state = Session::state();
    state.lockedFolder = sessionDataOf(courseFolder);
    state.endedTemporaries.clear();
    // No other copy saves here while this one holds the lock, and none did
    // since the one that held it before ended: what stands here now of a
    // save is what an ended run left.
    const QDir dir(state.lockedFolder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st;
        if (sessionFileOfTemporary(name).isEmpty() || ::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) != 0
            || !S_ISREG(st.st_mode))
            continue;
        state.endedTemporaries.append({name, quint64(st.st_dev), quint64(st.st_ino)});
    }
}

void lockGiven(const QString &courseFolder)
{
    if (!ProgramState::exists())
        return;
    Session::State &state = Session::state();
    if (state.lockedFolder == sessionDataOf(courseFolder)) {
        state.lockedFolder.clear();
        state.endedTemporaries.clear();
    }
}

} // namespace SessionFolder
