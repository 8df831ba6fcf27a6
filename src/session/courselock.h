// One program at a time on a course folder: two programs on one folder would
// each save their own sessions over files the other one reads and writes
// (the remote table, the sessions' backups). The lock is a file in the
// course folder naming the program that holds it (its process number, host
// and name); a lock whose program no longer runs is taken over.
#pragma once

#include <QLockFile>
#include <QString>

class CourseLock
{
public:
    // Takes the lock of `folder` for as long as the object lives.
    explicit CourseLock(const QString &folder);

    // Whether another running program holds the folder.
    bool inUse() const { return !m_message.isEmpty(); }
    // What the instructor is told when another program holds the folder;
    // empty otherwise (also when the folder cannot hold a lock file: the
    // session start tells why it cannot be written).
    QString inUseMessage() const { return m_message; }

    static QString lockFileName() { return QStringLiteral(".tallix-lock"); }

private:
    QLockFile m_lock;
    QString m_message;
};
