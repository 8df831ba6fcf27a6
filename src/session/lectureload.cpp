// The session data file's reader: rebuilds the polls (titles, times, correct
// answers, deleted marks, points), replays every remote's answers as votes,
// restores the loan-remote table, the scoring line and the browser-voting
// module's anonymous flags and stored totals. Bad cells read as nothing;
// nothing here fails on a malformed file.
#include "session/lecture.h"

#include "session/generalfunctions.h"
#include "session/sessionclock.h"
#include "support/csv.h"
#include "support/dialogutils.h"
#include "support/morestringstuff.h"
#include "support/remoteid.h"
#include "support/rosterstrings.h"
#include "support/textfiles.h"
#include "support/variantconv.h"

#include <QFile>
#include <charconv>

namespace {

// A real read the way the file's numbers are read: the leading number of
// the cell after any blanks ("12", "-1.5", "1e+20"), 0 for an empty cell or
// one without a number. Read straight from the cell without copies, since a
// large session holds hundreds of thousands of them.
double number(QStringView cell)
{
    qsizetype i = 0;
    const qsizetype n = cell.size();
    while (i < n && cell[i].isSpace())
        ++i;
    char buf[80];
    int len = 0;
    auto put = [&](char c) {
        if (len < int(sizeof buf) - 2)
            buf[len++] = c;
    };
    auto digitAt = [&](qsizetype k) { return k < n && cell[k].unicode() >= u'0' && cell[k].unicode() <= u'9'; };
    bool negative = false;
    if (i < n && (cell[i] == u'+' || cell[i] == u'-'))
        negative = cell[i++] == u'-';
    bool digits = false;
    put('0'); // so ".5" and "5." read as numbers
    while (digitAt(i)) {
        put(char(cell[i++].unicode()));
        digits = true;
    }
    if (i < n && cell[i] == u'.') {
        ++i;
        put('.');
        while (digitAt(i)) {
            put(char(cell[i++].unicode()));
            digits = true;
        }
        put('0');
    }
    if (!digits)
        return 0;
    if (i < n && (cell[i] == u'e' || cell[i] == u'E')) {
        qsizetype j = i + 1;
        const bool sign = j < n && (cell[j] == u'+' || cell[j] == u'-');
        if (sign)
            ++j;
        if (digitAt(j)) {
            put('e');
            if (sign)
                put(char(cell[i + 1].unicode()));
            while (digitAt(j))
                put(char(cell[j++].unicode()));
        }
    }
    double v = 0;
    std::from_chars(buf, buf + len, v);
    return negative ? -v : v;
}

qint32 answerCode(const QString &cell)
{
    return MoreStringStuff::VoteNumber(cell.trimmed());
}

// The number of whole groups of six cells after the three label cells.
qsizetype groupCount(const QStringList &fields)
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

// Replaying more attempts than this would only spin on a corrupt cell; the
// stored count is then set directly.
constexpr qint32 kMaxReplayedAttempts = 1000;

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

    QStringList header;
    for (int i = 0; i < 10; ++i) {
        if (file.atEnd())
            return;
        header.append(UnicodeStuff::readLineWithoutZeros(file));
    }

    modGeneralFunctions::ForceResetAnonymousPolling();
    loadQuestions(CSV::CSVFields(header.at(1)));
    loadStartTimes(CSV::CSVFields(header.at(2)));
    loadStopTimes(CSV::CSVFields(header.at(3)));
    loadCorrects(CSV::CSVFields(header.at(4)));
    for (qint32 a = 1; a <= 5; ++a)
        loadCounts(CSV::CSVFields(header.at(4 + a)), a);
    while (!file.atEnd())
        loadStudent(CSV::CSVFields(UnicodeStuff::readLineWithoutZeros(file)));
    loadScoring(CSV::CSVFields(header.at(0)));
    const QStringList responses{QString(), header.at(5), header.at(6), header.at(7), header.at(8), header.at(9)};
    modGeneralFunctions::LoadResponses(header.at(1), responses, m_lectureID);
    modGeneralFunctions::QuestionIDX() = pollCount();
}

void Lecture::loadQuestions(const QStringList &fields)
{
    const qsizetype groups = groupCount(fields);
    for (qsizetype k = 0; k < groups; ++k)
        m_polls.append(std::make_shared<PollData>(fields.at(3 + 6 * k).trimmed(), QString()));
}

void Lecture::loadStartTimes(const QStringList &fields)
{
    const qsizetype groups = std::min<qsizetype>(groupCount(fields), m_polls.size());
    for (qsizetype k = 0; k < groups; ++k)
        m_polls.at(k)->StartDate = momentToday(fields.at(3 + 6 * k));
}

void Lecture::loadStopTimes(const QStringList &fields)
{
    const qsizetype groups = std::min<qsizetype>(groupCount(fields), m_polls.size());
    for (qsizetype k = 0; k < groups; ++k)
        m_polls.at(k)->StopDate = momentToday(fields.at(3 + 6 * k));
}

void Lecture::loadCorrects(const QStringList &fields)
{
    static const QString deleted = QStringLiteral("deleted");
    const qsizetype groups = std::min<qsizetype>(groupCount(fields), m_polls.size());
    for (qsizetype k = 0; k < groups; ++k) {
        PollData &p = *m_polls.at(k);
        QString c = fields.at(3 + 6 * k).trimmed();
        p.Deleted = StudentRoster::startsWith(c, deleted);
        // A deleted poll's letter follows "Deleted_"; reading the whole cell
        // would lose its correct answer at the next save.
        if (p.Deleted) {
            c.remove(0, deleted.size());
            if (c.startsWith(u'_'))
                c.remove(0, 1);
        }
        p.setCorrectAnswer(MoreStringStuff::VoteNumber(c.trimmed()));
        if (!p.Deleted)
            p.Deleted = StudentRoster::endsWith(p.Name, QStringLiteral("|Y"));
        p.Name.remove(QStringLiteral("|Y"), Qt::CaseInsensitive);
    }
}

void Lecture::loadCounts(const QStringList &fields, qint32 answer)
{
    if (answer < 1 || answer > 5)
        return;
    const qsizetype groups = std::min<qsizetype>(groupCount(fields), m_polls.size());
    for (qsizetype k = 0; k < groups; ++k)
        m_polls.at(k)->Points[size_t(answer)] = number(fields.at(4 + 6 * k));
}

void Lecture::loadStudent(const QStringList &fields)
{
    if (fields.size() < 3)
        return;
    const QString id = fields.at(0).trimmed();
    const QString remote = hasRemoteForm(id) ? ZizozevChecksum::normalisedRemoteID(id) : id;
    const QString loan = fields.at(1).trimmed();
    if (!loan.isEmpty())
        m_loanRemotes.setValue(remote, loan);

    const QString student = studentForRemote(remote);
    if (!student.isEmpty() && numAttempts(student) > 0) {
        DialogUtils::PlainMessage(student + QStringLiteral(" participated in this lecture (") + lectureName()
                                  + QStringLiteral(") using more than one remote.\n\nThis could lead to scoring inconsistancies."));
    }

    modGeneralFunctions::AnonymousFlags &anonymous = modGeneralFunctions::arrAnonymousPolling();
    const qsizetype groups = groupCount(fields);
    for (qsizetype k = 0; k < groups; ++k) {
        const qsizetype i = 3 + 6 * k;
        modGeneralFunctions::QuestionIDX() = qint32(k);
        const qint32 answer = answerCode(fields.at(i));
        if (answer == 7)
            anonymous.set(k, true);
        else if (answer >= 1 && answer <= 5)
            anonymous.set(k, false);
        if (answer == 0)
            continue;

        const double score = number(fields.at(i + 1));
        double finalTime = number(fields.at(i + 2));
        const qint32 attempts = VariantConv::realToInt32(number(fields.at(i + 3)));
        qint32 first = answerCode(fields.at(i + 4));
        double firstTime = number(fields.at(i + 5));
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
        p.recordVote(first, remote, firstTime, -1);
        const qint32 replays = std::min(attempts - 1, kMaxReplayedAttempts);
        for (qint32 t = 0; t < replays; ++t)
            p.recordVote(answer, remote, finalTime, -1);
        if (attempts - 1 > kMaxReplayedAttempts)
            p.setNumTries(remote, attempts);
        if (score > 0) {
            p.setScore(remote, score);
            p.setNumTries(remote, attempts);
        }
        addParticipant(remote);
    }
}

void Lecture::loadScoring(const QStringList &fields)
{
    for (qsizetype j = 1; j < fields.size() && j <= 5; ++j) {
        const QString field = fields.at(j);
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
