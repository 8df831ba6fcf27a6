#include "session/remotetranslation.h"

#include "session/atomicwrite.h"
#include "session/foldedkey.h"
#include "session/sessioncells.h"
#include "session/sessionfolder.h"
#include "session/sessionstate.h"
#include "support/logfileutils.h"
#include "support/csv.h"
#include "support/folderitemextensions.h"
#include "support/zizozevchecksum.h"
#include "support/unicodestuff.h"

#include <QFile>
#include <optional>

namespace RemoteTranslation {
namespace {

std::optional<Dictionary> &table()
{
    return Session::state().remotes;
}

// Roll call asks for the remote of every student of the roster on every lane
// advance, so the index is kept rather than the table walked.
std::optional<Session::State::StudentIndex> &byStudent()
{
    return Session::state().remotesByStudent;
}

void fill(Dictionary &d)
{
    const QString path = remotesFile();
    QFile file;
    QString why;
    if (!FolderItemExtensions::openFile(file, path, FolderItemExtensions::Access::Read,
                                        FolderItemExtensions::Links::InsideFolder, &why)) {
        FolderItemExtensions::logUnreadable(path, why);
        return;
    }
    while (!file.atEnd()) {
        const QString line = UnicodeStuff::readLineWithoutZeros(file).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = CSV::CSVFields(line);
        if (fields.size() >= 2)
            d.setValue(ZizozevChecksum::normalisedRemoteID(fields.at(0)), fields.at(1));
    }
}

Dictionary &loaded()
{
    auto &t = table();
    if (!t) {
        t.emplace();
        fill(*t);
    }
    return *t;
}

} // namespace

Dictionary &remotes()
{
    // The caller may change the table through the reference.
    byStudent().reset();
    return loaded();
}

QString remotesFile()
{
    return SessionFolder::filePath(QStringLiteral("RemoteTranslation.csv"));
}

QString studentForRemote(const QString &remote)
{
    // Asked for every row of a session read back; most courses lend no
    // remotes, and then there is nothing to normalise the ID for.
    const Dictionary &table = loaded();
    if (table.isEmpty())
        return {};
    return table.value(ZizozevChecksum::normalisedRemoteID(remote)).toString();
}

QString remoteForStudent(const QString &student)
{
    auto &cache = byStudent();
    const auto studentAt = [&cache](qsizetype at) { return QStringView(cache->entries.at(at).first); };
    if (!cache) {
        cache.emplace();
        for (const Dictionary::Entry &e : loaded().entries()) {
            const QString s = e.value.toString();
            if (cache->index.find(s, studentAt) < 0) {
                cache->index.insert(s, cache->entries.size());
                cache->entries.append({s, e.key});
            }
        }
    }
    const qsizetype at = cache->index.find(student, studentAt);
    return at < 0 ? QString() : cache->entries.at(at).second;
}

void updateRemote(const QString &remote, const QString &student)
{
    byStudent().reset();
    loaded().setValue(ZizozevChecksum::normalisedRemoteID(remote), student);
}

void freeRemote(const QString &remote)
{
    if (table()) {
        byStudent().reset();
        table()->remove(ZizozevChecksum::normalisedRemoteID(remote));
    }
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
    byStudent().reset();
}

} // namespace RemoteTranslation
