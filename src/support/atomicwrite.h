// Whole-file writes that never leave half a file: the bytes go to a temporary
// file beside the target ("<target>.XXXXXX"), reach the disk, and then take
// the target's name by rename, which replaces a symbolic link there rather
// than writing where it points. Tests can make a write
// fail after a chosen number of bytes, as a full disk or a crash would.
#pragma once

#include <QByteArray>
#include <QString>

namespace AtomicWrite {

// Who may read the written file: a regular file it replaces keeps its
// permissions (`Keep`; a new one gets the usual mode), or the file is
// readable by its owner alone from its first byte on (`OwnerOnly`).
enum class Permissions { Keep, OwnerOnly };

// Writes `bytes` to `path`, creating missing folders. On failure the old file
// is untouched, no temporary is left, `error` (when given) holds the reason
// and the result is false. Any thread may write.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr,
               Permissions permissions = Permissions::Keep);

// The same for a file that holds secrets: readable and writable by its owner
// alone, whatever the file had before.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// The same, written piece by piece, so that a large file needs no copy of
// itself in memory: the pieces go to the temporary as they come, and commit()
// makes the whole the target's, or leaves the target as it was. A writer
// dropped without commit() removes its temporary.
class Writer
{
public:
    explicit Writer(const QString &path, Permissions permissions = Permissions::Keep);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Adds the bytes; false once writing has failed (later pieces are
    // dropped, and commit() fails).
    bool append(const char *bytes, qint64 size);
    // Adds the whole of the open file `source` from its start.
    bool appendFile(int source);
    // The bytes appended so far.
    qint64 size() const;
    // To the disk, then the target's name, as writeFile. False, with the
    // target untouched, no temporary left and `error` telling why, when
    // anything failed.
    bool commit(QString *error = nullptr);

private:
    bool fail(const QString &why);

    QString m_path;
    QString m_error;
    int m_fd = -1;
    QByteArray m_temp;
    qint64 m_size = 0;
    qint64 m_limit = -1; // a test's injected failure
    bool m_failed = false;
};

// Replaces the file at `path` with a copy of the file at `source`, as
// writeFile would with its bytes (a link at `path` is replaced, never
// written through; `source` is read only when it is a regular file).
bool copyFile(const QString &source, const QString &path, QString *error = nullptr,
              Permissions permissions = Permissions::Keep);

// The target's name when `name` has the form of one of writeFile's
// temporaries ("<target>.XXXXXX", six letters or digits); empty otherwise.
QString temporaryTarget(const QString &name);

// The tests' hooks below live in the program state. A part that writes from
// a thread of its own calls this in its constructor: parts end newest first,
// so the hooks then end after that part has stopped its thread.
void prepareForThreads();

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

// For tests: while alive, counts the writes that replaced the file at
// `path`, from any thread.
class WriteCounter
{
public:
    explicit WriteCounter(const QString &path);
    ~WriteCounter();
    WriteCounter(const WriteCounter &) = delete;
    WriteCounter &operator=(const WriteCounter &) = delete;
    int count() const;
};

} // namespace AtomicWrite
