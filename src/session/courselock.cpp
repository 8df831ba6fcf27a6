#include "session/courselock.h"

#include "support/logfileutils.h"

#include <QDir>

CourseLock::CourseLock(const QString &folder)
    : m_lock(QDir(folder).filePath(lockFileName()))
{
    // Only a program that no longer runs gives up the lock, however long
    // the other one has held it.
    m_lock.setStaleLockTime(0);
    if (m_lock.tryLock(0))
        return;
    if (m_lock.error() != QLockFile::LockFailedError) {
        LogFileUtils::LogAction(QStringLiteral("Course folder not locked: no lock file can be made in ") + folder);
        return;
    }
    qint64 pid = 0;
    QString host;
    QString program;
    m_lock.getLockInfo(&pid, &host, &program);
    LogFileUtils::LogAction(QStringLiteral("Course folder in use by process %1 on %2").arg(pid).arg(host));
    m_message = QStringLiteral("This course folder is already in use\n\nAnother copy of Tallix (process %1 on %2) is "
                               "working with the course folder %3.\n\nTwo copies on one course folder would overwrite "
                               "each other's files. Quit the other copy before you start a session here.")
                    .arg(pid)
                    .arg(host, QDir::toNativeSeparators(folder));
}
