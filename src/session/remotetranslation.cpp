#include "session/remotetranslation.h"

#include "session/atomicwrite.h"
#include "session/sessioncells.h"
#include "session/sessionfolder.h"
#include "support/logfileutils.h"
#include "support/csv.h"
#include "support/zizozevchecksum.h"
#include "support/unicodestuff.h"
#include "support/modulestate.h"

#include <QFile>
#include <optional>

namespace RemoteTranslation {
namespace {

std::optional<Dictionary> &table()
{
    static std::optional<Dictionary> t;
    static const ModuleState::Reset reset([] { t.reset(); });
    return t;
}

void fill(Dictionary &d)
{
    QFile file(remotesFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QString line = UnicodeStuff::readLineWithoutZeros(file).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = CSV::CSVFields(line);
        if (fields.size() >= 2)
            d.setValue(ZizozevChecksum::normalisedRemoteID(fields.at(0)), fields.at(1));
    }
}

} // namespace

Dictionary &remotes()
{
    auto &t = table();
    if (!t) {
        t.emplace();
        fill(*t);
    }
    return *t;
}

QString remotesFile()
{
    return SessionFolder::filePath(QStringLiteral("RemoteTranslation.csv"));
}

QString studentForRemote(const QString &remote)
{
    // Asked for every row of a session read back; most courses lend no
    // remotes, and then there is nothing to normalise the ID for.
    const Dictionary &table = remotes();
    if (table.isEmpty())
        return {};
    return table.value(ZizozevChecksum::normalisedRemoteID(remote)).toString();
}

QString remoteForStudent(const QString &student)
{
    for (const Dictionary::Entry &e : remotes().entries()) {
        if (e.value.toString().compare(student, Qt::CaseInsensitive) == 0)
            return e.key;
    }
    return {};
}

void updateRemote(const QString &remote, const QString &student)
{
    remotes().setValue(ZizozevChecksum::normalisedRemoteID(remote), student);
}

void freeRemote(const QString &remote)
{
    if (table())
        table()->remove(ZizozevChecksum::normalisedRemoteID(remote));
}

bool saveRemotes()
{
    if (!table())
        return true;
    const Dictionary &d = *table();
    if (d.isEmpty() && !QFile::exists(remotesFile()))
        return true;
    QByteArray bytes;
    // The student goes in double quotes so that a comma or a leading blank
    // survives the reader.
    for (const Dictionary::Entry &e : d.entries()) {
        bytes += (SessionCells::idText(e.key) + QStringLiteral(",\"") + SessionCells::quotedText(e.value.toString())
                  + QStringLiteral("\"\r\n"))
                     .toUtf8();
    }
    QString error;
    if (!AtomicWrite::writeFile(remotesFile(), bytes, &error)) {
        LogFileUtils::LogError(QStringLiteral("Couldn't write %1: %2").arg(remotesFile(), error));
        return false;
    }
    return true;
}

void resetForTests()
{
    table().reset();
}

} // namespace RemoteTranslation
