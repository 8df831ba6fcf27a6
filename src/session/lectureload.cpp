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

#include <QFile>
#include <algorithm>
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
    QFile file(dataFile());
    const bool opened = file.open(QIODevice::ReadOnly);
    clearContents();
    if (!opened)
        return;

    // Read whole and split in place: a large session holds hundreds of
    // thousands of cells, and only its text cells become strings.
    SessionCells::Lines lines(file.readAll());
    file.close();
    QByteArray header[10];
    for (QByteArray &line : header) {
        if (lines.atEnd())
            return;
        line = lines.next().toByteArray();
    }

    modGeneralFunctions::ForceResetAnonymousPolling();
    Fields fields;
    const auto split = [&fields](QByteArrayView line) -> const Fields & {
        fields.split(line);
        return fields;
    };
    loadQuestions(split(header[1]));
    loadStartTimes(split(header[2]));
    loadStopTimes(split(header[3]));
    loadCorrects(split(header[4]));
    // The response lines also count each poll's answers: room for that many
    // records, never more than there are rows (the counts are only a hint).
    const qsizetype rows = lines.lineEndsLeft() + 1;
    m_participants.reserve(rows);
    std::vector<double> answered(size_t(m_polls.size()), 0.0);
    for (qint32 a = 1; a <= 5; ++a) {
        const Fields &line = split(header[4 + a]);
        loadCounts(line, a);
        const qsizetype groups = std::min<qsizetype>(groupCount(line), m_polls.size());
        for (qsizetype k = 0; k < groups; ++k)
            answered[size_t(k)] += std::clamp(line.number(3 + 6 * k), 0.0, double(rows));
    }
    for (qsizetype k = 0; k < m_polls.size(); ++k)
        m_polls.at(k)->reserve(qsizetype(std::min(answered[size_t(k)], double(rows))));
    while (!lines.atEnd())
        loadStudent(split(lines.next()));
    loadScoring(split(header[0]));
    QStringList responses{QString()};
    for (int a = 1; a <= 5; ++a)
        responses.append(QString::fromUtf8(header[4 + a]));
    modGeneralFunctions::LoadResponses(QString::fromUtf8(header[1]), responses, m_lectureID);
    modGeneralFunctions::QuestionIDX() = pollCount();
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
        if (!p.Deleted)
            p.Deleted = p.Name.endsWith(QStringLiteral("|Y"), Qt::CaseInsensitive);
        p.Name.remove(QStringLiteral("|Y"), Qt::CaseInsensitive);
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

void Lecture::loadStudent(const Fields &fields)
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
    modGeneralFunctions::AnonymousFlags &anonymous = modGeneralFunctions::arrAnonymousPolling();
    qint32 &questionIdx = modGeneralFunctions::QuestionIDX();
    const qsizetype groups = groupCount(fields);
    bool recorded = false;
    for (qsizetype k = 0; k < groups; ++k) {
        const qsizetype i = 3 + 6 * k;
        questionIdx = qint32(k);
        const qint32 answer = fields.answerCode(i);
        if (answer == 7)
            anonymous.set(k, true);
        else if (answer >= 1 && answer <= 5)
            anonymous.set(k, false);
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

        if (k >= m_polls.size())
            continue;
        PollData &p = *m_polls.at(k);
        if (anonymous.at(k))
            p.AnonymousPolling = true;
        p.restoreVotes(remote, remoteHash, newRemote, first, firstTime, answer, finalTime, attempts, score);
        recorded = true;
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
