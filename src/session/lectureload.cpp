// The session data file's reader: rebuilds the polls (titles, times, correct
// answers, deleted marks, points), replays every remote's answers as votes,
// restores the loan-remote table, the scoring line and the browser-voting
// module's anonymous flags and stored totals. Bad cells read as nothing;
// nothing here fails on a malformed file.
#include "session/lecture.h"

#include "session/modgeneralfunctions.h"
#include "session/sessioncells.h"
#include "session/sessionclock.h"
#include "support/dialogutils.h"
#include "support/morestringstuff.h"
#include "support/zizozevchecksum.h"
#include "support/variantconv.h"

#include "session/atomicwrite.h"
#include "session/sessionfolder.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using SessionCells::Fields;

// The number of whole groups of six cells after the three label cells.
qsizetype groupCount(const Fields &fields)
{
    return fields.size() < 9 ? 0 : (fields.size() - 3) / 6;
}

// A remote ID's form: an optional "#" and one to eight hexadecimal digits.
// Only such IDs are normalised; a browser student's ID is kept as written so
// that two students never merge into one made-up remote.
bool hasRemoteForm(const QString &id)
{
    const qsizetype start = id.startsWith(u'#') ? 1 : 0;
    const qsizetype digits = id.size() - start;
    return digits >= 1 && digits <= 8 && MoreStringStuff::isHex(id.mid(start));
}

// A time of day "HH:MM:SS" (or "HH:MM") on the day the file is read; a null
// moment when the cell holds no valid time.
QDateTime momentToday(const QString &cell)
{
    const QStringList parts = cell.trimmed().split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    const QTime time(values[0], values[1], values[2]);
    if (!time.isValid())
        return {};
    return QDateTime(SessionClock::now().date(), time);
}

} // namespace

void Lecture::load()
{
    if (m_lectureID.isEmpty())
        return;
    SessionFolder::removeStaleTemporaries();
    const QString path = dataFile();
    // A folder under the file's name is no session file to set aside; the
    // save then reports that it cannot write there.
    if (!SessionFolder::hasEntry(QFileInfo(path).fileName()) || QFileInfo(path).isDir())
        return;
    QString why;
    if (readFile(path, why))
        return;
    recoverFromDamage(path, why);
}

bool Lecture::readFile(const QString &path, QString &why)
{
    clearContents();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("it could not be opened (%1)").arg(file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty()) {
        why = QStringLiteral("it is empty");
        return false;
    }
    if (readBytes(bytes, why))
        return true;
    clearContents();
    return false;
}

bool Lecture::readBytes(const QByteArray &bytes, QString &why)
{
    // Split in place: a large session holds hundreds of thousands of cells,
    // and only its text cells become strings.
    SessionCells::Lines lines(bytes);
    QByteArray header[10];
    for (QByteArray &line : header) {
        if (lines.atEnd()) {
            why = QStringLiteral("it ends before its ten header lines");
            return false;
        }
        line = lines.next().toByteArray();
    }

    Fields fields;
    const auto split = [&fields](QByteArrayView line) -> const Fields & {
        fields.split(line);
        return fields;
    };
    // Every header line holds one group per poll; checked before a poll is
    // made, so a question line of nothing but commas makes none.
    const qsizetype polls = groupCount(split(header[1]));
    for (int l = 2; l < 10; ++l) {
        const qsizetype groups = groupCount(split(header[l]));
        if (groups != polls) {
            why = QStringLiteral("its header lines disagree on the number of polls (%1 in the question line, %2 in line %3)")
                      .arg(polls)
                      .arg(groups)
                      .arg(l + 1);
            return false;
        }
    }
    loadQuestions(split(header[1]));
    loadStartTimes(split(header[2]));
    loadStopTimes(split(header[3]));
    loadCorrects(split(header[4]));
    ReadTally tally{size_t(polls)};
    for (qint32 a = 1; a <= 5; ++a) {
        const Fields &line = split(header[4 + a]);
        loadCounts(line, a);
        for (qsizetype k = 0; k < polls; ++k)
            tally.stated[size_t(k)][size_t(a)] = line.number(3 + 6 * k);
    }
    qsizetype lineNumber = 10;
    while (!lines.atEnd()) {
        ++lineNumber;
        const Fields &row = split(lines.next());
        if (row.size() < 3)
            continue;
        const qsizetype groups = groupCount(row);
        if (groups != polls) {
            why = QStringLiteral("line %1 holds %2 answer groups for %3 polls").arg(lineNumber).arg(groups).arg(polls);
            return false;
        }
        loadStudent(row, tally);
    }
    // A poll whose answers are shown states how many remotes gave each
    // answer; rows that say otherwise are not the rows that were written.
    for (qsizetype k = 0; k < polls; ++k) {
        if (tally.anonymous[size_t(k)])
            continue;
        for (size_t a = 1; a <= 5; ++a) {
            if (tally.stated[size_t(k)][a] != double(tally.rows[size_t(k)][a])) {
                why = QStringLiteral("the answer counts of poll %1 disagree with its rows").arg(k + 1);
                return false;
            }
        }
    }

    // Whole: only now does the module state of browser voting change.
    modGeneralFunctions::ForceResetAnonymousPolling();
    modGeneralFunctions::AnonymousFlags &anonymous = modGeneralFunctions::arrAnonymousPolling();
    for (qsizetype k = 0; k < polls; ++k) {
        if (tally.anonymous[size_t(k)]) {
            anonymous.set(k, true);
            m_polls.at(k)->AnonymousPolling = true;
        }
    }
    loadScoring(split(header[0]));
    QStringList responses{QString()};
    for (int a = 1; a <= 5; ++a)
        responses.append(QString::fromUtf8(header[4 + a]));
    modGeneralFunctions::LoadResponses(QString::fromUtf8(header[1]), responses, m_lectureID);
    modGeneralFunctions::QuestionIDX() = pollCount();
    return true;
}

void Lecture::recoverFromDamage(const QString &path, const QString &why)
{
    const QString name = QFileInfo(path).fileName();
    // Kept aside under a name no listing takes for a session.
    const QString stamp = SessionClock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString keptAs = m_lectureID + QStringLiteral("-damaged-") + stamp + QStringLiteral(".csv");
    for (int n = 2; SessionFolder::hasEntry(keptAs); ++n)
        keptAs = m_lectureID + QStringLiteral("-damaged-%1-%2.csv").arg(stamp).arg(n);
    QString kept;
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(SessionFolder::filePath(keptAs)).constData()) == 0)
        kept = QStringLiteral("It was kept as %1.").arg(keptAs);
    else
        kept = QStringLiteral("It could not be renamed and stays as it is.");
    LogFileUtils::LogAction(QStringLiteral("Session file %1 damaged: %2").arg(name, why));

    const QString raw = m_lectureID + QStringLiteral(".raw");
    QString rawWhy;
    if (SessionFolder::hasEntry(raw) && readFile(SessionFolder::filePath(raw), rawWhy)) {
        // The data file is made whole again at once, so the session is
        // listed and resumed as before even if it is never saved.
        AtomicWrite::writeFile(path, FolderItemExtensions::stringData(SessionFolder::filePath(raw)));
        DialogUtils::FMsgBox(QStringLiteral("Damaged session file\n\nThe session file %1 could not be read: %2. %3 "
                                            "The session was restored from its backup %4.")
                                 .arg(name, why, kept, raw));
        return;
    }
    if (rawWhy.isEmpty())
        rawWhy = QStringLiteral("there is none");
    // Nothing whole to start from: a new ID, so that no save of this session
    // can write over the damaged file or its backup.
    clearContents();
    m_lectureID.clear();
    const QString fresh = lectureID();
    DialogUtils::FMsgBox(QStringLiteral("Damaged session file\n\nThe session file %1 could not be read: %2. %3 "
                                        "Its backup %4 cannot stand in for it (%5), so a new session %6 begins.")
                             .arg(name, why, kept, raw, rawWhy, fresh));
}

void Lecture::loadQuestions(const Fields &fields)
{
    const qsizetype groups = groupCount(fields);
    for (qsizetype k = 0; k < groups; ++k)
        m_polls.append(std::make_shared<PollData>(fields.text(3 + 6 * k).trimmed(), QString()));
}

void Lecture::loadStartTimes(const Fields &fields)
{
    const qsizetype groups = std::min<qsizetype>(groupCount(fields), m_polls.size());
    for (qsizetype k = 0; k < groups; ++k)
        m_polls.at(k)->StartDate = momentToday(fields.text(3 + 6 * k));
}

void Lecture::loadStopTimes(const Fields &fields)
{
    const qsizetype groups = std::min<qsizetype>(groupCount(fields), m_polls.size());
    for (qsizetype k = 0; k < groups; ++k)
        m_polls.at(k)->StopDate = momentToday(fields.text(3 + 6 * k));
}

void Lecture::loadCorrects(const Fields &fields)
{
    static const QString deleted = QStringLiteral("deleted");
    const qsizetype groups = std::min<qsizetype>(groupCount(fields), m_polls.size());
    for (qsizetype k = 0; k < groups; ++k) {
        PollData &p = *m_polls.at(k);
        QString c = fields.text(3 + 6 * k).trimmed();
        p.Deleted = c.startsWith(deleted, Qt::CaseInsensitive);
        // A deleted poll's letter follows "Deleted_"; reading the whole cell
        // would lose its correct answer at the next save.
        if (p.Deleted) {
            c.remove(0, deleted.size());
            if (c.startsWith(u'_'))
                c.remove(0, 1);
        }
        p.setCorrectAnswer(MoreStringStuff::VoteNumber(c.trimmed()));
        // Only the mark at the title's end is the writer's; a "|Y" inside a
        // title is the title's own.
        if (p.Name.endsWith(QStringLiteral("|Y"), Qt::CaseInsensitive)) {
            p.Deleted = true;
            p.Name.chop(2);
        }
    }
}

void Lecture::loadCounts(const Fields &fields, qint32 answer)
{
    if (answer < 1 || answer > 5)
        return;
    const qsizetype groups = std::min<qsizetype>(groupCount(fields), m_polls.size());
    for (qsizetype k = 0; k < groups; ++k)
        m_polls.at(k)->Points[size_t(answer)] = fields.number(4 + 6 * k);
}

void Lecture::loadStudent(const Fields &fields, ReadTally &tally)
{
    if (fields.size() < 3)
        return;
    const QString id = fields.text(0).trimmed();
    const bool normalForm = id.size() == 9 && id.startsWith(u'#');
    const QString remote = !normalForm && hasRemoteForm(id) ? ZizozevChecksum::normalisedRemoteID(id) : id;
    const QString loan = fields.text(1).trimmed();
    if (!loan.isEmpty())
        m_loanRemotes.setValue(remote, loan);

    const QString student = studentForRemote(remote);
    if (!student.isEmpty() && numAttempts(student) > 0) {
        DialogUtils::PlainMessage(student + QStringLiteral(" participated in this lecture (") + lectureName()
                                  + QStringLiteral(") using more than one remote.\n\nThis could lead to scoring inconsistancies."));
    }

    const quint32 remoteHash = FoldedKey::hash(remote);
    // Every remote with a record in a poll is a participant (the session's
    // recordVote and this reader both make it one), so a remote new to the
    // participants has no record in any poll yet and no poll looks for one.
    const bool newRemote =
        m_participantKeys.find(remote, remoteHash, [this](qsizetype i) { return QStringView(m_participants.at(i)); }) < 0;
    const qsizetype groups = std::min<qsizetype>(groupCount(fields), m_polls.size());
    bool recorded = false;
    for (qsizetype k = 0; k < groups; ++k) {
        const qsizetype i = 3 + 6 * k;
        const qint32 answer = fields.answerCode(i);
        if (answer == 0)
            continue;

        const double score = fields.number(i + 1);
        double finalTime = fields.number(i + 2);
        const qint32 attempts = VariantConv::realToInt32(fields.number(i + 3));
        qint32 first = fields.answerCode(i + 4);
        double firstTime = fields.number(i + 5);
        if (attempts == 1) {
            if (first == 0)
                first = answer;
            if (firstTime == 0)
                firstTime = finalTime;
            if (finalTime == 0)
                finalTime = firstTime;
        }

        PollData &p = *m_polls.at(k);
        const qint32 final =
            p.restoreVotes(remote, remoteHash, newRemote, first, firstTime, answer, finalTime, attempts, score);
        // Any "X" in a poll's column makes it anonymous, whatever the order
        // of the rows: written back, its rows show "X" where a letter would
        // otherwise turn into "?" and be read as no answer at all. Only
        // answers that made a record count, as only they are written back.
        if (final == 7)
            tally.anonymous[size_t(k)] = true;
        else if (final >= 1 && final <= 5)
            ++tally.rows[size_t(k)][size_t(final)];
        recorded = recorded || final != 0;
    }
    // Nothing else joins the participants while a row is read, so adding the
    // remote once after its groups keeps the order of adding it at its first.
    if (recorded)
        addParticipant(remote, remoteHash);
}

void Lecture::loadScoring(const Fields &fields)
{
    for (qsizetype j = 1; j < fields.size() && j <= 5; ++j) {
        const QString field = fields.text(j);
        if (j == 5) {
            // The display name is the whole cell, so a name holding "="
            // comes back whole.
            setLectureName(field.trimmed());
            continue;
        }
        const qsizetype eq = field.lastIndexOf(u'=');
        const QString value = (eq < 0 ? field : field.mid(eq + 1)).trimmed();
        bool numeric = false;
        const double v = value.toDouble(&numeric);
        if (!numeric)
            continue;
        switch (j) {
        case 1:
            setMaximumPerformancePoints(v);
            break;
        case 2:
            participationPoints = v;
            break;
        case 4:
            minimumCorrect = VariantConv::realToInt32(v);
            break;
        default:
            break;
        }
    }
}
