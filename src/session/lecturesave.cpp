// The session data file's writer: ten header lines (scoring, questions, start
// and stop times, correct answers, five response lines) and one row per
// participant with six cells per poll, every line ended by CR LF. The file is
// replaced whole and atomically, then copied to the ".raw" backup.
#include "session/lecture.h"

#include "session/atomicwrite.h"
#include "session/keptcopies.h"
#include "session/modgeneralfunctions.h"
#include "session/remotetranslation.h"
#include "session/sessioncells.h"
#include "session/sessionfolder.h"
#include "session/totalsposter.h"
#include "support/courseaccess.h"
#include "support/logfileutils.h"
#include "support/dialogutils.h"
#include "support/morestringstuff.h"
#include "support/unicodestuff.h"
#include "support/zizozevchecksum.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr qint32 kAnonymousAnswer = 7;

// Appends the file's cells as UTF-8 straight into the file's bytes: a large
// session has hundreds of thousands of small cells, so each is written with
// one check for room and no call into a growing container. The bytes are
// kept whole in memory, or handed on to a file a piece at a time, so that a
// save needs no copy of the whole file in memory: the piece stays in the
// cache, and no memory the size of the file is taken and given back at
// every save.
class Out
{
public:
    // `expected` bytes at first; with a `sink`, a piece of no more than
    // kPiece bytes.
    Out(size_t expected, AtomicWrite::Writer *sink)
        : m_bytes(qsizetype(std::max<size_t>(sink ? std::min(expected, kPiece) : expected, 256)), Qt::Uninitialized)
        , m_at(m_bytes.data())
        , m_end(m_bytes.data() + m_bytes.size())
        , m_sink(sink)
    {
    }
    Out(const Out &) = delete;
    Out &operator=(const Out &) = delete;
    // The bytes written, kept in memory; the writer is done with.
    QByteArray take()
    {
        m_bytes.truncate(m_at - m_bytes.constData());
        return std::move(m_bytes);
    }
    // Hands on what the piece holds (nothing without a sink).
    void flush()
    {
        if (!m_sink)
            return;
        m_sink->append(m_bytes.constData(), m_at - m_bytes.constData());
        m_at = m_bytes.data();
    }
    Out &operator<<(const char *literal) { return append(literal, std::strlen(literal)); }
    Out &operator<<(const QByteArray &b) { return append(b.constData(), size_t(b.size())); }
    Out &operator<<(const QString &text) { return *this << text.toUtf8(); }
    Out &comma() { return put(','); }
    // The letter of an answer code and its comma ("?" for a code without a
    // letter); "X" in place of every answer of an anonymous poll.
    Out &letter(qint32 code, bool anonymous)
    {
        room(2);
        *m_at++ = anonymous ? 'X' : MoreStringStuff::voteLetterOfCode(code);
        *m_at++ = ',';
        return *this;
    }
    // Integers in plain decimal.
    Out &integer(qint64 v)
    {
        room(24);
        m_at = std::to_chars(m_at, m_end, v).ptr;
        return *this;
    }
    // Reals in their shortest form that reads back to the same value ("2",
    // "1.5", "-1"); the reader's number conversion reads every one of them.
    Out &real(double v)
    {
        if (!std::isfinite(v))
            v = 0;
        if (v == std::trunc(v) && std::abs(v) < 1e15)
            return integer(qint64(v));
        room(32);
        m_at = std::to_chars(m_at, m_end, v).ptr;
        return *this;
    }
    // Seconds with exactly three decimals ("7.250", "0.000").
    Out &seconds(double v)
    {
        if (!std::isfinite(v))
            v = 0;
        if (v >= 0 && v < 1e12) {
            // std::llround, without the library call: below 2^53 the
            // fraction of a product is exact.
            const double x = v * 1000;
            qint64 ms = qint64(x);
            if (x - double(ms) >= 0.5)
                ++ms;
            integer(ms / 1000);
            room(4);
            m_at[0] = '.';
            m_at[1] = char('0' + ms / 100 % 10);
            m_at[2] = char('0' + ms / 10 % 10);
            m_at[3] = char('0' + ms % 10);
            m_at += 4;
            return *this;
        }
        room(48);
        const auto r = std::to_chars(m_at, m_end, v, std::chars_format::fixed, 3);
        if (r.ec != std::errc())
            return *this << "0.000";
        m_at = r.ptr;
        return *this;
    }

private:
    Out &put(char c)
    {
        room(1);
        *m_at++ = c;
        return *this;
    }
    Out &append(const char *bytes, size_t size)
    {
        room(size);
        std::memcpy(m_at, bytes, size);
        m_at += size;
        return *this;
    }
    void room(size_t size)
    {
        if (size_t(m_end - m_at) < size) [[unlikely]]
            grow(size);
    }
    Q_NEVER_INLINE void grow(size_t size)
    {
        if (m_sink) {
            flush();
            if (size_t(m_end - m_at) >= size)
                return;
            // A text longer than the piece: the piece grows for it.
        }
        const qsizetype used = m_at - m_bytes.constData();
        m_bytes.resize(std::max(2 * m_bytes.size(), used + qsizetype(size)));
        m_at = m_bytes.data() + used;
        m_end = m_bytes.data() + m_bytes.size();
    }

    static constexpr size_t kPiece = 256 * 1024;

    QByteArray m_bytes;
    char *m_at;
    char *m_end;
    AtomicWrite::Writer *m_sink;
};

// The texts of one line as bytes: Windows-1252 where the line was read as
// Windows-1252 and still reads back so (a character for every byte, and
// bytes that are not UTF-8), else UTF-8. A line's text is read as one or the
// other as a whole, so its texts are written alike.
QList<QByteArray> lineTexts(const QList<QString> &texts, bool windows1252)
{
    QList<QByteArray> bytes;
    bytes.reserve(texts.size());
    if (windows1252) {
        bool encoded = true;
        bool utf8 = true;
        for (qsizetype i = 0; i < texts.size() && encoded; ++i) {
            QByteArray &b = bytes.emplaceBack();
            encoded = UnicodeStuff::appendWindows1252(texts.at(i), b);
            utf8 = utf8 && b.isValidUtf8();
        }
        if (encoded && !utf8)
            return bytes;
        bytes.clear();
    }
    for (const QString &text : texts)
        bytes.append(text.toUtf8());
    return bytes;
}

QByteArray label(qint32 code)
{
    return MoreStringStuff::VoteLabel(code).toUtf8();
}

QString timeOfDay(const QDateTime &moment)
{
    // A poll never started (or still running) has no moment to show; the
    // cell stays empty and reads back as none.
    return moment.isNull() ? QString() : moment.toString(QStringLiteral("HH:mm:ss"));
}

// The ".raw" copy of the session's data file, kept beside it.
QString backupFile(const QString &sessionID)
{
    return SessionFolder::filePath(sessionID + QStringLiteral(".raw"));
}

// One remote's record in a poll made of a moved remote's record `moved` and
// the record of the remote that takes its votes, `kept`: the moved remote's
// final answer (with its time and stored score) wins, the earlier of the two
// first answers stays first, and the tries add up.
PollData::Participant mergedRecord(const PollData::Participant &moved, const PollData::Participant &kept)
{
    PollData::Participant m = kept;
    if (moved.FirstTime < kept.FirstTime) {
        m.FirstVote = moved.FirstVote;
        m.FirstTime = moved.FirstTime;
    }
    m.Vote = moved.Vote;
    m.Time = moved.Time;
    m.Score = moved.Score;
    m.NTries = qint32(std::clamp<qint64>(qint64(moved.NTries) + kept.NTries, std::numeric_limits<qint32>::min(),
                                         std::numeric_limits<qint32>::max()));
    return m;
}

} // namespace

// Writes a session's data file from the session as it stands, changing
// nothing in it: the session's rows are its participants in their order.
class Lecture::FileWriter
{
public:
    // With a `sink`, the bytes go there (write()); else they are kept
    // (bytes()).
    FileWriter(const Lecture &lecture, const QString &oldRemote, const QString &newRemote,
               AtomicWrite::Writer *sink = nullptr);
    QByteArray bytes();
    void write();

private:
    using Record = PollData::Participant;
    // The scoring, question, start, stop and correct-answer lines.
    void writeHeader();
    // Places each poll's records by row and counts their answers.
    void placeRecords();
    // The merged records of a row moved onto a remote with a row of its own.
    void mergeMovedRow();
    // The five response lines.
    void writeResponses();
    // The participants' rows.
    void writeRows();
    // One row, of the records `cells` (one per poll, null for none).
    void writeRow(qsizetype row, const Record *const *cells);
    const Record *recordAt(qsizetype row, qint32 i) const
    {
        const qint32 j = m_recordOf[size_t(i) * m_stretch + size_t(row)];
        return j < 0 ? nullptr : m_recordsOf[size_t(i)] + j;
    }
    void countVote(const Record *r, qint32 i, qint32 by)
    {
        if (r && r->Vote >= 1 && r->Vote <= 5)
            m_counts[i][size_t(r->Vote)] += by;
    }

    const Lecture &m_lecture;
    const QString m_oldID;
    const QString m_newID;
    const qint32 m_n;
    const qsizetype m_rows;
    QList<bool> m_anonymous;
    Out m_out;
    // The remote's number in the session's table of every row, -1 for none.
    std::vector<qint32> m_nameOfRow;
    // Each poll's records by row: poll i's stretch of `m_recordOf` holds, for
    // every row, the index of the row's record among the poll's records, -1
    // for none.
    size_t m_stretch = 0;
    std::vector<const Record *> m_recordsOf;
    std::vector<qint32> m_recordOf;
    // The counts of a poll whose answers are shown are those of the rows
    // written, so the file always agrees with itself.
    QList<std::array<qint32, 6>> m_counts;
    // The row moved (-1 for none), the row it joins, and the joined row's
    // records when both rows are written as one.
    qsizetype m_oldRow = -1;
    qsizetype m_newRow = -1;
    bool m_merging = false;
    std::vector<Record> m_merged;
    std::vector<const Record *> m_mergedRow;
    QList<double> m_scores;
    // Each poll's score of every answer code, side by side.
    std::vector<std::array<double, 8>> m_voteScores;
};

Lecture::FileWriter::FileWriter(const Lecture &lecture, const QString &oldRemote, const QString &newRemote,
                                AtomicWrite::Writer *sink)
    : m_lecture(lecture)
    , m_oldID(ZizozevChecksum::normalisedRemoteID(oldRemote))
    , m_newID(ZizozevChecksum::normalisedRemoteID(newRemote))
    , m_n(lecture.askedPollCount())
    , m_rows(lecture.m_participants.size())
    , m_anonymous(m_n)
    , m_out(1024 + size_t(m_rows) * (32 + size_t(m_n) * 24), sink)
    , m_scores(m_n)
{
    for (qint32 i = 0; i < m_n; ++i)
        m_anonymous[i] = lecture.arrAnonymousPolling(i);
}

QByteArray Lecture::FileWriter::bytes()
{
    write();
    return m_out.take();
}

void Lecture::FileWriter::write()
{
    writeHeader();
    placeRecords();
    mergeMovedRow();
    writeResponses();
    writeRows();
    m_out.flush();
}

void Lecture::FileWriter::writeHeader()
{
    const Lecture &l = m_lecture;
    Out &out = m_out;
    const qint32 n = m_n;
    out << "Scoring, Performance = ";
    out.real(l.maximumPerformancePoints()) << ", Participation = ";
    out.real(l.participationPoints) << ", Min Reply = ";
    out.integer(l.minimumParticipation()) << ", Min Correct = ";
    out.integer(l.minimumCorrect) << ", \""
                                  << lineTexts({SessionCells::cellText(l.m_lectureName)}, l.m_nameWindows1252).at(0)
                                  << "\"\r\n";

    QList<QString> titles;
    titles.reserve(n);
    for (qint32 i = 0; i < n; ++i)
        titles.append(SessionCells::cellText(l.m_polls.at(i)->Name));
    const QList<QByteArray> titleBytes = lineTexts(titles, l.m_titlesWindows1252);
    out << "Question, , ,";
    for (qint32 i = 0; i < n; ++i) {
        const PollData &p = *l.m_polls.at(i);
        out << (i ? ", \"" : "\"") << titleBytes.at(i) << (p.Deleted ? "|Y\"" : "\"")
            << ", Score, Final Answer Time, Number of Attempts, First Response, Time";
    }
    out << "\r\nStart Time, , , ";
    for (qint32 i = 0; i < n; ++i)
        out << (i ? ", " : "") << timeOfDay(l.m_polls.at(i)->StartDate) << ", , , , , ";
    out << "\r\nStop Time, , ,";
    for (qint32 i = 0; i < n; ++i)
        out << (i ? ", " : "") << timeOfDay(l.m_polls.at(i)->StopDate) << ", , , , , ";
    out << "\r\nCorrect Answer, , ,";
    for (qint32 i = 0; i < n; ++i) {
        const PollData &p = *l.m_polls.at(i);
        out << (i ? ", " : "") << (p.Deleted ? "Deleted_" : "") << label(p.correctAnswer()) << ", , , , , ";
    }
    out << "\r\n";
}

void Lecture::FileWriter::placeRecords()
{
    // The records name their remotes by number in the session's table, so
    // each poll's records are placed in a grid by participant row with one
    // array look-up per record, and the remotes are looked up by name once
    // each.
    const Lecture &l = m_lecture;
    const qint32 n = m_n;
    const qsizetype rows = m_rows;
    std::vector<qint32> rowOfName(size_t(l.m_names->size()), -1);
    m_nameOfRow.assign(size_t(rows), -1);
    for (qsizetype r = 0; r < rows; ++r) {
        const RemoteNames::Entry *e = l.m_names->find(l.m_participants.at(r));
        const qint32 k = e ? e->index : -1;
        m_nameOfRow[size_t(r)] = k;
        if (k >= 0)
            rowOfName[size_t(k)] = qint32(r);
    }
    // Filling a poll's stretch and counting its answers touch only that
    // stretch and that poll's records, which stay in the cache however many
    // polls and rows the session has; the rows are then written in order, a
    // few rows at a time (writeRows).
    // Stretches are whole cache lines, an odd number of them, so that one
    // row's places in the stretches do not all fall into the same few sets
    // of the cache.
    constexpr size_t kLine = 64 / sizeof(qint32);
    size_t stretch = (size_t(rows) + kLine - 1) / kLine * kLine;
    if (stretch / kLine % 2 == 0)
        stretch += kLine;
    m_stretch = stretch;
    m_recordsOf.assign(size_t(n), nullptr);
    m_recordOf.resize(stretch * size_t(n));
    m_counts = QList<std::array<qint32, 6>>(n);
    for (qint32 i = 0; i < n; ++i) {
        const QList<Record> &records = l.m_polls.at(i)->Participants();
        m_recordsOf[size_t(i)] = records.constData();
        qint32 *const span = m_recordOf.data() + size_t(i) * stretch;
        std::fill_n(span, size_t(rows), -1);
        for (qsizetype j = 0; j < records.size(); ++j)
            span[size_t(rowOfName[size_t(records.at(j).RemoteID.index())])] = qint32(j);
        std::array<qint32, 6> &count = m_counts[i];
        for (size_t row = 0; row < size_t(rows); ++row) {
            if (const qint32 j = span[row]; j >= 0) {
                const qint32 vote = records.at(j).Vote;
                if (vote >= 1 && vote <= 5)
                    ++count[size_t(vote)];
            }
        }
    }
}

void Lecture::FileWriter::mergeMovedRow()
{
    // A row moved onto a remote that has a row of its own becomes one row:
    // two rows of one remote would be replayed into one record on reading,
    // mixing one remote's first answer with the other's attempts.
    const Lecture &l = m_lecture;
    const auto rowOf = [&l](const QString &remote) {
        return l.m_participantKeys.find(remote, [&l](qsizetype i) { return QStringView(l.m_participants.at(i)); });
    };
    m_oldRow = m_oldID.isEmpty() ? -1 : rowOf(m_oldID);
    m_newRow = m_oldRow < 0 ? -1 : rowOf(m_newID);
    m_merging = m_newRow >= 0 && m_newRow != m_oldRow;
    if (!m_merging)
        return;
    m_merged.resize(size_t(m_n));
    m_mergedRow.resize(size_t(m_n));
    for (qint32 i = 0; i < m_n; ++i) {
        const Record *o = recordAt(m_oldRow, i);
        const Record *kept = recordAt(m_newRow, i);
        const Record *&cell = m_mergedRow[size_t(i)];
        if (o && kept) {
            m_merged[size_t(i)] = mergedRecord(*o, *kept);
            cell = &m_merged[size_t(i)];
        } else {
            cell = o ? o : kept;
        }
        // The moved row is not written, and the merged one stands for the
        // row it joins.
        countVote(o, i, -1);
        countVote(kept, i, -1);
        countVote(cell, i, 1);
    }
}

void Lecture::FileWriter::writeResponses()
{
    for (qint32 a = 1; a <= 5; ++a) {
        m_out << "Response " << label(a) << ", , ,";
        for (qint32 i = 0; i < m_n; ++i) {
            const PollData &p = *m_lecture.m_polls.at(i);
            qint32 count = m_counts.at(i)[size_t(a)];
            if (m_anonymous.at(i)) {
                const clsResponses *stored = m_lecture.storedResponses(i);
                count = stored ? stored->response(a) : p.Counts[size_t(a)];
            }
            m_out.integer(count) << ",";
            m_out.real(p.Points[size_t(a)]) << ", , , , ,";
        }
        m_out << "\r\n";
    }
}

void Lecture::FileWriter::writeRows()
{
    // The rows are written a block at a time: the block's records are first
    // gathered poll by poll (each poll's stretch and records read in one
    // go, a few pages rather than one page per cell) into a grid of the
    // block alone, which stays in the cache, and then written row by row.
    const qint32 n = m_n;
    const qsizetype rows = m_rows;
    constexpr size_t kBlockBytes = 128 * 1024;
    const size_t blockRows =
        std::clamp<size_t>(kBlockBytes / (std::max<size_t>(size_t(n), 1) * sizeof(void *)), 4, 256);
    std::vector<const Record *> block(blockRows * size_t(n), nullptr);
    m_voteScores.assign(size_t(n), std::array<double, 8>{});
    for (qint32 i = 0; i < n; ++i) {
        for (qint32 v = 0; v < 8; ++v)
            m_voteScores[size_t(i)][size_t(v)] = m_lecture.m_polls.at(i)->scoreForVote(v);
    }
    for (qsizetype first = 0; first < rows; first += qsizetype(blockRows)) {
        const size_t count = std::min(blockRows, size_t(rows - first));
        for (qint32 i = 0; i < n; ++i) {
            const qint32 *const span = m_recordOf.data() + size_t(i) * m_stretch + size_t(first);
            const Record *const records = m_recordsOf[size_t(i)];
            for (size_t r = 0; r < count; ++r) {
                const Record *record = span[r] < 0 ? nullptr : records + span[r];
                if (record)
                    __builtin_prefetch(record);
                block[r * size_t(n) + size_t(i)] = record;
            }
        }
        for (size_t b = 0; b < count; ++b) {
            const qsizetype row = first + qsizetype(b);
            if (m_merging && row == m_oldRow)
                continue;
            writeRow(row, m_merging && row == m_newRow ? m_mergedRow.data() : block.data() + b * size_t(n));
        }
    }
}

void Lecture::FileWriter::writeRow(qsizetype row, const Record *const *cells)
{
    const Lecture &l = m_lecture;
    const qint32 n = m_n;
    Out &out = m_out;
    // Held in locals: the bytes written could otherwise be taken to change
    // the writer's members between one cell and the next.
    double *const scores = m_scores.data();
    const bool *const anonymous = m_anonymous.constData();
    const std::array<double, 8> *const voteScores = m_voteScores.data();
    const QString &participant = l.m_participants.at(row);
    double total = 0;
    for (qint32 i = 0; i < n; ++i) {
        if (const Record *r = cells[size_t(i)]) {
            // An "X" read back from an anonymous poll hides the real answer,
            // so its score can only be the one stored with it; recomputing
            // it would drop the correct answer's points at every later save.
            const qint32 v = r->Vote;
            if (v == kAnonymousAnswer && r->Score)
                scores[i] = *r->Score;
            else
                scores[i] = unsigned(v) < 8 ? voteScores[i][size_t(v)] : l.m_polls.at(i)->scoreForVote(v);
            total += scores[i];
        }
    }
    QString loan = l.m_loanRemotes.isEmpty() ? QString() : l.m_loanRemotes.value(participant).toString();
    if (m_merging && row == m_newRow && loan.isEmpty())
        loan = l.m_loanRemotes.value(l.m_participants.at(m_oldRow)).toString();
    const bool moved = row == m_oldRow;
    const qint32 k = m_nameOfRow[size_t(row)];
    const bool windows1252 = k >= 0 && size_t(k) < l.m_rowWindows1252.size() && l.m_rowWindows1252[size_t(k)];
    const QString id = SessionCells::idCellText(moved ? m_newID : participant);
    if (windows1252) {
        const QList<QByteArray> texts = lineTexts({id, SessionCells::cellText(loan)}, true);
        out << texts.at(0) << ",\"" << texts.at(1) << "\",";
    } else {
        out << id << ",\"" << SessionCells::cellText(loan) << "\",";
    }
    out.real(total) << ",";
    for (qint32 i = 0; i < n; ++i) {
        const Record *r = cells[size_t(i)];
        if (!r) {
            out << ",,,,,,";
            continue;
        }
        out.letter(r->Vote, anonymous[i]);
        out.real(scores[i]).comma().seconds(r->Time).comma().integer(r->writtenTries()).comma();
        out.letter(r->FirstVote, anonymous[i]);
        out.seconds(r->FirstTime).comma();
    }
    out << "\r\n";
}

void Lecture::giveRecordsRows()
{
    // Every remote with a record is a participant; a record entered on a poll
    // directly would otherwise have no row and its answer would be lost.
    std::vector<bool> hasRow(size_t(m_names->size()), false);
    for (const QString &participant : std::as_const(m_participants)) {
        if (const RemoteNames::Entry *e = m_names->find(participant))
            hasRow[size_t(e->index)] = true;
    }
    for (const auto &poll : std::as_const(m_polls)) {
        for (const PollData::Participant &record : poll->Participants()) {
            if (!hasRow[size_t(record.RemoteID.index())]) {
                addParticipant(record.RemoteID);
                hasRow[size_t(record.RemoteID.index())] = true;
            }
        }
    }
    sortParticipants();
}

QByteArray Lecture::fileBytes(const QString &oldRemote, const QString &newRemote)
{
    // The rows are settled first; writing them changes nothing.
    giveRecordsRows();
    return FileWriter(*this, oldRemote, newRemote).bytes();
}

bool Lecture::save(const QString &oldRemote, const QString &newRemote)
{
    // Another copy of the program holds the course folder: nothing of this
    // one goes there. No question starts in such a copy, so only a session
    // without votes comes here; the instructor hears of one that has polls.
    QString refused;
    if (CourseAccess::heldElsewhere(SessionFolder::path(), &refused)) {
        LogFileUtils::LogAction(QStringLiteral("Session not saved: ") + refused);
        if (pollCount() > 0)
            DialogUtils::FMsgBox(QStringLiteral("Error saving lecture data\n\nThe session was not saved: ") + refused
                                 + QStringLiteral("."));
        return false;
    }
    modGeneralFunctions::HandleStopPolling();
    // The rows are settled first; writing them changes nothing. The file is
    // written as its text is made.
    giveRecordsRows();
    const QString path = dataFile();
    QString error;
    qint64 written = 0;
    bool saved = false;
    {
        // A session's votes and scores are its students' records: the file
        // and its backup are readable by the instructor alone, whatever the
        // umask, as every file Tallix keeps for it elsewhere is.
        AtomicWrite::Writer file(path, AtomicWrite::Permissions::OwnerOnly);
        FileWriter(*this, oldRemote, newRemote, &file).write();
        written = file.size();
        saved = file.commit(&error);
    }
    const QString name = QFileInfo(path).fileName();
    if (!saved) {
        LogFileUtils::LogError(QStringLiteral("Saving %1 failed: %2").arg(path, error));
        // The votes are never lost to a course folder that cannot be
        // written (read-only, full, or gone): they go to the user's own data
        // folder (or, failing that, the temporary folder), named in the
        // message, and Tallix brings them back itself.
        const QString problem = SessionFolder::writeProblem();
        QString message = QStringLiteral("Error saving lecture data\n\nCouldn't open ") + QDir::toNativeSeparators(path)
                          + QStringLiteral(" for writing");
        if (const QString reason = problem.isEmpty() ? error : problem; !reason.isEmpty())
            message += QStringLiteral(" (") + reason + QStringLiteral(")");
        const KeptCopies::Kept kept = KeptCopies::keep(name, fileBytes(oldRemote, newRemote), m_keptCopy);
        KeptCopies::setOnlyInMemory(name, kept.path.isEmpty());
        if (!kept.path.isEmpty()) {
            m_keptCopy = kept.path;
            LogFileUtils::LogAction(QStringLiteral("Session kept in ") + kept.path);
        } else {
            LogFileUtils::LogAction(QStringLiteral("Keeping the session failed: ") + kept.refusals.join(u' '));
        }
        // Start and Resume find the copy by the course folder's identity,
        // which a rename or a move on its own disk keeps; a folder moved to
        // another disk is another folder, offered the copy to take in.
        const QString puttingBack =
            QStringLiteral("with this session's next save, or at the next Start or Resume")
            + (m_inCourseFolder ? QStringLiteral(", also after the course folder is renamed or moved on its own disk "
                                                 "(moved to another disk, it takes them in when you choose Take Them "
                                                 "In at a Start or Resume)")
                                : QString());
        message += QStringLiteral(".\n\n") + KeptCopies::told(kept, QStringLiteral("the session's votes"), puttingBack);
        DialogUtils::FMsgBox(message);
        return false;
    }
    m_inCourseFolder = true;
    KeptCopies::setOnlyInMemory(name, false);
    // This session's copy kept outside the course folder holds nothing the
    // file just written does not; it goes once its pictures are back. One
    // that stays for pictures the folder still refuses (a nearly full disk)
    // is made to hold what that file holds, so that the pictures kept beside
    // it later go with a whole copy, which Start and Resume bring back.
    if (!m_keptCopy.isEmpty()) {
        if (KeptCopies::drop(m_keptCopy)) {
            m_keptCopy.clear();
        } else if (const KeptCopies::Kept kept = KeptCopies::keep(name, fileBytes(oldRemote, newRemote), m_keptCopy);
                   !kept.path.isEmpty()) {
            m_keptCopy = kept.path;
        }
    }
    // The course folder takes writes again: roll call's kept bindings go
    // back too.
    RemoteTranslation::putBackKept();
    // The backup is a copy of the file just written; a failure leaves the
    // data file standing and is only logged. A backup that holds rows this
    // session does not (its data file was lost or cut before the session
    // was read), whatever its size, is never replaced: the next reading
    // finds them there; nor is one too large to count to its end. A merge
    // of two rows leaves one fewer row than the session has, which the
    // session's own count allows.
    const QString raw = backupFile(lectureID());
    const BackupRows backup = backupRows(raw, written);
    if (backup.more(m_participants.size()) || !backup.whole)
        LogFileUtils::LogError(QStringLiteral("Backup %1 kept: it holds %2 rows, the session saved %3")
                                   .arg(raw, backup.told())
                                   .arg(m_participants.size()));
    else if (!AtomicWrite::copyFile(path, raw, &error, AtomicWrite::Permissions::OwnerOnly))
        LogFileUtils::LogError(QStringLiteral("Backup %1 failed: %2").arg(raw, error));
    Seam<TotalsPoster>::get().postTotals();
    return true;
}

bool Lecture::backup() const
{
    return AtomicWrite::copyFile(dataFile(), backupFile(lectureID()), nullptr, AtomicWrite::Permissions::OwnerOnly);
}
