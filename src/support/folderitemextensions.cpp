#include "support/folderitemextensions.h"

#include "support/zizozevchecksum.h"
#include "support/stringstuff.h"
#include "support/variantconv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace FolderItemExtensions {

QByteArray stringData(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool createParent(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString parent = QFileInfo(path).absolutePath();
    if (QFileInfo(parent).isDir())
        return true;
    // mkpath makes the missing folders from the outermost inwards.
    return QDir().mkpath(parent);
}

std::unique_ptr<QFile> createTextFile(const QString &path, bool createFolders)
{
    if (path.isEmpty())
        return nullptr;
    if (createFolders)
        createParent(path);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    return file;
}

bool setStringData(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
    createParent(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool setStringData(const QString &path, const QString &text)
{
    return setStringData(path, text.toUtf8());
}

bool appendText(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    if (path.isEmpty())
        return false;
    createParent(path);
    // Appends to the file itself, never to where a symbolic link in its
    // place points.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          ownerOnly ? 0600 : 0666);
    if (fd < 0)
        return false;
    if (ownerOnly)
        ::fchmod(fd, 0600);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return file.write(bytes) == bytes.size();
}

bool appendText(const QString &path, const QString &text)
{
    return appendText(path, text.toUtf8());
}

QString xdgHome(const char *variable, const QString &fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + u'/' + fallbackBelowHome;
}

RgbColour openAsColor(const QString &path, qint32 index)
{
    QString colour = QString::fromUtf8(stringData(path)).trimmed();
    if (index > 0) {
        const QStringList lines = StringStuff::splitAtLineEnds(colour);
        if (index <= lines.size())
            colour = lines.at(index - 1);
    }
    qint32 parts[3] = {0, 0, 0};
    if (colour.contains(u',')) {
        const QStringList fields = colour.split(u',');
        for (int i = 0; i < 3 && i < fields.size(); ++i)
            parts[i] = VariantConv::realToInt32(VariantConv::leadingNumber(fields.at(i)));
    } else {
        for (int i = 0; i < 3; ++i)
            parts[i] = ZizozevChecksum::valHex(colour.mid(2 * i, 2));
    }
    for (qint32 &p : parts)
        p = std::clamp(p, 0, 255);
    return RgbColour{parts[0], parts[1], parts[2]};
}

} // namespace FolderItemExtensions
