// The most memory a piece of work holds at once: the process's peak resident
// size while it runs, less what was resident before it began. Linux only; the
// peak is reset through /proc, so each measurement stands alone.
#pragma once

#include <QByteArray>
#include <QFile>

#include <malloc.h>

namespace PeakMemory {

// Kilobytes of the field ("VmRSS:", "VmHWM:") in /proc/self/status.
inline qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Runs `work` and returns how many bytes its peak added to what was resident.
template<typename Work>
qint64 added(Work &&work)
{
    // Memory freed earlier but still held by the allocator would be reused
    // without showing as growth.
    malloc_trim(0);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5"); // resets the peak to the present size
    reset.close();
    const qint64 before = statusKb("VmRSS:");
    work();
    return (statusKb("VmHWM:") - before) * 1024;
}

} // namespace PeakMemory
