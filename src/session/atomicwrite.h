// Whole-file writes that never leave half a file: the bytes go to a temporary
// file that replaces the target only once complete. Tests can make a write
// fail after a chosen number of bytes, as a full disk or a crash would.
#pragma once

#include <QByteArray>
#include <QString>

namespace AtomicWrite {

// Writes `bytes` to `path`, creating missing folders. On failure the old file
// is untouched, `error` (when given) holds the reason and the result is false.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// For tests: while alive, every write fails once `failAfter` bytes are
// written (a value at or past the size fails the final rename).
class FailAfter
{
public:
    explicit FailAfter(qint64 failAfter);
    ~FailAfter();
    FailAfter(const FailAfter &) = delete;
    FailAfter &operator=(const FailAfter &) = delete;
};

} // namespace AtomicWrite
