#include "session/keptcopies.h"

#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/remotetranslation.h"
#include "session/sessionfolder.h"
#include "session/sessionstate.h"
#include "support/appinfo.h"
#include "support/atomicwrite.h"
#include "support/courseaccess.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/privateplace.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace KeptCopies {
namespace {

// A kept file's name: the course folder's file name ("L2603141005.csv",
// "xL2603141005.csv" for a session marked deleted, "RemoteTranslation.csv"),
// or a further copy of it ("L2603141005-2.csv"). The first group is the
// file's stem: the session ID, or "RemoteTranslation".
const QRegularExpression &keptName()
{
    static const QRegularExpression name(QStringLiteral("^(x?L[0-9]{10}|RemoteTranslation)(?:-[0-9]+)?\\.csv$"));
    return name;
}

const QString &tableStem()
{
    static const QString stem = QStringLiteral("RemoteTranslation");
    return stem;
}

QString stemOf(const QString &fileName)
{
    const QRegularExpressionMatch m = keptName().match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The session a kept copy holds; empty for any other kept file.
QString sessionOf(const QString &fileName)
{
    const QString stem = stemOf(fileName);
    return stem == tableStem() ? QString() : stem;
}

// The note beside a kept copy that names the course folder it belongs to.
QString notePath(const QString &kept)
{
    QString note = kept;
    if (note.endsWith(QStringLiteral(".csv")))
        note.chop(4);
    return note + QStringLiteral(".course.txt");
}

// Why the kept file at `path` is not taken: it is no file of this user's
// alone (a link is never followed: Tallix never keeps one; write for the
// owner's private group harms no one); empty when it is one, and when
// nothing stands there.
QString notOwnFile(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    QString why;
    if (S_ISLNK(st.st_mode))
        why = QStringLiteral("it is a link");
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("it is not a file");
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("it belongs to another user");
    else if (PrivatePlace::othersMayWrite(st.st_mode, st.st_uid, st.st_gid))
        why = QStringLiteral("others may write in it");
    if (why.isEmpty())
        return {};
    return QStringLiteral("%1 is not a file of this user's alone: %2").arg(QDir::toNativeSeparators(path), why);
}

// A kept file is taken only when it is a file of this user's alone.
bool isOwnFile(const QString &path)
{
    return FolderItemExtensions::entryExists(path) && notOwnFile(path).isEmpty();
}

// The note's lines; a note is small, and no more of one is read. A note
// that is not this user's own says nothing.
QStringList noteLines(const QString &kept)
{
    if (!isOwnFile(notePath(kept)))
        return {};
    QFile file;
    if (!FolderItemExtensions::openFile(file, notePath(kept), FolderItemExtensions::Access::Read,
                                        FolderItemExtensions::Links::Refuse))
        return {};
    constexpr qint64 kNoteBytes = 64 * 1024;
    return QString::fromUtf8(file.read(kNoteBytes)).split(u'\n');
}

QString courseFolder()
{
    return QDir::cleanPath(QFileInfo(AppInfo::rootFolder()).absoluteFilePath());
}

// A note's line that starts with `key`, without it; empty when none does.
// The first line names the course folder; the lines that follow are each
// known by their start, so that a line added later leaves the others where
// older programs look for them.
QString noteValue(const QStringList &lines, const QString &key)
{
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(key))
            return lines.at(i).mid(key.size()).trimmed();
    }
    return {};
}

const QString &identityKey()
{
    static const QString key = QStringLiteral("folder ");
    return key;
}

const QString &heldLine()
{
    static const QString line = QStringLiteral("held by the course's file");
    return line;
}

// What tells the course folder `folder` from every other while it lives,
// also after a rename or a move on its own disk: the disk, the folder's
// number on it and, where the file system keeps it, when it was made (so
// that a folder made later in a deleted one's place is not taken for it).
// Empty when it cannot be told.
QString folderIdentity(const QString &folder)
{
    struct statx sx;
    if (::statx(AT_FDCWD, QFile::encodeName(folder).constData(), AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &sx)
            != 0
        || !S_ISDIR(sx.stx_mode))
        return {};
    const QString born = (sx.stx_mask & STATX_BTIME) != 0
                             ? QStringLiteral("%1.%2").arg(sx.stx_btime.tv_sec).arg(sx.stx_btime.tv_nsec)
                             : QStringLiteral("-");
    return QStringLiteral("%1:%2 %3 %4").arg(sx.stx_dev_major).arg(sx.stx_dev_minor).arg(sx.stx_ino).arg(born);
}

// Whether the note's lines were written for this course folder as it is
// now, whatever its name was then.
bool keptForThisFolder(const QStringList &note)
{
    const QString identity = noteValue(note, identityKey());
    return !identity.isEmpty() && identity == folderIdentity(courseFolder());
}

// Whether the note tells which course folder it was written for, and it was
// another than this one. A course folder begun as a copy of another (a new
// term from the last one's folder) holds that folder's sessions and table,
// so what it holds says nothing of whose the kept files are; only the
// instructor can take them in.
bool keptForAnotherFolder(const QStringList &note)
{
    return !noteValue(note, identityKey()).isEmpty() && !keptForThisFolder(note);
}

// The note of a kept copy of this course folder's file: the folder's path,
// `lines` (each of its own start) and the folder's identity.
QByteArray noteText(QStringList lines)
{
    lines.prepend(courseFolder());
    if (const QString identity = folderIdentity(courseFolder()); !identity.isEmpty())
        lines << identityKey() + identity;
    return (lines.join(u'\n') + u'\n').toUtf8();
}

// Whether the course's file `name` holds exactly `bytes`: a kept copy of it
// then holds no vote the course folder did not take. Only a file of the same
// size is read.
bool courseFileHolds(const QString &name, const QByteArray &bytes)
{
    const QString path = SessionFolder::filePath(name);
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != bytes.size())
        return false;
    QFile file;
    if (!FolderItemExtensions::openFile(file, path, FolderItemExtensions::Access::Read,
                                        FolderItemExtensions::Links::Refuse))
        return false;
    return file.read(bytes.size() + 1) == bytes;
}

bool sameFolder(const QString &a, const QString &b)
{
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString real = QFileInfo(a).canonicalFilePath();
    return !real.isEmpty() && real == QFileInfo(b).canonicalFilePath();
}

// Whether a course folder named in a kept copy's note is gone: moved away,
// renamed or deleted (or its disk not there).
bool folderGone(const QString &named)
{
    return !FolderItemExtensions::entryExists(named);
}

// Whether the note `note` of a kept copy of session `id` makes it this
// course's. It names this course folder, or was written for it under
// another name (a rename or a move on its own disk). A note that does not
// tell which folder it was written for (one of an older program, or of a
// file system that could not tell) names a course folder that is gone, and
// this course folder holds a file of the same session (made when the
// session began or first saved there): this is that folder, moved or
// renamed, and the comparison of the two then decides.
bool claimedByNote(const QStringList &note, const QString &id)
{
    const QString named = note.value(0);
    if (named.isEmpty())
        return false;
    if (sameFolder(named, courseFolder()) || keptForThisFolder(note))
        return true;
    return !keptForAnotherFolder(note) && folderGone(named) && SessionFolder::hasEntry(id + QStringLiteral(".csv"));
}

// Whether the kept copy `kept` of session `id` is this course's, by its
// note. A copy kept before notes were written has none; it is taken as this
// course's when it lies in this course's own kept folder and the course
// folder holds a file of the same session.
bool belongsHere(const QString &kept, const QString &id, bool inOwnFolder)
{
    if (FolderItemExtensions::entryExists(notePath(kept)))
        return claimedByNote(noteLines(kept), id);
    return inOwnFolder && QFileInfo(SessionFolder::filePath(id + QStringLiteral(".csv"))).size() > 0;
}

// The folders kept files lie in: one for each course folder's name, in each
// of the places files are kept; and, refused, each place there that is
// not this user's alone (SessionFolder::keptPlaceProblem), nothing of
// which is taken.
struct KeptFolders
{
    QStringList folders;
    QStringList refused;
};

KeptFolders keptFolders()
{
    KeptFolders out;
    out.refused = SessionFolder::refusedKeptPlaces();
    for (const QString &root : SessionFolder::keptRoots()) {
        const QDir dir(root);
        for (const QString &name :
             dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
            const QString folder = dir.filePath(name);
            struct stat st;
            if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)))
                continue;
            if (const QString problem = SessionFolder::keptPlaceProblem(folder); !problem.isEmpty())
                out.refused << problem;
            else
                out.folders << folder;
        }
    }
    return out;
}

// The pictures kept beside the copy `kept`: its name without ".csv", "_"
// and the picture's kind and poll ("L2603141005-2_C3.jpg"), each with the
// part from the "_" on, which follows the session ID in the course folder's
// name of the picture.
QList<std::pair<QString, QString>> picturesOf(const QString &kept)
{
    static const QRegularExpression picture(QStringLiteral("^.*(_[A-Za-z]+-?[0-9]+\\.jpg)$"));
    const QFileInfo info(kept);
    const QString base = info.completeBaseName();
    QList<std::pair<QString, QString>> found;
    const QDir dir = info.dir();
    for (const QString &name : dir.entryList({base + QStringLiteral("_*.jpg")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = picture.match(name);
        if (m.hasMatch() && name.size() == base.size() + m.capturedLength(1) && isOwnFile(dir.filePath(name)))
            found.append({dir.filePath(name), m.captured(1)});
    }
    return found;
}

// The poll a kept picture's name part ("_C3.jpg") is of.
qint32 pollOfPicture(const QString &suffix)
{
    static const QRegularExpression poll(QStringLiteral("^_[A-Za-z]+(-?[0-9]+)\\.jpg$"));
    const QRegularExpressionMatch m = poll.match(suffix);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Copies the pictures kept beside `kept` into the course's SessionData
// folder as session `id`'s, each removed once it is there; `replace` says
// whether one takes the place of a picture the course folder holds, or only
// fills a picture it lacks (one it holds stays, and the kept one goes).
// With `polls` given, only the pictures of the polls below it go. False
// when a picture could not go back; it stays beside the copy.
bool bringBackPictures(const QString &kept, const QString &id, bool replace, qint32 polls = -1)
{
    bool all = true;
    for (const auto &[picture, suffix] : picturesOf(kept)) {
        if (polls >= 0 && !(pollOfPicture(suffix) >= 0 && pollOfPicture(suffix) < polls))
            continue;
        const QString target = SessionFolder::filePath(id + suffix);
        QString error;
        if (!replace && QFileInfo(target).isFile() && QFileInfo(target).size() > 0) {
            QFile::remove(picture);
        } else if (AtomicWrite::copyFile(picture, target, &error)) {
            QFile::remove(picture);
            LogFileUtils::LogAction(QStringLiteral("Kept picture %1 brought back into %2").arg(picture, target));
        } else {
            LogFileUtils::LogAction(QStringLiteral("Kept picture %1 not brought back: %2").arg(picture, error));
            all = false;
        }
    }
    return all;
}

// The copy `from` has been written anew as `to`: its pictures follow it,
// then it goes. Whatever cannot move stays where it is.
void moveCopy(const QString &from, const QString &to)
{
    const QString base = QFileInfo(to).dir().filePath(QFileInfo(to).completeBaseName());
    bool all = true;
    for (const auto &[picture, suffix] : picturesOf(from)) {
        if (AtomicWrite::copyFile(picture, base + suffix, nullptr, AtomicWrite::Permissions::OwnerOnly))
            QFile::remove(picture);
        else
            all = false;
    }
    if (!all) {
        LogFileUtils::LogAction(QStringLiteral("Kept copy %1 stays for its pictures; %2 holds its votes").arg(from, to));
        return;
    }
    QFile::remove(from);
    QFile::remove(notePath(from));
    LogFileUtils::LogAction(QStringLiteral("Kept copy %1 moved to %2").arg(from, to));
}

// The course folder's files whose last save nothing took.
QSet<QString> &inMemoryOnly()
{
    return Session::state().onlyInMemory;
}

QString counted(qint64 n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// What a session holds, as the instructor is told it: "3 polls and 57
// answers" (an answer is one remote's record in one poll).
QString holdings(const Lecture &session)
{
    qint64 answers = 0;
    for (qint32 i = 0; i < session.pollCount(); ++i)
        answers += session.poll(i)->uniqueVoteCount();
    return counted(session.pollCount(), "poll", "polls") + QStringLiteral(" and ")
        + counted(answers, "answer", "answers");
}

QString pollName(const Lecture &session, qint32 i)
{
    return QStringLiteral("poll %1 (\"%2\")").arg(i + 1).arg(session.poll(i)->Name.trimmed());
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

bool sameRecord(const PollData::Participant &a, const PollData::Participant &b)
{
    return a.Vote == b.Vote && a.FirstVote == b.FirstVote && a.NTries == b.NTries && a.Time == b.Time
        && a.FirstTime == b.FirstTime;
}

// How one poll of the kept copy stands to the same poll of the course's
// file: whether it lacks something that one holds, and whether it holds
// something more. A value the course's file left empty (a stop time, a
// correct answer set afterwards) and the kept copy holds is more, not a
// difference.
struct PollStanding
{
    bool lacks = false;
    bool more = false;
};

PollStanding standing(const PollData &course, const PollData &kept)
{
    PollStanding s;
    const auto differs = [&s] { s.lacks = s.more = true; };
    const auto moment = [&](const QDateTime &c, const QDateTime &k) {
        if (c.isNull() && !k.isNull())
            s.more = true;
        else if (!c.isNull() && (k.isNull() || c.time() != k.time()))
            differs();
    };
    if (course.Name.trimmed() != kept.Name.trimmed() || course.Deleted != kept.Deleted)
        differs();
    moment(course.StartDate, kept.StartDate);
    moment(course.StopDate, kept.StopDate);
    if (course.correctAnswer() == kept.correctAnswer()) {
        if (course.Points != kept.Points)
            differs();
    } else if (course.correctAnswer() == 0) {
        s.more = true;
    } else {
        differs();
    }
    qint32 matched = 0;
    for (const PollData::Participant &c : course.Participants()) {
        const PollData::Participant *k = kept.participant(c.RemoteID);
        if (!k)
            s.lacks = true;
        else if (!sameRecord(c, *k))
            differs();
        else
            ++matched;
    }
    if (kept.uniqueVoteCount() > matched)
        s.more = true;
    return s;
}

// How a kept copy stands to its course's file.
struct Comparison
{
    bool holdsAll = true;   // everything the course's file holds is in it, as it stands there
    bool holdsMore = false; // and it holds something the course's file does not
    QStringList changed;    // polls both hold, where the course's file holds what the copy lacks
    QStringList grown;      // polls both hold, with more in the copy only
    QStringList added;      // polls only the copy holds
    QStringList missing;    // polls only the course's file holds
};

Comparison compare(const Lecture &course, const Lecture &kept)
{
    Comparison r;
    const qint32 shared = std::min(course.pollCount(), kept.pollCount());
    for (qint32 i = 0; i < shared; ++i) {
        const PollStanding s = standing(*course.poll(i), *kept.poll(i));
        if (s.lacks)
            r.changed << pollName(kept, i);
        else if (s.more)
            r.grown << pollName(kept, i);
        r.holdsAll = r.holdsAll && !s.lacks;
        r.holdsMore = r.holdsMore || s.more;
    }
    for (qint32 i = shared; i < kept.pollCount(); ++i)
        r.added << pollName(kept, i);
    for (qint32 i = shared; i < course.pollCount(); ++i)
        r.missing << pollName(course, i);
    r.holdsMore = r.holdsMore || !r.added.isEmpty();
    r.holdsAll = r.holdsAll && r.missing.isEmpty();
    // The session's own name and its loaned remotes.
    if (course.hasName() && course.storedName().trimmed() != kept.storedName().trimmed()) {
        r.holdsAll = false;
        r.holdsMore = r.holdsMore || kept.hasName();
    } else if (!course.hasName() && kept.hasName()) {
        r.holdsMore = true;
    }
    for (const Dictionary::Entry &e : course.loanRemotes().entries()) {
        if (kept.loanRemotes().value(e.key).toString() != e.value.toString())
            r.holdsAll = false;
    }
    for (const Dictionary::Entry &e : kept.loanRemotes().entries()) {
        if (course.loanRemotes().value(e.key).toString() != e.value.toString())
            r.holdsMore = true;
    }
    return r;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What a restart of the computer may do to what is kept in the system's
// temporary folder: said wherever votes are told kept there.
const QString kRestartMayEmpty = QStringLiteral("which a restart of the computer may empty");

// A kept file's path as the instructor is told it: one in the system's
// temporary folder says what a restart may do to it.
QString placed(const QString &path)
{
    const QString data = QFileInfo(SessionFolder::fallbackPath()).absolutePath();
    for (const QString &root : SessionFolder::keptRoots()) {
        if (root != data && path.startsWith(root + u'/'))
            return native(path) + QStringLiteral(" (in the system's temporary folder, %1)").arg(kRestartMayEmpty);
    }
    return native(path);
}

// "<folder> (<why>)" of a place that refused kept files; a why that names
// the folder itself says "it" instead.
QString refusal(const QString &folder, const QString &why)
{
    const QString self = native(folder) + QStringLiteral(" is ");
    return QStringLiteral("%1 (%2)").arg(native(folder),
                                         why.startsWith(self) ? QStringLiteral("it is ") + why.mid(self.size()) : why);
}

// What a kept copy adds to the course's file, for the instructor: "it adds
// poll 3 ("Question 3")".
QString additions(const Comparison &c)
{
    QStringList parts;
    if (!c.added.isEmpty())
        parts << QStringLiteral("it adds ") + listed(c.added);
    if (!c.grown.isEmpty())
        parts << QStringLiteral("it holds more in ") + listed(c.grown);
    return parts.join(QStringLiteral("; "));
}

// A kept copy of the course's remote translation table with what its note
// says: the course folder it was kept for, the fingerprint of the course's
// table it was made from, and the note's lines.
struct TableNote
{
    QString path;
    QString named;
    QByteArray base;
    QStringList note;
};

// Every kept table of this user's with a note that says what it was made
// from.
QList<TableNote> keptTableNotes()
{
    QList<TableNote> tables;
    for (const QString &folder : keptFolders().folders) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({tableStem() + QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden)) {
            const QString path = dir.filePath(name);
            if (stemOf(name) != tableStem() || !isOwnFile(path))
                continue;
            const QStringList note = noteLines(path);
            QByteArray base = note.value(1).toUtf8();
            if (!base.startsWith("base "))
                continue;
            tables.append({path, note.value(0), base.mid(5).trimmed(), note});
        }
    }
    return tables;
}

// Whether the kept table is this course's (`courseBase`: the fingerprint of
// the course's table as the run read it). A course folder that is gone is
// this one moved or renamed when this one holds the same table, or a file
// of the session open when the table was kept; only where the note cannot
// tell which folder it was kept for. A course folder without a table tells
// nothing of which course a table made from none belongs to.
bool tableHere(const TableNote &kept, const QByteArray &courseBase)
{
    if (kept.named.isEmpty())
        return false;
    if (sameFolder(kept.named, courseFolder()) || keptForThisFolder(kept.note))
        return true;
    static const QRegularExpression sessionLine(QStringLiteral("^session (x?L[0-9]{10})$"));
    const QRegularExpressionMatch session = sessionLine.match(kept.note.value(2).trimmed());
    const bool sameTable = kept.base != fingerprint(nullptr) && kept.base == courseBase;
    const bool sameSession =
        session.hasMatch() && SessionFolder::hasEntry(session.captured(1) + QStringLiteral(".csv"));
    return !keptForAnotherFolder(kept.note) && folderGone(kept.named) && (sameTable || sameSession);
}

// The kept tables no course folder claims: their note names a course
// folder that is gone, and this one is not it (tableHere). Each waits for
// its own folder, as unclaimed votes do.
QList<TableNote> unclaimedTables()
{
    QList<TableNote> tables;
    if (CourseAccess::heldElsewhere(SessionFolder::path()))
        return tables;
    const QByteArray courseBase = RemoteTranslation::courseBase();
    for (const TableNote &kept : keptTableNotes()) {
        if (!kept.named.isEmpty() && folderGone(kept.named) && !tableHere(kept, courseBase))
            tables.append(kept);
    }
    return tables;
}

// "3 bindings in <table>", for the instructor.
QString bindingsText(const QString &table)
{
    const qsizetype n = RemoteTranslation::bindingsIn(table);
    if (n < 0)
        return QStringLiteral("bindings Tallix cannot read in ") + native(table);
    return counted(n, "binding", "bindings") + QStringLiteral(" in ") + native(table);
}

} // namespace

Kept keep(const QString &name, const QByteArray &bytes, const QString &own, const QString &noteLine)
{
    Kept out;
    const QString stem = stemOf(name);
    for (int i = 0; i < 2; ++i) {
        QString why;
        const QString folder = i == 0 ? SessionFolder::fallbackPath() : SessionFolder::lastResortPath(&why);
        if (folder.isEmpty()) {
            out.refusals << QStringLiteral("%1 (%2)").arg(native(QDir::tempPath()), why);
            continue;
        }
        if (!SessionFolder::makeKeptPlace(folder, &why)) {
            out.refusals << refusal(folder, why);
            continue;
        }
        const QString root = QFileInfo(folder).absolutePath();
        QString place = QDir(folder).filePath(name);
        if (!own.isEmpty() && !stem.isEmpty() && stemOf(QFileInfo(own).fileName()) == stem
            && QFileInfo(QFileInfo(own).absolutePath()).absolutePath() == root) {
            place = own;
        } else {
            // Another copy of the same file, kept by another run: it may hold
            // what this one does not (a Resume of an older file, another
            // course of the same name), so it stays.
            for (int n = 2; FolderItemExtensions::entryExists(place) && !stem.isEmpty(); ++n)
                place = QDir(folder).filePath(QStringLiteral("%1-%2.csv").arg(stem).arg(n));
        }
        QString error;
        if (!AtomicWrite::writePrivateFile(place, bytes, &error)) {
            const QString words = SessionFolder::folderProblem(folder);
            out.refusals << QStringLiteral("%1 (%2)").arg(native(folder), words.isEmpty() ? error : words);
            continue;
        }
        QStringList lines;
        if (!noteLine.isEmpty())
            lines << noteLine;
        // A copy whose votes are all in the course's file (it waits only
        // for pictures the folder refused) is never offered to another
        // course as votes its own could not take.
        if (!sessionOf(name).isEmpty() && courseFileHolds(name, bytes))
            lines << heldLine();
        QString noteError;
        if (!AtomicWrite::writePrivateFile(notePath(place), noteText(lines), &noteError))
            LogFileUtils::LogError(QStringLiteral("Note of the kept copy %1 not written: %2").arg(place, noteError));
        if (!own.isEmpty() && own != place && FolderItemExtensions::entryExists(own))
            moveCopy(own, place);
        out.path = place;
        out.temporary = i == 1;
        return out;
    }
    return out;
}

Kept placeForKeeping()
{
    Kept out;
    for (int i = 0; i < 2; ++i) {
        QString why;
        const QString folder = i == 0 ? SessionFolder::fallbackPath() : SessionFolder::lastResortPath(&why);
        if (!folder.isEmpty() && SessionFolder::makeKeptPlace(folder, &why))
            why = SessionFolder::folderProblem(folder);
        if (why.isEmpty()) {
            out.path = folder;
            out.temporary = i == 1;
            return out;
        }
        out.refusals << refusal(folder.isEmpty() ? QDir::tempPath() : folder, why);
    }
    return out;
}

QString where(const Kept &place)
{
    QString text = QStringLiteral("in ") + native(place.path);
    if (place.temporary)
        text += QStringLiteral(", in the system's temporary folder, %1, as %2 cannot take them")
                    .arg(kRestartMayEmpty, listed(place.refusals));
    return text;
}

QString told(const Kept &kept, const QString &what, const QString &puttingBack)
{
    if (kept.path.isEmpty())
        return QStringLiteral("Keeping %1 elsewhere failed too, in %2: they are only in Tallix's memory, and are lost "
                              "when Tallix ends unless a save succeeds before then.")
            .arg(what, listed(kept.refusals));
    QString text = what.left(1).toUpper() + what.mid(1) + QStringLiteral(" are kept in ") + native(kept.path);
    if (kept.temporary)
        text += QStringLiteral(", in the system's temporary folder, as %1 could not take them either")
                    .arg(listed(kept.refusals));
    text += QStringLiteral(". Tallix puts them back into the course's SessionData folder by itself once that can be "
                           "written: ")
            + puttingBack;
    if (kept.temporary)
        return text + QStringLiteral(", unless the computer restarts before then, which may empty that folder: copy "
                                     "the file somewhere lasting to be safe.");
    return text + QStringLiteral(". There is no need to copy the file yourself.");
}

QString keepPicture(const QString &copy, const QString &pictureName, const QByteArray &jpeg, QString *error)
{
    const qsizetype cut = pictureName.indexOf(u'_');
    if (copy.isEmpty() || cut < 0) {
        if (error)
            *error = QStringLiteral("the session has no kept copy to keep it with");
        return {};
    }
    const QString folder = QFileInfo(copy).absolutePath();
    if (const QString problem = SessionFolder::keptPlaceProblem(folder); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return {};
    }
    const QString place = QDir(folder).filePath(QFileInfo(copy).completeBaseName() + pictureName.mid(cut));
    if (!AtomicWrite::writePrivateFile(place, jpeg, error))
        return {};
    return place;
}

void forgetPicture(const QString &copy, const QString &pictureName)
{
    const qsizetype cut = pictureName.indexOf(u'_');
    if (copy.isEmpty() || cut < 0)
        return;
    QFile::remove(QFileInfo(copy).dir().filePath(QFileInfo(copy).completeBaseName() + pictureName.mid(cut)));
}

bool drop(const QString &path)
{
    if (!bringBackPictures(path, sessionOf(QFileInfo(path).fileName()), true)) {
        LogFileUtils::LogAction(QStringLiteral("Kept copy %1 stays until its pictures can go back").arg(path));
        return false;
    }
    if (!QFile::remove(path) && FolderItemExtensions::entryExists(path)) {
        LogFileUtils::LogError(QStringLiteral("Kept copy %1 could not be removed").arg(path));
        return false;
    }
    QFile::remove(notePath(path));
    LogFileUtils::LogAction(QStringLiteral("Kept copy %1 removed: the course's file holds all it held").arg(path));
    return true;
}

QByteArray fingerprint(const QByteArray *bytes)
{
    if (!bytes)
        return QByteArrayLiteral("none");
    return QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex();
}

QList<KeptTable> keptTables(const QByteArray &courseBase)
{
    struct Found
    {
        KeptTable table;
        QDateTime written;
    };
    QList<Found> found;
    for (const TableNote &kept : keptTableNotes()) {
        if (tableHere(kept, courseBase))
            found.append({{kept.path, kept.base}, QFileInfo(kept.path).lastModified()});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.written < b.written; });
    QList<KeptTable> tables;
    for (const Found &f : std::as_const(found))
        tables.append(f.table);
    return tables;
}

void setOnlyInMemory(const QString &name, bool only)
{
    if (only)
        inMemoryOnly().insert(name);
    else
        inMemoryOnly().remove(name);
}

QStringList onlyInMemory()
{
    QStringList names = inMemoryOnly().values();
    names.sort();
    QStringList what;
    for (const QString &name : std::as_const(names)) {
        const QString id = sessionOf(name);
        what << (id.isEmpty() ? QStringLiteral("the roll-call bindings made since they were last saved")
                              : QStringLiteral("the votes of session %1").arg(id));
    }
    return what;
}

namespace {

// What the instructor is told of the roll-call bindings kept for course
// folders that are gone, which no course folder claims and for which no
// votes wait (bindings with votes waiting are offered with them): one
// paragraph for each such folder. Nothing is asked: bindings alone show
// nothing by which to tell whose they are (a copy of that folder holds its
// table too), and bindings taken in wrongly score one student's answers as
// another's; they go back by themselves into their own folder at its
// place, and the words say how to bring that about.
QStringList bindingsAlone()
{
    QStringList offered;
    for (const Offer &offer : unclaimed())
        offered << offer.tables;
    QList<std::pair<QString, QStringList>> byFolder;
    for (const TableNote &table : unclaimedTables()) {
        if (offered.contains(table.path))
            continue;
        auto folder = std::find_if(byFolder.begin(), byFolder.end(),
                                   [&table](const auto &f) { return sameFolder(f.first, table.named); });
        if (folder == byFolder.end())
            folder = byFolder.insert(byFolder.end(), {table.named, {}});
        folder->second << bindingsText(table.path);
    }
    QStringList told;
    for (const auto &[folder, bindings] : std::as_const(byFolder)) {
        told << QStringLiteral("Tallix keeps roll-call bindings that the course folder %1 could not take: the remotes "
                               "it had bound to students, %2. That folder is not there now: it was moved, renamed or "
                               "deleted, or its disk is not connected. They stay where they are, and this course's "
                               "roll call and sessions do not use them. They go back by themselves only into that "
                               "folder, at its place or renamed or moved on its own disk. If this course folder is "
                               "that folder, moved to another disk or restored from a backup elsewhere (which Tallix "
                               "cannot tell from a copy), put it back at %1 and open it there: Tallix then takes them "
                               "back into it.")
                    .arg(native(folder), listed(bindings));
    }
    return told;
}

} // namespace

Settled settle()
{
    Settled out;
    // A folder another copy holds is that copy's to mend.
    if (CourseAccess::heldElsewhere(SessionFolder::path()))
        return out;
    // The session in memory puts its own kept copy back with its next save.
    const std::shared_ptr<Lecture> current = Voting::CurrentSession(false);
    const QString currentID = current ? current->storedID() : QString();
    const QString courseSessions = native(SessionFolder::path());
    // This course's own folder in each place kept files go: named after it.
    const QString ownName = QFileInfo(SessionFolder::fallbackPath()).fileName();
    QStringList told;
    KeptFolders places = keptFolders();
    for (const QString &folder : std::as_const(places.folders)) {
        const bool inOwnFolder = QFileInfo(folder).fileName() == ownName;
        const QStringList names =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            const QString path = QDir(folder).filePath(name);
            if (stemOf(name).isEmpty())
                continue;
            if (const QString problem = notOwnFile(path); !problem.isEmpty()) {
                places.refused << problem;
                continue;
            }
            const QString id = sessionOf(name);
            if (id.isEmpty() || id == currentID || !belongsHere(path, id, inOwnFolder))
                continue;
            QString why;
            const std::shared_ptr<Lecture> kept = Lecture::fromKeptCopy(id, path, &why);
            if (!kept) {
                LogFileUtils::LogError(QStringLiteral("Kept copy %1 cannot be read: %2").arg(path, why));
                told << QStringLiteral("Session %1 has a copy kept in %2 that cannot be read (%3). Tallix leaves it "
                                       "as it is.")
                            .arg(id, native(path), why);
                continue;
            }
            QString found;
            const std::shared_ptr<Lecture> course = Lecture::forComparison(id, &found);
            if (!found.isEmpty())
                told << found;
            if (course->readRefused()) {
                // What that file holds is not known: no copy goes over it.
                LogFileUtils::LogAction(
                    QStringLiteral("Kept copy %1 left where it is: the course's file cannot be read").arg(path));
                told << QStringLiteral("Session %1 has a copy kept in %2, which stays there, as Tallix cannot read "
                                       "the course's file of the session to compare them.")
                            .arg(id, placed(path));
                continue;
            }
            const Comparison c = compare(*course, *kept);
            // The chart pictures kept of polls the course's file holds are
            // that file's also beside a copy that lacks some of it: the
            // course folder refused them (a nearly full disk) while it took
            // the session's saves, which the copy need not hold. They fill
            // the pictures the course folder lacks. (A copy that holds all
            // the file holds and more takes its pictures back with it,
            // below.)
            if (!c.holdsAll || !c.holdsMore)
                bringBackPictures(path, id, false, course->pollCount());
            if (!c.holdsMore) {
                // The course's file holds every vote of the copy: it stayed
                // for chart pictures the course folder refused, or was
                // written beside another copy of the session (a Resume while
                // the folder still refused). It goes once its pictures of
                // the course's polls are back; it is never told of, nor
                // offered, as votes the course folder could not take.
                if (picturesOf(path).isEmpty())
                    drop(path);
                else
                    LogFileUtils::LogAction(
                        QStringLiteral("Kept copy %1 holds nothing the course's file lacks; it stays for its chart "
                                       "pictures")
                            .arg(path));
                continue;
            }
            const QString both =
                QStringLiteral("%1 in the copy, %2 in the course's file").arg(holdings(*kept), holdings(*course));
            if (!c.holdsAll) {
                LogFileUtils::LogAction(
                    QStringLiteral("Kept copy %1 and the course's file differ; both kept").arg(path));
                told << QStringLiteral("Session %1 has two files that each hold what the other lacks: the copy kept in "
                                       "%2 and its file in %3 (%4). They differ in %5. Tallix leaves both as they are, "
                                       "and Resume goes on with the course's file, without what only the kept copy "
                                       "holds.")
                            .arg(id, placed(path), courseSessions, both, listed(c.changed + c.missing + c.added));
                continue;
            }
            // The session's own file, also when reading the course's file
            // found it damaged and set it aside.
            const QString target = SessionFolder::filePath(id + QStringLiteral(".csv"));
            QString problem;
            if (AtomicWrite::copyFile(path, target, &problem, AtomicWrite::Permissions::OwnerOnly)) {
                kept->backup();
                const bool pictures = drop(path);
                LogFileUtils::LogAction(QStringLiteral("Kept copy %1 brought back into %2").arg(path, target));
                told << QStringLiteral("Session %1 was kept in %2 when the course folder could not take it. That copy "
                                       "holds everything the course's file held and more (%3): %4. Tallix has put "
                                       "it back into %5.")
                                .arg(id, native(path), both, additions(c), courseSessions)
                            + (pictures ? QString()
                                        : QStringLiteral(" Some of its chart pictures could not go back yet; they "
                                                         "stay beside the copy, which Tallix removes once they "
                                                         "can."));
                continue;
            }
            const QString words = SessionFolder::writeProblem();
            if (!words.isEmpty())
                problem = words;
            LogFileUtils::LogAction(QStringLiteral("Kept copy %1 not brought back: %2").arg(path, problem));
            if (!out.waiting.contains(id))
                out.waiting.insert(id, path);
            told << QStringLiteral("Session %1 is kept in %2. That copy holds everything the course's file holds and "
                                   "more (%3): %4. Tallix can't put it back into %5 yet (%6). It does so at a Start "
                                   "or Resume once the folder can be written; until then Resume goes on from the kept "
                                   "copy.")
                        .arg(id, placed(path), both, additions(c), courseSessions, problem);
        }
    }
    QString heading = QStringLiteral("Sessions kept outside the course folder");
    if (told.isEmpty())
        heading = QStringLiteral("Roll-call bindings kept outside the course folder");
    if (const QString table = RemoteTranslation::settleKept(); !table.isEmpty())
        told << table;
    if (const QStringList alone = bindingsAlone(); !alone.isEmpty()) {
        if (told.isEmpty())
            heading = QStringLiteral("Roll-call bindings kept for another course folder");
        told << alone;
    }
    if (told.isEmpty())
        heading = QStringLiteral("Places of kept files refused");
    if (!places.refused.isEmpty()) {
        places.refused.removeDuplicates();
        LogFileUtils::LogAction(QStringLiteral("Kept places refused: ") + places.refused.join(QStringLiteral("; ")));
        told << QStringLiteral("Tallix takes nothing back from these places for what the course folder could not "
                               "take, as others could have put files there: %1. What is kept there does not come "
                               "back. Check what is there; once each is a folder or file of yours that no one else "
                               "may write in, Tallix takes up what it holds at the next Start or Resume.")
                    .arg(listed(places.refused));
    }
    if (!told.isEmpty())
        out.message = heading + QStringLiteral("\n\n") + told.join(QStringLiteral("\n\n"));
    return out;
}

QList<Offer> unclaimed()
{
    QList<Offer> offers;
    if (CourseAccess::heldElsewhere(SessionFolder::path()))
        return offers;
    const std::shared_ptr<Lecture> current = Voting::CurrentSession(false);
    const QString currentID = current ? current->storedID() : QString();
    // The sessions of each course folder offered that this one holds a file
    // of too.
    QHash<QString, QStringList> sharedSessions;
    for (const QString &folder : keptFolders().folders) {
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &name : names) {
            const QString id = sessionOf(name);
            const QString path = QDir(folder).filePath(name);
            if (id.isEmpty() || id == currentID || !isOwnFile(path) || !FolderItemExtensions::entryExists(notePath(path)))
                continue;
            // Votes the course's file holds (the copy stayed for chart
            // pictures) are no votes a course could not take: they wait for
            // their own course.
            const QStringList note = noteLines(path);
            const QString named = note.value(0);
            if (named.isEmpty() || !folderGone(named) || claimedByNote(note, id) || note.contains(heldLine()))
                continue;
            QString why;
            const std::shared_ptr<Lecture> kept = Lecture::fromKeptCopy(id, path, &why);
            if (!kept) {
                LogFileUtils::LogError(QStringLiteral("Kept copy %1 cannot be read: %2").arg(path, why));
                continue;
            }
            auto offer = std::find_if(offers.begin(), offers.end(),
                                      [&named](const Offer &o) { return sameFolder(o.keptFor, named); });
            if (offer == offers.end())
                offer = offers.insert(offers.end(), Offer{{}, named, {}, {}, {}});
            if (SessionFolder::hasEntry(id + QStringLiteral(".csv")))
                sharedSessions[named] << QStringLiteral("session ") + id;
            offer->copies << path;
            offer->sessions << QStringLiteral("session %1 (%2) in %3%4")
                                   .arg(id, holdings(*kept), placed(path),
                                        picturesOf(path).isEmpty() ? QString()
                                                                   : QStringLiteral(", with its chart pictures"));
        }
    }
    // What one click takes in is all that waits for that folder: its
    // roll-call bindings go with its votes.
    for (const TableNote &table : unclaimedTables()) {
        const auto offer = std::find_if(offers.begin(), offers.end(),
                                        [&table](const Offer &o) { return sameFolder(o.keptFor, table.named); });
        if (offer != offers.end())
            offer->tables << table.path;
    }
    for (Offer &offer : offers) {
        QStringList bindings;
        for (const QString &table : std::as_const(offer.tables))
            bindings << bindingsText(table);
        const bool withBindings = !bindings.isEmpty();
        offer.message =
            QStringLiteral("%1 kept for another course folder\n\nTallix keeps the votes that the course folder %2 "
                           "could not take: %3%4. That folder is not there now: it was moved, renamed or deleted, or "
                           "its disk is not connected. %5 go back by themselves only into that folder, at its place or "
                           "renamed or moved on its own disk; moved to another disk or restored from a backup "
                           "elsewhere, it is another folder to Tallix, as a copy of it is. So leave them where they "
                           "are unless they are this course's.\n\nOnly if they belong to this "
                           "course folder, %6, take them in: they then come back into its SessionData folder as its "
                           "own %7.")
                .arg(withBindings ? QStringLiteral("Votes and roll-call bindings") : QStringLiteral("Votes"),
                     native(offer.keptFor), listed(offer.sessions),
                     withBindings ? QStringLiteral("; and the remotes it had bound to students in roll call: ")
                                        + listed(bindings)
                                  : QString(),
                     withBindings ? QStringLiteral("Both") : QStringLiteral("They"), native(courseFolder()),
                     withBindings ? QStringLiteral("sessions and roll-call bindings") : QStringLiteral("sessions"));
        // A course folder copied from that one holds its sessions too: that
        // says nothing of whose the votes are.
        if (const QStringList shared = sharedSessions.value(offer.keptFor); !shared.isEmpty())
            offer.message += QStringLiteral(" This course folder holds a file of %1 too, as a copy made of that folder "
                                            "does: the votes are still that folder's unless this is that very folder, "
                                            "come back at another place.")
                                 .arg(listed(shared));
    }
    return offers;
}

bool takeIn(const Offer &offer, QString *why)
{
    // Every note names this course folder, or none does: what was taken in
    // goes back to its own folder's note when one could not be written.
    QList<std::pair<QString, QByteArray>> written;
    const auto undo = [&written] {
        for (const auto &[note, before] : std::as_const(written)) {
            QString error;
            if (!AtomicWrite::writePrivateFile(note, before, &error))
                LogFileUtils::LogError(QStringLiteral("Note %1 not written back: %2").arg(note, error));
        }
    };
    for (const QString &copy : offer.copies + offer.tables) {
        if (!isOwnFile(copy))
            continue;
        // The note names this course folder, as it is now, from here on;
        // its other lines stay.
        const QStringList before = noteLines(copy);
        QStringList lines = before.mid(1);
        lines.removeIf([](const QString &line) { return line.isEmpty() || line.startsWith(identityKey()); });
        QString error;
        if (!AtomicWrite::writePrivateFile(notePath(copy), noteText(lines), &error)) {
            LogFileUtils::LogError(QStringLiteral("Note of the kept copy %1 not written: %2").arg(copy, error));
            undo();
            if (why)
                *why = QStringLiteral("the note beside %1 could not be written (%2)").arg(native(copy), error);
            return false;
        }
        written.append({notePath(copy), before.join(u'\n').toUtf8()});
        LogFileUtils::LogAction(QStringLiteral("Kept copy %1 of the course folder %2 taken in by %3")
                                    .arg(copy, offer.keptFor, courseFolder()));
    }
    return true;
}

QString stillWaiting(const QList<Offer> &offers)
{
    QStringList waiting;
    for (const Offer &offer : offers) {
        QStringList what;
        for (const QString &copy : offer.copies)
            what << QStringLiteral("session %1 in %2").arg(sessionOf(QFileInfo(copy).fileName()), placed(copy));
        for (const QString &table : offer.tables)
            what << QStringLiteral("the roll-call bindings (%1)").arg(bindingsText(table));
        waiting << listed(what) + QStringLiteral(", kept for ") + native(offer.keptFor);
    }
    return waiting.join(QStringLiteral("; "));
}

std::shared_ptr<Lecture> mostRecentLecture(const Settled &settled)
{
    QString best = Lecture::mostRecentID();
    for (auto it = settled.waiting.cbegin(); it != settled.waiting.cend(); ++it) {
        // A session marked deleted is never the one resumed.
        if (it.key().startsWith(u'L') && (best.isEmpty() || best.compare(it.key(), Qt::CaseInsensitive) <= 0))
            best = it.key();
    }
    if (best.isEmpty())
        return nullptr;
    if (const auto waiting = settled.waiting.constFind(best); waiting != settled.waiting.cend()) {
        QString why;
        if (std::shared_ptr<Lecture> kept = Lecture::fromKeptCopy(best, waiting.value(), &why))
            return kept;
        LogFileUtils::LogError(QStringLiteral("Kept copy %1 cannot be read: %2").arg(waiting.value(), why));
        return Lecture::mostRecentLecture();
    }
    return std::make_shared<Lecture>(best);
}

} // namespace KeptCopies
