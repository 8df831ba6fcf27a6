// The course folder's lock against what may stand in its lock file's place:
// it is only looked at, never opened, so a pipe, a device or a huge file
// costs nothing; the instructor is told what stands there and where, this
// copy writes nothing into the folder, and once it is removed the lock is
// taken.
#include "fifoprobe.h"
#include "session/courselock.h"
#include "sessiontestenv.h"
#include "support/courseaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class CourseLockTest : public SessionTest
{
protected:
    QString lockFile() const { return QDir(dirPath()).filePath(CourseLock::lockFileName()); }

    QTemporaryDir m_elsewhere; // outside the course folder
};

bool makeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made = s >= 0 && ::bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (s >= 0)
        ::close(s);
    return made;
}

} // namespace

TEST_F(CourseLockTest, WhatStandsInTheLockFilesPlaceIsToldAndCostsNothing)
{
    const QString pipeElsewhere = m_elsewhere.filePath(QStringLiteral("pipe"));
    ASSERT_TRUE(FifoProbe::make(pipeElsewhere));
    const struct
    {
        const char *what;
        std::function<bool(const QString &path)> make;
        QString told; // what the message says stands there
        QString at = CourseLock::lockFileName(); // where, in the course folder
        QString pipe = {}; // a pipe the lock could wait on
    } cases[] = {
        {"a folder", [](const QString &p) { return QDir().mkdir(p); }, QStringLiteral("is a folder")},
        {"a named pipe", FifoProbe::make, QStringLiteral("is a named pipe (FIFO)"), CourseLock::lockFileName(),
         QStringLiteral(".tallix-lock")},
        {"a socket", makeSocket, QStringLiteral("is a socket")},
        {"a link to a device", [](const QString &p) { return QFile::link(QStringLiteral("/dev/null"), p); },
         QStringLiteral("is a link to /dev/null (a device)")},
        {"a link to a pipe", [&](const QString &p) { return QFile::link(pipeElsewhere, p); },
         QStringLiteral("is a link to %1 (a named pipe (FIFO))").arg(pipeElsewhere), CourseLock::lockFileName(),
         pipeElsewhere},
        {"a link that leads nowhere",
         [](const QString &p) { return QFile::link(QStringLiteral("/nonexistent/lock"), p); },
         QStringLiteral("is a link to /nonexistent/lock (which does not exist)")},
        // Sparse: it takes no room on the disk, and the lock never reads it.
        {"a huge file",
         [](const QString &p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.resize(qint64(64) * 1024 * 1024);
         },
         QStringLiteral("is a file of 64.0 MB, too large for a lock file")},
        {"a file just larger than a lock file",
         [](const QString &p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write(QByteArray(4097, '1')) == 4097;
         },
         QStringLiteral("is a file of 5 KB, too large for a lock file")},
        // The stale lock of a copy that has ended is taken over through a
        // second lock file, which the takeover reads as it reads the first.
        {"a pipe beside a stale lock", FifoProbe::make, QStringLiteral("is a named pipe (FIFO)"),
         CourseLock::lockFileName() + QStringLiteral(".rmlock"), QStringLiteral(".tallix-lock.rmlock")},
        // That second lock file, left stale too, is taken over through a
        // third.
        {"a pipe beside a stale lock and its stale takeover lock", FifoProbe::make,
         QStringLiteral("is a named pipe (FIFO)"), CourseLock::lockFileName() + QStringLiteral(".rmlock.rmlock"),
         QStringLiteral(".tallix-lock.rmlock.rmlock")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString at = QDir(dirPath()).filePath(c.at);
        // Each lock file the takeover reads before it comes to `at` is the
        // stale lock of a copy that has ended.
        for (QString level = lockFile(); level != at; level += QStringLiteral(".rmlock")) {
            ASSERT_NO_FATAL_FAILURE(TestEnv::writeStaleLock(level));
        }
        ASSERT_TRUE(c.make(at));
        const QString pipe = c.pipe.isEmpty() || QFileInfo(c.pipe).isAbsolute() ? c.pipe : QDir(dirPath()).filePath(c.pipe);
        const QFileInfo before(at);
        {
            // Run where a pipe could hold it up for ever.
            const auto guarded = [&pipe](const std::function<void()> &call) {
                if (pipe.isEmpty())
                    call();
                return pipe.isEmpty() || FifoProbe::returns(pipe, call);
            };
            std::unique_ptr<CourseLock> lock;
            EXPECT_TRUE(guarded([&] { lock = std::make_unique<CourseLock>(dirPath()); }));
            ASSERT_TRUE(lock->inUse());
            const QString message = lock->inUseMessage();
            EXPECT_TRUE(message.startsWith(QStringLiteral("This course folder cannot be locked\n\n"))) << message.toStdString();
            EXPECT_TRUE(message.contains(at + u' ' + c.told + QStringLiteral(", where Tallix keeps the lock file")))
                << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("Remove ") + at)) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("Another copy"))) << message.toStdString();
            // This copy writes nothing into the folder, and the thing stays
            // as it was.
            QString why;
            EXPECT_TRUE(CourseAccess::heldElsewhere(path(QStringLiteral("SessionData/L1.csv")), &why));
            EXPECT_TRUE(why.contains(at + u' ' + c.told)) << why.toStdString();
            EXPECT_FALSE(why.contains(QStringLiteral("nother copy"))) << why.toStdString();
            EXPECT_EQ(QFileInfo(at).isSymLink(), before.isSymLink());
            EXPECT_EQ(QFileInfo(at).isDir(), before.isDir());
            EXPECT_EQ(QFileInfo(at).size(), before.size());

            // Tried again (as a session's start does) while it stands
            // there: the same; once it is gone, the folder is this copy's.
            QString again;
            EXPECT_TRUE(guarded([&] { again = CourseAccess::refusal(); }));
            EXPECT_EQ(again, message);
            ASSERT_TRUE(QFileInfo(at).isDir() && !QFileInfo(at).isSymLink() ? QDir(at).removeRecursively()
                                                                              : QFile::remove(at));
            EXPECT_EQ(CourseAccess::refusal(), QString());
            EXPECT_FALSE(lock->inUse());
            EXPECT_TRUE(QFileInfo(lockFile()).isFile());
        }
        EXPECT_FALSE(QFileInfo::exists(lockFile()));
        EXPECT_FALSE(CourseAccess::refused());
    }
}

// The course folder renamed while the program runs takes the lock file with
// it: at its new name the folder is still this copy's, and when this copy
// ends no lock of it is left there to keep the next one out.
TEST_F(CourseLockTest, ALockFileMovedWithItsFolderGoesWhenTheLockEnds)
{
    const QString before = m_elsewhere.filePath(QStringLiteral("Course"));
    const QString after = m_elsewhere.filePath(QStringLiteral("Course renamed"));
    ASSERT_TRUE(QDir().mkdir(before));
    {
        CourseLock lock(before);
        ASSERT_FALSE(lock.inUse());
        ASSERT_TRUE(QDir().rename(before, after));
        ASSERT_TRUE(QFileInfo(QDir(after).filePath(CourseLock::lockFileName())).isFile());
        {
            CourseLock second(after);
            EXPECT_TRUE(second.inUse());
            EXPECT_TRUE(second.inUseMessage().contains(QStringLiteral("Another copy of Tallix"))) << second.inUseMessage().toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(after).filePath(CourseLock::lockFileName())));
    EXPECT_FALSE(QFileInfo::exists(before));
    CourseLock next(after);
    EXPECT_FALSE(next.inUse());
}
