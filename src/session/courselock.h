// One program at a time on a course folder: two programs on one folder would
// each save their own sessions over files the other one reads and writes
// (the remote table, the sessions' backups). The lock is a file in the
// course folder naming the program that holds it (its process number, host
// and name); a lock whose program no longer runs is taken over. While
// another program holds the folder, this one writes nothing into it
// (CourseAccess), and tries the lock again before each action that would.
#pragma once

#include "support/courseaccess.h"

#include <QLockFile>
#include <QString>

class CourseLock
{
public:
    // Takes the lock of `folder` for as long as the object lives.
    explicit CourseLock(const QString &folder);
    ~CourseLock();
    CourseLock(const CourseLock &) = delete;
    CourseLock &operator=(const CourseLock &) = delete;

    // Whether another running program holds the folder, or its lock
    // cannot be taken for what stands in the lock file's place.
    bool inUse() const { return !m_message.isEmpty(); }
    // What the instructor is told then: which program holds the folder (as
    // its lock names it), or what stands in the lock file's place, and what
    // to do; empty otherwise (also when the folder cannot hold a lock file:
    // the session start tells why it cannot be written).
    QString inUseMessage() const { return m_message; }
    // Tries the lock again when another program held it (that program may
    // have quit since); the message anew, empty once this one holds it.
    QString retake();
    // The same as the course folder's writes are told it.
    CourseAccess::Refusal refusal() const { return {m_message, m_reason}; }

    static QString lockFileName() { return QStringLiteral(".tallix-lock"); }

private:
    // Takes the lock, or tells who holds it.
    void take();
    // The lock cannot be taken: `what` (a folder ...) stands at `path`.
    void refuseFor(const QString &path, const QString &what);
    static QString writesNothing();

    // The lock file as it stands when this copy has taken it, followed
    // wherever the folder is moved while the program runs.
    void keepTrackOfLockFile();
    void removeMovedLockFile();

    QString m_folder;
    QLockFile m_lock;
    int m_lockFd = -1;
    QString m_message;
    QString m_reason;
};
