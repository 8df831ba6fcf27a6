#include "session/remotetranslation.h"

#include "session/atomicwrite.h"
#include "session/currentsession.h"
#include "session/foldedkey.h"
#include "session/sessioncells.h"
#include "session/sessionfolder.h"
#include "session/keptcopies.h"
#include "session/sessionstate.h"
#include "support/appinfo.h"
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
#include <QHash>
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

// Who binds a remote or a student in the table a kept table is merged into:
// the course's table, or another kept table taken up with it.
QString binder(const QString &keptPath)
{
    return keptPath.isEmpty() ? QStringLiteral("the course's table binds")
                              : QStringLiteral("the bindings kept in %1 bind").arg(QDir::toNativeSeparators(keptPath));
}

// Merges the kept table `kept` (at `path`) into `d`, which changed since the
// kept one was made: there is no telling a binding freed in the kept table
// from one made since, nor one changed in it from one changed since in `d`,
// so what `d` holds stands. A kept binding goes in only when `d` binds
// neither its remote nor its student; one whose remote or student it binds
// otherwise is left out, and said. `from` names the kept table each binding
// put in by this taking up came from (folded remote -> path), so that kept
// tables are merged against each other too, the first standing.
void merge(Dictionary &d, const Dictionary &kept, const QString &path, QHash<QString, QString> &from)
{
    Session::State::KeptTakenUp &report = st().remotesTakenUp;
    report.merged = true;
    // Each student's first remote in `d`, as remoteForStudent finds it.
    QHash<QString, QString> remoteOf;
    for (const Dictionary::Entry &e : d.entries()) {
        const QString folded = FoldedKey::folded(e.value.toString());
        if (!remoteOf.contains(folded))
            remoteOf.insert(folded, e.key);
    }
    for (const Dictionary::Entry &e : kept.entries()) {
        ++report.taken;
        const QString student = e.value.toString();
        const QString folded = FoldedKey::folded(student);
        const bool remoteHeld = d.hasKey(e.key);
        const QString bound = remoteHeld ? d.value(e.key).toString() : QString();
        if (remoteHeld && FoldedKey::equal(bound, student)) {
            ++report.held;
            continue;
        }
        const auto other = remoteOf.constFind(folded);
        if (!remoteHeld && other == remoteOf.cend()) {
            d.setValue(e.key, student);
            remoteOf.insert(folded, e.key);
            from.insert(e.key.toCaseFolded(), path);
            ++report.put;
            continue;
        }
        // Said as "<who> binds <remote> to <student> and <student> to
        // <remote>", one subject for both where one table binds both.
        QStringList reasons;
        QString lastWho;
        const auto reason = [&](const QString &key, const QString &what) {
            const QString who = binder(from.value(key.toCaseFolded()));
            reasons << (who == lastWho ? what : who + u' ' + what);
            lastWho = who;
        };
        if (remoteHeld)
            reason(e.key, QStringLiteral("%1 to %2").arg(e.key, bound));
        if (other != remoteOf.cend())
            reason(*other, QStringLiteral("%1 to %2").arg(d.value(*other).toString(), *other));
        const QString left = QStringLiteral("%1 to %2 (%3)").arg(e.key, student, reasons.join(QStringLiteral(" and ")));
        if (report.leftOutCount++ < Session::State::KeptTakenUp::kNamed)
            report.leftOut << left;
        LogFileUtils::LogAction(QStringLiteral("Remote translation table kept in %1: left out %2").arg(path, left));
    }
}

// Takes up into `d` the kept tables of this course it has not taken up yet:
// a kept table made from the course's file as the table still stands for it
// (or while that cannot be read) is that table with this course's later
// changes (frees among them) and stands for it; one made from an older
// file, or met once this run has changed the table, is merged into it
// (merge), as there is no telling a remote freed in it from one bound
// since.
void takeUp(Dictionary &d)
{
    const bool asRead = !st().remotesChanged && st().remotesKept.isEmpty();
    QHash<QString, QString> from;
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
        if (asRead && kept.base == st().remotesBase && st().remotesKept.isEmpty()) {
            d = table;
            st().remotesTakenUp.taken += table.count();
            st().remotesTakenUp.put += table.count();
        } else {
            st().remotesChanged = true;
            merge(d, table, kept.path, from);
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

// "left out 2, whose remotes or students the table binds otherwise: ...".
QString leftOutText(const Session::State::KeptTakenUp &r)
{
    const qsizetype n = r.leftOutCount;
    QString text = QStringLiteral("left out %1, whose %2 the table binds otherwise: %3")
                       .arg(QLocale(QLocale::English).toString(n))
                       .arg(n == 1 ? QStringLiteral("remote or student") : QStringLiteral("remotes or students"),
                            r.leftOut.join(QStringLiteral("; ")));
    if (n > r.leftOut.size())
        text += QStringLiteral("; and %1 more").arg(QLocale(QLocale::English).toString(n - r.leftOut.size()));
    return text + u'.';
}

// What the instructor is told of kept tables (at `kept`, `count` bindings
// as the table stands) taken up and put back into the course's file: how
// many of their bindings went in, and which were left out and why.
QString putBackText(const Session::State::KeptTakenUp &r, qsizetype count, const QStringList &kept)
{
    const bool merged = r.merged && (r.held > 0 || r.leftOutCount > 0);
    QString text = QStringLiteral("The remotes bound to students in roll call (%1) were kept in %2 when they could not "
                                  "be written into the course folder. ")
                       .arg(bindings(r.merged ? r.taken : count), listedPaths(kept));
    const QString into = QDir::toNativeSeparators(remotesFile());
    if (!merged)
        return text + QStringLiteral("Tallix has put them back into %1.").arg(into);
    text += QStringLiteral("The course's table changed after they were kept, and what it holds stands. ");
    text += r.put == 0 ? QStringLiteral("Tallix has put none of them back into %1").arg(into)
                       : QStringLiteral("Tallix has put %1 of them back into %2").arg(r.put).arg(into);
    if (r.held > 0)
        text += QStringLiteral("; it held %1 already").arg(r.held);
    text += u'.';
    if (r.leftOutCount > 0)
        text += QStringLiteral(" It ") + leftOutText(r);
    return text;
}

// What is said of bindings left out by taking up kept tables that are no
// longer there to put back: they were replaced by a kept table that holds
// the table as it stands.
QString leftOutOfKeptText(const Session::State::KeptTakenUp &r)
{
    if (r.leftOutCount == 0)
        return {};
    return QStringLiteral(" The course's table changed after some of them were kept, and what it holds stands: "
                          "taking them up, Tallix ")
        + leftOutText(r);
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
        const QStringList kept = st().remotesKept;
        for (const QString &path : kept)
            KeptCopies::drop(path);
        st().remotesKept.clear();
        st().remotesBase = KeptCopies::fingerprint(&bytes);
        st().remotesChanged = false;
        KeptCopies::setOnlyInMemory(name, false);
        // The kept bindings left out are gone with their tables: said now,
        // unless Start or Resume says it (settleKept).
        if (const Session::State::KeptTakenUp report = std::exchange(st().remotesTakenUp, {});
            tell && report.leftOutCount > 0)
            DialogUtils::FMsgBox(QStringLiteral("Roll-call bindings kept outside the course folder\n\n")
                                 + putBackText(report, table()->count(), kept));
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
    // The new copy holds the table as it stands, without the kept bindings
    // left out.
    const Session::State::KeptTakenUp report =
        kept.path.isEmpty() ? Session::State::KeptTakenUp{} : std::exchange(st().remotesTakenUp, {});
    if (tell) {
        const QString problem = SessionFolder::writeProblem();
        // A course folder at another place (moved to another disk, restored
        // from a backup elsewhere) is another folder: it takes the kept
        // bindings only when the instructor takes them in.
        DialogUtils::FMsgBox(
            QStringLiteral("Roll call's bindings not saved in the course folder\n\nCouldn't write %1 (%2).\n\n")
                .arg(QDir::toNativeSeparators(file), problem.isEmpty() ? error : problem)
            + KeptCopies::told(kept, QStringLiteral("the remotes bound to students"),
                               QStringLiteral("with the next save that reaches it, or at the next Start or Resume, "
                                              "also after the course folder is renamed or moved on its own disk "
                                              "(moved to another disk or restored from a backup elsewhere, it takes "
                                              "them in only by Take Them In, which a Start or Resume there offers "
                                              "with votes kept for it, or once it is back at %1)")
                                   .arg(QDir::toNativeSeparators(
                                       QDir::cleanPath(QFileInfo(AppInfo::rootFolder()).absoluteFilePath()))))
            + (kept.path.isEmpty() ? QString()
                                   : QStringLiteral(" Until then roll call and the sessions use the kept bindings."))
            + leftOutOfKeptText(report));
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
    // Told here, whatever the write does.
    const Session::State::KeptTakenUp report = std::exchange(st().remotesTakenUp, {});
    switch (write(false)) {
    case Written::Course:
        return putBackText(report, d.count(), kept);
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
                    QDir::toNativeSeparators(SessionFolder::path()), problem)
        + leftOutOfKeptText(report);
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
    st().remotesTakenUp = {};
}

} // namespace RemoteTranslation
