#include "session/courselock.h"

#include "support/courseaccess.h"
#include "support/logfileutils.h"

#include <QDir>

CourseLock::CourseLock(const QString &folder)
    : m_folder(folder)
    , m_lock(QDir(folder).filePath(lockFileName()))
{
    // Only a program that no longer runs gives up the lock, however long
    // the other one has held it.
    m_lock.setStaleLockTime(0);
    take();
    if (inUse())
        CourseAccess::setHeldElsewhere(m_folder, m_message, [this] { return retake(); });
}

CourseLock::~CourseLock()
{
    if (inUse())
        CourseAccess::clear();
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
    if (m_lock.tryLock(0))
        return;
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
    m_message = QStringLiteral("This course folder is already in use\n\n%1 is working with the course folder %2.\n\n"
                               "Two copies on one course folder would overwrite each other's sessions, so this copy "
                               "writes nothing into it: it starts or resumes no session and runs no question there. "
                               "Quit the other copy, or quit this one and start Tallix with another course folder.")
                    .arg(copy, QDir::toNativeSeparators(m_folder));
}
