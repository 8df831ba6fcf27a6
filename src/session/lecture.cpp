#include "session/lecture.h"

#include "session/remotetranslation.h"
#include "session/scoringsettings.h"
#include "session/sessionclock.h"
#include "session/sessionfolder.h"
#include "session/sessionstate.h"
#include "support/logfileutils.h"
#include "support/dateutils.h"
#include "support/zizozevchecksum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

namespace {

bool caseLess(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

QSet<QString> &claimedIDs()
{
    return Session::state().claimedIDs;
}

// An ID is taken by any entry under one of its file names, a backup without
// its data file and a symbolic link (even one to nothing) included: the
// session's saves would replace them.
bool idTaken(const QString &id)
{
    if (claimedIDs().contains(id))
        return true;
    for (const QString &prefix : {QString(), QStringLiteral("x")}) {
        for (const char *ext : {".csv", ".raw"}) {
            if (SessionFolder::hasEntry(prefix + id + QLatin1String(ext)))
                return true;
        }
    }
    return false;
}

// Two characters of the ID read as a number; anything else counts as 0.
int idPair(const QString &id, int from)
{
    bool ok = false;
    const int v = id.mid(from, 2).toInt(&ok);
    return ok ? v : 0;
}

} // namespace

Lecture::Lecture(const QString &id)
    : m_lectureID(id)
    , m_created(SessionClock::now())
{
    participationRequirement = ScoringSettings::participationRequirement();
    participationPoints = ScoringSettings::participationPoints();
    minimumCorrect = 0;
    if (!m_lectureID.isEmpty()) {
        claimedIDs().insert(m_lectureID);
        load();
    }
}

Lecture::~Lecture()
{
    // A session that saved nothing leaves no empty file behind.
    if (!m_claimedFile.isEmpty())
        SessionFolder::releaseClaim(m_claimedFile);
}

std::shared_ptr<Lecture> Lecture::fromFile(const QString &filePath)
{
    QString id = QFileInfo(filePath).fileName();
    id = id.section(u'.', 0, 0);
    id = id.section(u'_', 0, 0);
    return std::make_shared<Lecture>(id);
}

std::shared_ptr<Lecture> Lecture::fromKeptCopy(const QString &id, const QString &path, QString *why)
{
    // Made without an ID, so nothing is read from the course folder and no
    // ID is claimed there; the kept copy is the session's file.
    auto session = std::make_shared<Lecture>(QString());
    session->m_lectureID = id;
    claimedIDs().insert(id);
    QString reason;
    if (!session->readFile(path, reason)) {
        if (why)
            *why = reason;
        return nullptr;
    }
    session->m_keptCopy = path;
    return session;
}

std::shared_ptr<Lecture> Lecture::forComparison(const QString &id, QString *found)
{
    auto session = std::make_shared<Lecture>(QString());
    session->m_lectureID = id;
    session->m_comparing = true;
    claimedIDs().insert(id);
    session->load();
    if (found)
        *found = session->m_readNote;
    return session;
}

QString Lecture::ensureID() const
{
    if (m_lectureID.isEmpty()) {
        QDateTime when = m_created;
        QString id = QStringLiteral("L") + when.toString(QStringLiteral("yyMMddHHmm"));
        // A file of this name belongs to another session: take the next
        // free minute rather than ever writing over it. The ID is claimed on
        // disk by making its data file, which only one program can do, so a
        // second program on the same folder takes another minute. A folder
        // that cannot be written keeps the ID this run's alone (the session
        // start has told the instructor).
        for (int i = 0; i < 100000; ++i) {
            if (!idTaken(id)) {
                const int error = SessionFolder::claim(id + QStringLiteral(".csv"));
                if (error == 0) {
                    m_claimedFile = SessionFolder::filePath(id + QStringLiteral(".csv"));
                    m_inCourseFolder = true;
                }
                if (error != EEXIST)
                    break;
            }
            when = when.addSecs(60);
            id = QStringLiteral("L") + when.toString(QStringLiteral("yyMMddHHmm"));
        }
        m_lectureID = id;
        claimedIDs().insert(id);
    }
    return m_lectureID;
}

QString Lecture::lectureID() const
{
    return ensureID();
}

QDateTime Lecture::lectureDate() const
{
    QString id = lectureID();
    // A deleted session's "x" is not part of the date.
    if (id.startsWith(u'x', Qt::CaseInsensitive))
        id.remove(0, 1);
    const QDateTime now = SessionClock::now();
    // Out-of-range fields roll over into the next unit rather than giving
    // an invalid date.
    QDateTime d(QDate(2000 + idPair(id, 1), 1, 1), QTime(0, 0, now.time().second()));
    d = d.addMonths(idPair(id, 3) - 1).addDays(idPair(id, 5) - 1);
    return d.addSecs(qint64(idPair(id, 7)) * 3600 + qint64(idPair(id, 9)) * 60);
}

QString Lecture::lectureName() const
{
    if (!m_lectureName.isEmpty())
        return m_lectureName;
    return DateUtils::veryShortDate(lectureDate());
}

void Lecture::setLectureName(const QString &name)
{
    QString n = name;
    n.remove(u',');
    m_lectureName = n;
}

bool Lecture::hasName() const
{
    return !m_lectureName.trimmed().isEmpty();
}

std::shared_ptr<PollData> Lecture::poll(qint32 index) const
{
    if (index < 0)
        index = m_pollIndex;
    if (index >= m_polls.size())
        return nullptr;
    return m_polls.at(index);
}

bool Lecture::arrAnonymousPolling(qint32 index) const
{
    const std::shared_ptr<PollData> p = poll(index);
    return p && p->AnonymousPolling;
}

std::shared_ptr<PollData> Lecture::newPoll(const QString &name, const QString &correctLabel)
{
    auto p = std::make_shared<PollData>(name, correctLabel, m_names);
    m_polls.append(p);
    m_pollIndex = qint32(m_polls.size() - 1);
    return p;
}

bool Lecture::dropUnstartedPoll(const std::shared_ptr<PollData> &poll)
{
    if (!poll || m_polls.isEmpty() || m_polls.last() != poll || poll->asked())
        return false;
    m_polls.removeLast();
    m_pollIndex = qMax<qint32>(0, qint32(m_polls.size()) - 1);
    return true;
}

qint32 Lecture::askedPollCount() const
{
    const qint32 n = pollCount();
    const PollData *last = n > 0 ? m_polls.last().get() : nullptr;
    return last && last->startHeldBack && !last->asked() ? n - 1 : n;
}

bool Lecture::runningPoll() const
{
    const auto p = poll(-1);
    return p && p->running();
}

void Lecture::addParticipant(const QString &remote)
{
    addParticipant(remote, FoldedKey::hash(remote));
}

void Lecture::addParticipant(const QString &remote, quint32 remoteHash)
{
    const auto textAt = [this](qsizetype i) { return QStringView(m_participants.at(i)); };
    if (m_participantKeys.find(remote, remoteHash, textAt) >= 0)
        return;
    m_participantKeys.insert(remoteHash, m_participants.size());
    m_participants.append(remote);
}

void Lecture::recordVote(qint32 answer, const QString &remote, double time, qint32 tries)
{
    recordVoteInPoll(-1, answer, remote, time, tries);
}

void Lecture::recordVoteInPoll(qint32 index, qint32 answer, const QString &remote, double time, qint32 tries)
{
    const auto p = poll(index);
    if (!p) {
        // Without a poll the vote has nowhere to go; adding the remote alone
        // would give it a row of empty answers.
        LogFileUtils::LogAction(QStringLiteral("Vote %1 from %2 ignored: the session has no poll").arg(answer).arg(remote));
        return;
    }
    addParticipant(remote);
    p->recordVote(answer, remote, time, tries);
}

bool Lecture::hasData() const
{
    return !m_polls.isEmpty() && !m_participants.isEmpty();
}

void Lecture::setLoanRemote(const QString &remote, const QString &text)
{
    if (text.isEmpty())
        m_loanRemotes.remove(remote);
    else
        m_loanRemotes.setValue(remote, text);
}

QString Lecture::studentForRemote(const QString &remote) const
{
    // Asked for every row of a session read back; most sessions lend no
    // remote, and then the table has nothing to fold the ID for.
    if (!m_loanRemotes.isEmpty()) {
        const QString loan = m_loanRemotes.value(remote).toString();
        if (!loan.isEmpty())
            return loan;
    }
    return RemoteTranslation::studentForRemote(remote);
}

QString Lecture::remoteForStudent(const QString &student) const
{
    for (const Dictionary::Entry &e : m_loanRemotes.entries()) {
        if (FoldedKey::equal(e.value.toString(), student))
            return e.key;
    }
    for (const QString &r : m_participants) {
        if (FoldedKey::equal(RemoteTranslation::studentForRemote(r), student))
            return r;
    }
    return RemoteTranslation::remoteForStudent(student);
}

QString Lecture::remoteID(const QString &remoteOrStudent) const
{
    if (remoteOrStudent.startsWith(u'#'))
        return remoteOrStudent;
    const QString r = remoteForStudent(remoteOrStudent);
    return r.isEmpty() ? ZizozevChecksum::normalisedRemoteID(remoteOrStudent) : r;
}

void Lecture::transferVotes(const QString &oldRemote, const QString &newRemote)
{
    // Reading back a file that was not written would drop the votes.
    if (save(oldRemote, newRemote))
        load();
}

bool Lecture::Deleted() const
{
    return lectureID().startsWith(u'x', Qt::CaseInsensitive);
}

void Lecture::setDeleted(bool flag)
{
    if (flag == Deleted())
        return;
    const QString oldID = lectureID();
    const QString oldFile = dataFile();
    m_lectureID = flag ? QStringLiteral("x") + oldID : oldID.mid(1);
    if (!save()) {
        m_lectureID = oldID;
        return;
    }
    claimedIDs().insert(m_lectureID);
    if (QFileInfo(oldFile) != QFileInfo(dataFile()))
        QFile::remove(oldFile);
    // The poll pictures are named after the ID and move with it.
    const QDir folder(lectureLogsFolder());
    const QString oldPrefix = oldID + QStringLiteral("_");
    const QStringList pictures = folder.entryList({oldPrefix + QStringLiteral("*.jpg")}, QDir::Files);
    for (const QString &name : pictures) {
        const QString target = folder.filePath(m_lectureID + QStringLiteral("_") + name.mid(oldPrefix.size()));
        QFile::remove(target);
        QFile::rename(folder.filePath(name), target);
    }
}

QString Lecture::lectureLogsFolder()
{
    return SessionFolder::path();
}

QStringList Lecture::availableIDs()
{
    SessionFolder::removeStaleTemporaries();
    QStringList ids;
    const QDir folder(lectureLogsFolder());
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : entries) {
        const QString name = info.fileName();
        if (name.size() == 15 && name.startsWith(u'L', Qt::CaseInsensitive)
            && name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) && info.size() > 0)
            ids.append(name.section(u'.', 0, 0));
    }
    std::sort(ids.begin(), ids.end(), caseLess);
    return ids;
}

QString Lecture::mostRecentID()
{
    const QStringList ids = availableIDs();
    return ids.isEmpty() ? QString() : ids.last();
}

std::shared_ptr<Lecture> Lecture::mostRecentLecture()
{
    const QString id = mostRecentID();
    if (id.isEmpty())
        return nullptr;
    return std::make_shared<Lecture>(id);
}

QString Lecture::dataFile() const
{
    return SessionFolder::filePath(lectureID() + QStringLiteral(".csv"));
}

QString Lecture::logFile() const
{
    return SessionFolder::filePath(lectureID() + QStringLiteral(".log"));
}

void Lecture::clearContents()
{
    m_polls.clear();
    m_participants.clear();
    m_participantKeys.clear();
    m_names = std::make_shared<RemoteNames>();
    m_nameWindows1252 = false;
    m_titlesWindows1252 = false;
    m_rowWindows1252.clear();
    m_pollIndex = 0;
    m_loanRemotes.clear();
    m_recordResponses.clear();
    QuestionIDX = 0;
}

const clsResponses *Lecture::storedResponses(qint32 question) const
{
    return question >= 0 && question < m_recordResponses.size() ? &m_recordResponses.at(question) : nullptr;
}

void Lecture::sortParticipants()
{
    if (std::is_sorted(m_participants.cbegin(), m_participants.cend(), caseLess))
        return;
    std::stable_sort(m_participants.begin(), m_participants.end(), caseLess);
    // The index holds positions in the list.
    m_participantKeys.clear();
    for (qsizetype i = 0; i < m_participants.size(); ++i)
        m_participantKeys.insert(m_participants.at(i), i);
}
