#include "session/remotetranslation.h"

#include "session/atomicwrite.h"
#include "session/currentsession.h"
#include "session/foldedkey.h"
#include "session/sessioncells.h"
#include "session/sessionfolder.h"
#include "session/keptcopies.h"
#include "session/sessionstate.h"
#include "support/courseaccess.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"
#include "support/csv.h"
#include "support/folderitemextensions.h"
#include "support/zizozevchecksum.h"
#include "support/unicodestuff.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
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

Session::State &st()
{
    return Session::state();
}

const QByteArray &unreadable()
{
    static const QByteArray text = QByteArrayLiteral("unreadable");
    return text;
}

// Reads the table file at `path` into `d`, once and within its bounds.
// `base`, when given, gets the fingerprint of the file's bytes
// (KeptCopies::fingerprint): "none" when there is no file, "unreadable" when
// there is no telling (the file or the folder that should hold it is no
// file or folder, it is too large, or the course folder is gone).
// `notWhole`, when given, says why a file that is there was not read whole.
bool readTable(const QString &path, Dictionary &d, FolderItemExtensions::Links links, QByteArray *base,
               QString *notWhole = nullptr)
{
    QString why;
    QByteArray bytes = FolderItemExtensions::stringData(path, links, &why, kMaxFileBytes);
    if (!why.isEmpty()) {
        FolderItemExtensions::logUnreadable(path, why);
        if (notWhole && FolderItemExtensions::entryExists(path) && QFileInfo(path).size() > kMaxFileBytes)
            *notWhole = why;
        if (base) {
            const QString folder = QFileInfo(path).absolutePath();
            const bool untold = FolderItemExtensions::entryExists(path)
                                || (FolderItemExtensions::entryExists(folder) && !QFileInfo(folder).isDir())
                                || CourseAccess::insideGoneFolder(path);
            *base = untold ? unreadable() : KeptCopies::fingerprint(nullptr);
        }
        return false;
    }
    if (base)
        *base = KeptCopies::fingerprint(&bytes);
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    qsizetype number = 0;
    qsizetype longLines = 0;
    qsizetype firstLong = 0;
    while (!file.atEnd()) {
        const QString line = UnicodeStuff::readLineWithoutZeros(file).trimmed();
        ++number;
        // Measured before it is split: a huge line would cost a field for
        // every comma in it.
        if (line.size() > kMaxLineLength) {
            if (longLines++ == 0)
                firstLong = number;
            continue;
        }
        if (line.isEmpty())
            continue;
        const QStringList fields = CSV::CSVFields(line);
        if (fields.size() >= 2)
            d.setValue(ZizozevChecksum::normalisedRemoteID(fields.at(0)), fields.at(1));
    }
    if (longLines > 0) {
        const QString longer = QStringLiteral("is longer than %1 characters")
                                   .arg(QLocale(QLocale::English).toString(kMaxLineLength));
        LogFileUtils::LogAction(QStringLiteral("Remote translation table %1: ").arg(path)
                                + (longLines == 1 ? QStringLiteral("line %1 was left out as it %2").arg(firstLong).arg(longer)
                                                  : QStringLiteral("%1 lines were left out, the first (line %2) as it %3")
                                                        .arg(longLines)
                                                        .arg(firstLong)
                                                        .arg(longer)));
        if (notWhole)
            *notWhole = QStringLiteral("its line %1 %2").arg(firstLong).arg(longer);
    }
    return true;
}

// Takes up into `d` the kept tables of this course it has not taken up yet:
// a kept table made from the course's file as the table still stands for it
// (or while that cannot be read) is that table with this course's later
// changes (frees among them) and stands for it; one made from an older
// file, or met once this run has changed the table, only adds the remotes
// the table has no binding for, as there is no telling a remote freed in it
// from one bound since.
void takeUp(Dictionary &d)
{
    const bool asRead = !st().remotesChanged && st().remotesKept.isEmpty();
    for (const KeptCopies::KeptTable &kept : KeptCopies::keptTables(st().remotesBase)) {
        if (st().remotesKept.contains(kept.path))
            continue;
        Dictionary table;
        if (!readTable(kept.path, table, FolderItemExtensions::Links::Refuse, nullptr))
            continue;
        // With no telling what the course's file holds (the folder cannot be
        // read), the kept table stands, made from what it was made from.
        if (st().remotesBase == unreadable())
            st().remotesBase = kept.base;
        if (asRead && kept.base == st().remotesBase) {
            d = table;
        } else {
            st().remotesChanged = true;
            for (const Dictionary::Entry &e : table.entries()) {
                if (!d.hasKey(e.key))
                    d.setValue(e.key, e.value);
                else if (d.value(e.key).toString() != e.value.toString())
                    LogFileUtils::LogAction(QStringLiteral("Remote %1 is bound to %2 in the table kept in %3 and to %4 "
                                                           "in the course's: the course's binding stands")
                                                .arg(e.key, e.value.toString(), kept.path, d.value(e.key).toString()));
            }
        }
        st().remotesKept << kept.path;
        LogFileUtils::LogAction(QStringLiteral("Remote translation table kept in %1 taken up").arg(kept.path));
    }
}

// The course's table, and the bindings kept outside the course folder when
// it could not take them (takeUp).
void fill(Dictionary &d)
{
    st().remotesUnread.clear();
    readTable(remotesFile(), d, FolderItemExtensions::Links::InsideFolder, &st().remotesBase, &st().remotesUnread);
    takeUp(d);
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
    Dictionary &d = loaded();
    st().remotesChanged = true;
    return d;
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
    st().remotesChanged = true;
}

void freeRemote(const QString &remote)
{
    if (table()) {
        byStudent().reset();
        if (table()->remove(ZizozevChecksum::normalisedRemoteID(remote)))
            st().remotesChanged = true;
    }
}

namespace {

// "13 bindings".
QString bindings(qsizetype n)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("binding") : QStringLiteral("bindings"));
}

QString listedPaths(const QStringList &paths)
{
    QStringList shown;
    for (const QString &path : paths)
        shown << QDir::toNativeSeparators(path);
    return shown.join(QStringLiteral(" and "));
}

QByteArray tableBytes()
{
    QByteArray bytes;
    // The student goes in double quotes so that a comma or a leading blank
    // survives the reader.
    for (const Dictionary::Entry &e : table()->entries()) {
        bytes += (SessionCells::idText(e.key) + QStringLiteral(",\"") + SessionCells::quotedText(e.value.toString())
                  + QStringLiteral("\"\r\n"))
                     .toUtf8();
    }
    return bytes;
}

// How a write of the table went.
enum class Written { Course, Kept, Nowhere };

// Writes the table into the course folder; when that refuses it, keeps it
// outside (once for every change: what is kept already holds the table
// otherwise) and, with `tell`, tells the instructor where.
Written write(bool tell)
{
    const QString file = remotesFile();
    const QString name = QFileInfo(file).fileName();
    const QByteArray bytes = tableBytes();
    QString error;
    if (!st().remotesUnread.isEmpty() && FolderItemExtensions::entryExists(file)) {
        error = QStringLiteral("Tallix did not read all of it, as %1, so it does not replace it").arg(st().remotesUnread);
    } else if (AtomicWrite::writeFile(file, bytes, &error)) {
        for (const QString &kept : std::as_const(st().remotesKept))
            KeptCopies::drop(kept);
        st().remotesKept.clear();
        st().remotesBase = KeptCopies::fingerprint(&bytes);
        st().remotesChanged = false;
        KeptCopies::setOnlyInMemory(name, false);
        return Written::Course;
    }
    LogFileUtils::LogAction(QStringLiteral("Couldn't write %1: %2").arg(file, error));
    if (!st().remotesChanged)
        return st().remotesKept.isEmpty() ? Written::Nowhere : Written::Kept;
    // Another copy of the program holds the course folder: nothing of this
    // one is kept for it.
    QString refused;
    if (CourseAccess::heldElsewhere(file, &refused)) {
        if (tell)
            DialogUtils::FMsgBox(QStringLiteral("Roll call's bindings not saved\n\nThe remotes bound to students "
                                                "were not saved: ")
                                 + refused + QStringLiteral("."));
        return Written::Nowhere;
    }
    // The note names the table the kept one was made from and the session
    // open meanwhile, whose file knows the course folder again after a move
    // or rename, also when it had no table.
    QString note = QStringLiteral("base ") + QString::fromLatin1(st().remotesBase);
    if (const std::shared_ptr<Lecture> current = Voting::CurrentSession(false);
        current && !current->storedID().isEmpty())
        note += QStringLiteral("\nsession ") + current->storedID();
    const KeptCopies::Kept kept = KeptCopies::keep(name, bytes, st().remotesKept.value(0), note);
    KeptCopies::setOnlyInMemory(name, kept.path.isEmpty());
    if (!kept.path.isEmpty()) {
        // The new copy holds all the others held.
        for (const QString &other : std::as_const(st().remotesKept)) {
            if (other != kept.path && FolderItemExtensions::entryExists(other))
                KeptCopies::drop(other);
        }
        st().remotesKept = {kept.path};
        st().remotesChanged = false;
        LogFileUtils::LogAction(QStringLiteral("Remote translation table kept in ") + kept.path);
    }
    if (tell) {
        const QString problem = SessionFolder::writeProblem();
        DialogUtils::FMsgBox(
            QStringLiteral("Roll call's bindings not saved in the course folder\n\nCouldn't write %1 (%2).\n\n")
                .arg(QDir::toNativeSeparators(file), problem.isEmpty() ? error : problem)
            + KeptCopies::told(kept, QStringLiteral("the remotes bound to students"),
                               QStringLiteral("with the next save that reaches it, or at the next Start or Resume"))
            + (kept.path.isEmpty() ? QString()
                                   : QStringLiteral(" Until then roll call and the sessions use the kept bindings.")));
    }
    return kept.path.isEmpty() ? Written::Nowhere : Written::Kept;
}

} // namespace

bool saveRemotes()
{
    if (!table())
        return true;
    // Nothing new since the last write, and nothing kept waiting to go back.
    if (!st().remotesChanged && st().remotesKept.isEmpty())
        return true;
    if (table()->isEmpty() && !FolderItemExtensions::entryExists(remotesFile()) && st().remotesKept.isEmpty())
        return true;
    return write(true) == Written::Course;
}

void putBackKept()
{
    if (table() && !st().remotesKept.isEmpty())
        write(true);
}

QString settleKept()
{
    // Kept tables claimed since the table was read (taken in by the
    // instructor) join it now.
    if (table()) {
        byStudent().reset();
        takeUp(*table());
    }
    const Dictionary &d = loaded();
    if (st().remotesKept.isEmpty())
        return {};
    const QStringList kept = st().remotesKept;
    const QString where = listedPaths(kept);
    switch (write(false)) {
    case Written::Course:
        return QStringLiteral("The remotes bound to students in roll call (%1) were kept in %2 when they could not "
                              "be written into the course folder. Tallix has put them back into %3.")
            .arg(bindings(d.count()), where, QDir::toNativeSeparators(remotesFile()));
    case Written::Kept:
    case Written::Nowhere:
        break;
    }
    QString problem = SessionFolder::writeProblem();
    if (problem.isEmpty() && !st().remotesUnread.isEmpty())
        problem = QStringLiteral("%1 there was not read whole, as %2, so it is not replaced")
                      .arg(QFileInfo(remotesFile()).fileName(), st().remotesUnread);
    return QStringLiteral("The remotes bound to students in roll call (%1) are kept in %2. Tallix can't put them back "
                          "into %3 yet (%4). Roll call and the sessions use the kept bindings, and Tallix puts them "
                          "back with the next save that reaches the course folder, or at a Start or Resume once it "
                          "can be written.")
        .arg(bindings(d.count()), listedPaths(st().remotesKept.isEmpty() ? kept : st().remotesKept),
             QDir::toNativeSeparators(SessionFolder::path()), problem);
}

QByteArray courseBase()
{
    loaded();
    return st().remotesBase;
}

qsizetype bindingsIn(const QString &keptTable)
{
    Dictionary d;
    return readTable(keptTable, d, FolderItemExtensions::Links::Refuse, nullptr) ? d.count() : -1;
}

void resetForTests()
{
    table().reset();
    byStudent().reset();
    st().remotesKept.clear();
    st().remotesBase.clear();
    st().remotesChanged = false;
    st().remotesUnread.clear();
}

} // namespace RemoteTranslation
