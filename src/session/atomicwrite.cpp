/*
 * Replaces a whole file through QSaveFile: the bytes go to a temporary file that takes the path's
 * place only at commit, so a failure leaves the old file as it was.
 */
#include "session/atomicwrite.h"

#include "support/folderitemextensions.h"

#include <QSaveFile>

namespace AtomicWrite {
namespace {

qint64 &failAt()
{
    static qint64 v = -1;
    return v;
}

} // namespace

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!FolderItemExtensions::createParent(path))
        return fail(QStringLiteral("cannot create the folder"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const qint64 limit = failAt();
    // While a FailAfter lives, at most that many bytes are written and the write is then
    // cancelled, failing on purpose.
    if (limit >= 0) {
        file.write(bytes.constData(), std::min<qint64>(limit, bytes.size()));
        file.cancelWriting();
        return fail(QStringLiteral("simulated write failure"));
    }
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

FailAfter::FailAfter(qint64 failAfter)
{
    // Lasts until the destructor puts back -1, which means no failure.
    failAt() = failAfter;
}

FailAfter::~FailAfter()
{
    failAt() = -1;
}

} // namespace AtomicWrite
