// Poll pictures: one JPEG file per picture in the session folder, named after
// the session ID, the picture's kind and the poll's index
// ("L0910281208_C0.jpg" is the chart of the first poll).
#include "session/lecture.h"

#include "session/atomicwrite.h"
#include "session/keptcopies.h"
#include "session/sessionfolder.h"
#include "support/courseaccess.h"
#include "support/logfileutils.h"
#include "support/folderitemextensions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString Lecture::pollPicFile(const QString &prefix, qint32 index) const
{
    if (index < 0)
        index = m_pollIndex;
    // One arg call, so a marker such as %1 in the prefix stays text.
    return SessionFolder::filePath(QStringLiteral("%1_%2%3.jpg").arg(lectureID(), prefix, QString::number(index)));
}

QByteArray Lecture::pollPic(const QString &prefix, qint32 index) const
{
    return FolderItemExtensions::stringData(pollPicFile(prefix, index));
}

bool Lecture::hasPollPic(const QString &prefix, qint32 index) const
{
    return QFileInfo(pollPicFile(prefix, index)).size() > 0;
}

void Lecture::setPollPic(const QString &prefix, qint32 index, const QByteArray &jpeg)
{
    const QString path = pollPicFile(prefix, index);
    QString refused;
    if (CourseAccess::heldElsewhere(path, &refused)) {
        LogFileUtils::LogAction(QStringLiteral("Picture %1 not stored: %2").arg(QDir::toNativeSeparators(path), refused));
        return;
    }
    if (jpeg.isEmpty()) {
        if (!CourseAccess::refusesWrite(path))
            QFile::remove(path);
        KeptCopies::forgetPicture(m_keptCopy, QFileInfo(path).fileName());
        return;
    }
    QString error;
    if (AtomicWrite::writeFile(path, jpeg, &error))
        return;
    LogFileUtils::LogError(QStringLiteral("Error %1 when saving file at path %2").arg(error, QDir::toNativeSeparators(path)));
    // Once more after clearing whatever a failed export left in the way.
    if (!CourseAccess::refusesWrite(path)) {
        cleanUpQuickTimesMess(path);
        if (AtomicWrite::writeFile(path, jpeg, &error))
            return;
        LogFileUtils::LogError(
            QStringLiteral("Error %1 when saving file at path %2").arg(error, QDir::toNativeSeparators(path)));
    }
    keepPicture(path, jpeg);
}

void Lecture::keepPicture(const QString &path, const QByteArray &jpeg)
{
    // The course folder refused the picture (read-only, full, gone): it goes
    // with the session's votes kept outside it, and back with them. A
    // session whose file the folder took has no kept copy yet: one is made
    // to carry the picture, and the session's next save into the course
    // folder takes both back.
    const QString name = QFileInfo(path).fileName();
    if (m_keptCopy.isEmpty()) {
        const QString file = QFileInfo(dataFile()).fileName();
        const KeptCopies::Kept kept = KeptCopies::keep(file, fileBytes(), m_keptCopy);
        if (kept.path.isEmpty()) {
            LogFileUtils::LogAction(QStringLiteral("Picture %1 not kept: %2").arg(name, kept.refusals.join(u' ')));
            return;
        }
        m_keptCopy = kept.path;
    }
    QString error;
    const QString place = KeptCopies::keepPicture(m_keptCopy, name, jpeg, &error);
    if (place.isEmpty())
        LogFileUtils::LogAction(QStringLiteral("Picture %1 not kept beside %2: %3").arg(name, m_keptCopy, error));
    else
        LogFileUtils::LogAction(QStringLiteral("Picture %1 kept in %2").arg(name, place));
}

void Lecture::cleanUpQuickTimesMess(const QString &filePath)
{
    if (filePath.isEmpty())
        return;
    const QFileInfo info(filePath);
    if (info.fileName().isEmpty() || info.absolutePath() == info.absoluteFilePath())
        return;
    QFile::remove(filePath);
    QFile::remove(filePath + QChar(0x13));
}
