#include "session/keptcopies.h"

#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/sessionfolder.h"
#include "support/appinfo.h"
#include "support/atomicwrite.h"
#include "support/courseaccess.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace KeptCopies {
namespace {

// A kept copy's name: the session's file name ("L2603141005.csv", or
// "xL2603141005.csv" for a session marked deleted), or a further copy of
// the same session ("L2603141005-2.csv"). The first group is the session ID.
const QRegularExpression &keptName()
{
    static const QRegularExpression name(QStringLiteral("^(x?L[0-9]{10})(?:-[0-9]+)?\\.csv$"));
    return name;
}

QString sessionOf(const QString &fileName)
{
    const QRegularExpressionMatch m = keptName().match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The note beside a kept copy that names the course folder it belongs to.
QString notePath(const QString &kept)
{
    QString note = kept;
    if (note.endsWith(QStringLiteral(".csv")))
        note.chop(4);
    return note + QStringLiteral(".course.txt");
}

QString courseFolder()
{
    return QDir::cleanPath(QFileInfo(AppInfo::rootFolder()).absoluteFilePath());
}

bool sameFolder(const QString &a, const QString &b)
{
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString real = QFileInfo(a).canonicalFilePath();
    return !real.isEmpty() && real == QFileInfo(b).canonicalFilePath();
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the kept copy `kept` of session `id` is this course's: its note
// names this course folder. A copy kept before notes were written has none;
// it is taken as this course's when the course folder holds a file of the
// same session, and the comparison of the two then decides.
bool belongsHere(const QString &kept, const QString &id)
{
    const QString note = notePath(kept);
    if (FolderItemExtensions::entryExists(note)) {
        const QString named =
            QString::fromUtf8(FolderItemExtensions::stringData(note, FolderItemExtensions::Links::Refuse))
                .section(u'\n', 0, 0);
        return !named.isEmpty() && sameFolder(named, courseFolder());
    }
    return QFileInfo(SessionFolder::filePath(id + QStringLiteral(".csv"))).size() > 0;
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

} // namespace

QString keep(const QString &name, const QByteArray &bytes, const QString &own, QString *error)
{
    const QDir folder(SessionFolder::fallbackPath());
    const QString id = sessionOf(name);
    QString place = folder.filePath(name);
    if (!own.isEmpty() && !id.isEmpty() && sessionOf(QFileInfo(own).fileName()) == id) {
        place = own;
    } else {
        // Another copy of this session, kept by another run: it may hold what
        // this session does not (a Resume of an older file), so it stays.
        for (int n = 2; FolderItemExtensions::entryExists(place) && !id.isEmpty(); ++n)
            place = folder.filePath(QStringLiteral("%1-%2.csv").arg(id).arg(n));
    }
    if (!AtomicWrite::writeFile(place, bytes, error))
        return {};
    QString noteError;
    if (!AtomicWrite::writeFile(notePath(place), (courseFolder() + u'\n').toUtf8(), &noteError))
        LogFileUtils::LogError(QStringLiteral("Note of the kept copy %1 not written: %2").arg(place, noteError));
    return place;
}

void drop(const QString &path)
{
    if (!QFile::remove(path) && FolderItemExtensions::entryExists(path)) {
        LogFileUtils::LogError(QStringLiteral("Kept copy %1 could not be removed").arg(path));
        return;
    }
    QFile::remove(notePath(path));
    LogFileUtils::LogAction(QStringLiteral("Kept copy %1 removed: the course's file holds all it held").arg(path));
}

Settled settle()
{
    Settled out;
    const QString folder = SessionFolder::fallbackPath();
    // A folder another copy holds is that copy's to mend.
    if (CourseAccess::heldElsewhere(SessionFolder::path()) || !QFileInfo(folder).isDir())
        return out;
    // The session in memory puts its own kept copy back with its next save.
    const std::shared_ptr<Lecture> current = Voting::CurrentSession(false);
    const QString currentID = current ? current->storedID() : QString();
    const QString courseSessions = native(SessionFolder::path());
    QStringList told;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString id = sessionOf(name);
        const QString path = QDir(folder).filePath(name);
        if (id.isEmpty() || id == currentID || !isRegularFile(path) || !belongsHere(path, id))
            continue;
        QString why;
        const std::shared_ptr<Lecture> kept = Lecture::fromKeptCopy(id, path, &why);
        if (!kept) {
            LogFileUtils::LogError(QStringLiteral("Kept copy %1 cannot be read: %2").arg(path, why));
            told << QStringLiteral("Session %1 has a copy kept in %2 that cannot be read (%3). Tallix leaves it as it "
                                   "is.")
                        .arg(id, native(path), why);
            continue;
        }
        const Lecture course(id);
        const Comparison c = compare(course, *kept);
        if (!c.holdsMore) {
            LogFileUtils::LogAction(
                QStringLiteral("Kept copy %1 holds nothing the course's file lacks; left as it is").arg(path));
            continue;
        }
        const QString both =
            QStringLiteral("%1 in the copy, %2 in the course's file").arg(holdings(*kept), holdings(course));
        if (!c.holdsAll) {
            LogFileUtils::LogAction(QStringLiteral("Kept copy %1 and the course's file differ; both kept").arg(path));
            told << QStringLiteral("Session %1 has two files that each hold what the other lacks: the copy kept in %2 "
                                   "and its file in %3 (%4). They differ in %5. Tallix leaves both as they are, and "
                                   "Resume goes on with the course's file, without what only the kept copy holds.")
                        .arg(id, native(path), courseSessions, both, listed(c.changed + c.missing + c.added));
            continue;
        }
        // The session's own file, also when reading the course's file found
        // it damaged and set it aside.
        const QString target = SessionFolder::filePath(id + QStringLiteral(".csv"));
        QString problem;
        if (AtomicWrite::copyFile(path, target, &problem)) {
            kept->backup();
            drop(path);
            LogFileUtils::LogAction(QStringLiteral("Kept copy %1 brought back into %2").arg(path, target));
            told << QStringLiteral("Session %1 was kept in %2 when the course folder could not take it. That copy "
                                   "holds everything the course's file held and more (%3): %4. Tallix has put it "
                                   "back into %5.")
                        .arg(id, native(path), both, additions(c), courseSessions);
            continue;
        }
        const QString words = SessionFolder::writeProblem();
        if (!words.isEmpty())
            problem = words;
        LogFileUtils::LogAction(QStringLiteral("Kept copy %1 not brought back: %2").arg(path, problem));
        if (!out.waiting.contains(id))
            out.waiting.insert(id, path);
        told << QStringLiteral("Session %1 is kept in %2. That copy holds everything the course's file holds and "
                               "more (%3): %4. Tallix can't put it back into %5 yet (%6). It does so at a Start or "
                               "Resume once the folder can be written; until then Resume goes on from the kept copy.")
                    .arg(id, native(path), both, additions(c), courseSessions, problem);
    }
    if (!told.isEmpty())
        out.message = QStringLiteral("Sessions kept outside the course folder\n\n") + told.join(QStringLiteral("\n\n"));
    return out;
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
