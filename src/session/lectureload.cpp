// The session data file's reader: rebuilds the polls (titles, times, correct
// answers, deleted marks, points), replays every remote's answers as votes,
// restores the loan-remote table, the scoring line, each poll's anonymous
// flag and the browser-voting module's stored totals. Bad cells read as nothing;
// nothing here fails on a malformed file.
#include "session/lecture.h"

#include "session/modgeneralfunctions.h"
#include "session/sessioncells.h"
#include "session/sessionclock.h"
#include "support/courseaccess.h"
#include "support/dialogutils.h"
#include "support/morestringstuff.h"
#include "support/zizozevchecksum.h"
#include "support/variantconv.h"

#include "session/atomicwrite.h"
#include "session/sessionfolder.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/privateplace.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SessionCells::Fields;

// The number of whole groups of six cells after the three label cells, of a
// line of `cells` cells.
qsizetype groupCount(qsizetype cells)
{
    return cells < 9 ? 0 : (cells - 3) / 6;
}

qsizetype groupCount(const Fields &fields)
{
    return groupCount(fields.size());
}

// An optional "#" and one to eight hexadecimal digits: what a remote's ID
// typed by hand can look like.
bool hasRemoteForm(const QString &id)
{
    const qsizetype start = id.startsWith(u'#') ? 1 : 0;
    const qsizetype digits = id.size() - start;
    return digits >= 1 && digits <= 8 && MoreStringStuff::isHex(id.mid(start));
}

// A time of day "HH:MM:SS" (or "HH:MM") on `today`, the day the file is
// read; a null moment when the cell holds no valid time.
QDateTime momentOn(const QDate &today, QStringView cell)
{
    const QList<QStringView> parts = cell.trimmed().split(u':');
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
    return QDateTime(today, time);
}

// VariantConv::realToInt32, inline: called for every answer of a session.
inline qint32 wholeNumber(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (v <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(v); // toward zero, as std::trunc
}

// Whether `texts`, read from the line `fields` split, came from Windows-1252
// bytes that are not plain ASCII.
bool windows1252Text(const Fields &fields, std::initializer_list<QString> texts)
{
    const auto ascii = [](const QString &text) {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    return !std::all_of(texts.begin(), texts.end(), ascii) && !fields.utf8();
}

bool windows1252Text(const Fields &fields, const QStringList &texts)
{
    for (const QString &text : texts) {
        if (windows1252Text(fields, {text}))
            return true;
    }
    return false;
}

bool acceptedCode(qint32 code)
{
    return (code >= 1 && code <= 5) || code == 7;
}

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// The count of attempts a cell stores: a cell without a number counts the one
// answer a row holds at least.
qint32 storedAttempts(double cell)
{
    return std::isnan(cell) ? 1 : wholeNumber(cell);
}

// A stored group's first answer and times as the writer meant them, and
// whether a poll takes its votes without refusing one. A row of fewer than
// two attempts holds one answer, whose first answer and either time it may
// leave out; a first answer that is no answer letter at all is taken for
// the final answer whatever the count, which the row keeps, as it keeps the
// first answer's time.
bool complete(PollData::StoredVotes &v)
{
    if (v.first == 0)
        v.first = v.answer;
    if (v.attempts <= 1) {
        if (v.firstTime == 0)
            v.firstTime = v.finalTime;
        if (v.finalTime == 0)
            v.finalTime = v.firstTime;
    }
    return acceptedCode(v.answer) && acceptedCode(v.first);
}

// Any "X" in a poll's column makes it anonymous, whatever the order of the
// rows: written back, its rows show "X" where a letter would otherwise turn
// into "?" and be read as no answer at all. Only answers that made a record
// count, as only they are written back.
void tallyAnswer(qint32 final, bool &anonymous, std::array<qint64, 6> &rows)
{
    if (final == 7)
        anonymous = true;
    else if (final >= 1 && final <= 5)
        ++rows[size_t(final)];
}

QString accountName(uid_t uid)
{
    const QString name = PrivatePlace::systemAccounts().userName(uid);
    return name.isEmpty() ? QStringLiteral("user number %1").arg(uid) : name;
}

// Why the session file or backup at `path`, which could not be opened
// (`reason`), cannot be read; `byPermissions` tells whether its permissions
// keep this user from reading it (another user's file in a course folder
// they share), which is no damage to it.
QString unopened(const QString &path, const QString &reason, bool &byPermissions)
{
    const QByteArray name = QFile::encodeName(path);
    byPermissions = ::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM);
    if (!byPermissions)
        return QStringLiteral("it could not be opened (%1)").arg(reason);
    const uid_t me = ::geteuid();
    struct stat st;
    if (::stat(name.constData(), &st) != 0 || st.st_uid == me)
        return QStringLiteral("its permissions do not let you (%1) read it").arg(accountName(me));
    return QStringLiteral("it belongs to %1, and its permissions do not let you (%2) read it")
        .arg(accountName(st.st_uid), accountName(me));
}

} // namespace

qsizetype Lecture::readAnswers(const Fields &fields, QByteArrayView rest, AnswerBlock::Row answers, bool &accepted)
{
    // A local reader, so that its place in the line stays in registers.
    SessionCells::PlainCells cells(fields, rest);
    // Past the line's last cell every cell reads as nothing; the count of
    // cells then tells the caller the row is short.
    const auto answer = [&cells] { return cells.atEnd() ? 0 : cells.answerCode(); };
    const auto number = [&cells](double none = 0) { return cells.atEnd() ? none : cells.number(none); };
    accepted = true;
    for (size_t k = 0; k < answers.size(); ++k) {
        PollData::StoredVotes &v = answers[k];
        if (cells.writerAnswer(v.answer, v.score, v.finalTime, v.attempts, v.first, v.firstTime)) {
            // Both answers are letters and both times whole: of what
            // complete() looks at, only "L" and a single attempt (or none)
            // are left.
            if (v.attempts <= 1) [[unlikely]] {
                if (v.firstTime == 0)
                    v.firstTime = v.finalTime;
                if (v.finalTime == 0)
                    v.finalTime = v.firstTime;
            }
            accepted = accepted && v.answer != 6 && v.first != 6;
            continue;
        }
        v.answer = answer();
        if (v.answer == 0) {
            for (int c = 0; c < 5 && !cells.atEnd(); ++c)
                cells.skip();
            continue;
        }
        v.score = number(kNoNumber);
        v.finalTime = number();
        v.attempts = storedAttempts(number(kNoNumber));
        v.first = answer();
        v.firstTime = number();
        accepted = complete(v) && accepted;
    }
    while (!cells.atEnd())
        cells.skip();
    return cells.taken() / 6;
}

void Lecture::readAnswers(const Fields &fields, AnswerBlock::Row answers, bool &accepted)
{
    accepted = true;
    for (size_t k = 0; k < answers.size(); ++k) {
        const qsizetype i = 3 + 6 * qsizetype(k);
        PollData::StoredVotes &v = answers[k];
        v.answer = fields.answerCode(i);
        if (v.answer == 0)
            continue;
        v.score = fields.number(i + 1, kNoNumber);
        v.finalTime = fields.number(i + 2);
        v.attempts = storedAttempts(fields.number(i + 3, kNoNumber));
        v.first = fields.answerCode(i + 4);
        v.firstTime = fields.number(i + 5);
        accepted = complete(v) && accepted;
    }
}

qint64 Lecture::backupBound(qint64 bytes)
{
    constexpr qint64 kSlack = 1024 * 1024;
    return std::min(2 * std::min(std::max<qint64>(bytes, 0), MaxFileBytes) + kSlack, MaxFileBytes);
}

Lecture::BackupRows Lecture::backupRows(const QString &path, qint64 bytes)
{
    BackupRows found;
    // The opening takes a regular file only, and never through a link.
    QFile file;
    if (!FolderItemExtensions::openFile(file, path, FolderItemExtensions::Access::Read,
                                        FolderItemExtensions::Links::Refuse))
        return found;
    SessionCells::Lines lines(file, backupBound(bytes));
    qsizetype rows = 0;
    for (qsizetype n = 0; !lines.atEnd(); ++n) {
        if (!lines.next().isEmpty() && lines.lineEnded() && n >= 10)
            ++rows;
    }
    if (lines.failed())
        return found;
    found.rows = rows;
    found.whole = !lines.limited();
    return found;
}

QString Lecture::BackupRows::told() const
{
    return whole ? QString::number(rows) : QStringLiteral("at least %1").arg(rows);
}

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
    m_inCourseFolder = true;
    const qint64 bytes = QFileInfo(path).size();
    // An ID claimed by a session that saved nothing yet holds nothing to
    // compare; without a backup it is no damaged file.
    if (m_comparing && bytes == 0 && !SessionFolder::hasEntry(m_lectureID + QStringLiteral(".raw"))) {
        clearContents();
        return;
    }
    QString why;
    qsizetype rows = 0;
    if (!readFile(path, why, &rows)) {
        recoverFromDamage(path, why, bytes);
        return;
    }
    // A file cut right after one of its rows reads as whole, and its counts
    // tell nothing when its polls are anonymous; the backup, a copy of the
    // last file written, tells.
    const QString raw = SessionFolder::filePath(m_lectureID + QStringLiteral(".raw"));
    const BackupRows backup = backupRows(raw, bytes);
    if (!backup.more(rows)) {
        if (!backup.whole)
            LogFileUtils::LogAction(QStringLiteral("Backup %1 not compared past its first %2 rows: it is far "
                                                   "larger than the session file")
                                        .arg(raw)
                                        .arg(backup.rows));
        return;
    }
    why = QStringLiteral("it holds %1 rows where its backup holds %2, so it was cut short").arg(rows).arg(backup.told());
    // The backup stands in only when it reads whole: one that gives nothing
    // better leaves the file that reads as the session.
    QString rawWhy;
    const std::optional<QByteArray> restored = readBackup(backupBound(bytes), rawWhy);
    if (!restored) {
        LogFileUtils::LogAction(QStringLiteral("Session file %1 read as it is: %2, but the backup cannot stand in "
                                               "for it (%3)")
                                    .arg(QFileInfo(path).fileName(), why, rawWhy));
        QString again;
        if (readFile(path, again))
            return;
        // Changed on the disk since.
        recoverFromDamage(path, again, QFileInfo(path).size());
        return;
    }
    setAside(path, why, restored, rawWhy);
}

bool Lecture::readFile(const QString &path, QString &why, qsizetype *rows)
{
    clearContents();
    m_readRefused = false;
    QFile file;
    QString reason;
    if (!FolderItemExtensions::openFile(file, path, FolderItemExtensions::Access::Read,
                                        FolderItemExtensions::Links::InsideFolder, &reason)) {
        why = unopened(path, reason, m_readRefused);
        return false;
    }
    if (file.size() > MaxFileBytes) {
        why = QStringLiteral("it is larger than ") + FolderItemExtensions::sizeText(MaxFileBytes);
        return false;
    }
    return readDevice(file, file.size(), why, rows);
}

bool Lecture::readDevice(QIODevice &device, qint64 size, QString &why, qsizetype *rows)
{
    clearContents();
    // Read as its lines are taken, so that reading a session holds no more
    // than a piece of its file beside the session it yields.
    // Never more than the bound, also of a file that grew since it was
    // measured.
    SessionCells::Lines lines(device, MaxFileBytes);
    if (!lines.atEnd() && readLines(lines, size, why, rows) && !lines.limited())
        return true;
    if (lines.limited())
        why = QStringLiteral("it is larger than ") + FolderItemExtensions::sizeText(MaxFileBytes);
    else if (lines.failed())
        why = QStringLiteral("it could not be read (%1)").arg(device.errorString());
    else if (why.isEmpty())
        why = QStringLiteral("it is empty");
    clearContents();
    return false;
}

bool Lecture::readLines(SessionCells::Lines &lines, qint64 fileSize, QString &why, qsizetype *rowsRead)
{
    Header header;
    if (!readHeader(lines, header, why))
        return false;
    const qsizetype polls = headerPolls(header, why);
    if (polls < 0)
        return false;
    Fields fields;
    ReadTally tally{size_t(polls)};
    const QStringList titles = loadHeader(header, polls, fields, tally);
    qsizetype rows = 0;
    if (!readRows(lines, fileSize, polls, fields, tally, why, rows) || !countsAgree(tally, polls, why))
        return false;
    if (rowsRead)
        *rowsRead = rows;
    finishReading(header, titles, tally, fields);
    return true;
}

bool Lecture::readHeader(SessionCells::Lines &lines, Header &header, QString &why)
{
    for (QByteArray &line : header) {
        if (lines.atEnd()) {
            why = QStringLiteral("it ends before its ten header lines");
            return false;
        }
        line = lines.next().toByteArray();
    }
    return true;
}

qsizetype Lecture::headerPolls(const Header &header, QString &why)
{
    // Every header line holds one group per poll; checked before a poll is
    // made, so a question line of nothing but commas makes none, and
    // counted without making the cells, so that such a line costs no more
    // than its bytes to reject.
    const qsizetype polls = groupCount(Fields::cellCount(header[1]));
    for (int l = 2; l < 10; ++l) {
        const qsizetype groups = groupCount(Fields::cellCount(header[l]));
        if (groups != polls) {
            why = QStringLiteral("its header lines disagree on the number of polls (%1 in the question line, %2 in line %3)")
                      .arg(polls)
                      .arg(groups)
                      .arg(l + 1);
            return -1;
        }
    }
    return polls;
}

QStringList Lecture::loadHeader(const Header &header, qsizetype polls, Fields &fields, ReadTally &tally)
{
    const auto split = [&fields](QByteArrayView line) -> const Fields & {
        fields.split(line);
        return fields;
    };
    QStringList titles;
    const Fields &questions = split(header[1]);
    for (qsizetype k = 0; k < polls; ++k)
        titles.append(SessionCells::cellText(questions.text(3 + 6 * k)));
    m_titlesWindows1252 = windows1252Text(questions, titles);
    const PollData::ChoicePoints points = PollData::ChoicePoints::current();
    loadQuestions(titles, points);
    const QDate today = SessionClock::now().date();
    loadTimes(split(header[2]), today, &PollData::StartDate);
    loadTimes(split(header[3]), today, &PollData::StopDate);
    loadCorrects(split(header[4]), points);
    for (qint32 a = 1; a <= 5; ++a) {
        const Fields &line = split(header[4 + a]);
        loadCounts(line, a);
        for (qsizetype k = 0; k < polls; ++k)
            tally.stated[size_t(k)][size_t(a)] = line.number(3 + 6 * k);
    }
    return titles;
}

bool Lecture::readRows(SessionCells::Lines &lines, qint64 fileSize, qsizetype polls, Fields &fields, ReadTally &tally,
                       QString &why, qsizetype &rows)
{
    // Rows of remotes new to the session wait in a block and are entered a
    // block at a time, poll by poll: each poll's records then grow by a run
    // of rows at once rather than every poll's by one record per row, which
    // keeps a large session's writes within the cache and its pages. A
    // block of 64 KiB of answers takes only a row or two of a session of
    // thousands of polls, whose reading would then go poll by poll, a
    // record at a time, across thousands of records' arrays: a block holds
    // 32 rows at least, as long as that is no more than 2 MiB of answers and
    // an eighth of the file's size.
    const size_t rowBytes = std::max<size_t>(size_t(polls), 1) * sizeof(PollData::StoredVotes);
    const size_t mostBytes = size_t(std::clamp<qint64>(fileSize / 8, 64 * 1024, 2 * 1024 * 1024));
    const size_t rowsPerBlock =
        std::max(std::clamp<size_t>(64 * 1024 / rowBytes, 1, 256), std::min<size_t>(32, mostBytes / rowBytes));
    AnswerBlock block(size_t(polls), rowsPerBlock);
    std::vector<ReadRow> waiting;
    waiting.reserve(rowsPerBlock);
    const auto enterWaiting = [&] {
        enterRows(waiting, block, tally);
        waiting.clear();
    };
    bool reserved = false;
    qsizetype lineNumber = 10;
    while (!lines.atEnd()) {
        ++lineNumber;
        const QByteArrayView line = lines.next();
        if (!line.isEmpty())
            ++rows;
        const size_t slot = waiting.size();
        const AnswerBlock::Row answers = block.row(slot);
        bool accepted = true;
        const qsizetype groups = readRow(fields, line, polls, answers, accepted);
        if (groups < 0)
            continue;
        if (groups != polls) {
            why = QStringLiteral("line %1 holds %2 answer groups for %3 polls").arg(lineNumber).arg(groups).arg(polls);
            return false;
        }
        if (!reserved) {
            reserved = true;
            reserveRecords(fileSize, line.size());
        }
        ReadRow row;
        // A refused answer sounds the alert and is logged per vote, in the
        // order of the rows: such a row is entered at once too.
        if (beginRow(fields, row, enterWaiting) && accepted) {
            // Entering the rows before it may have moved its place.
            if (waiting.size() != slot) {
                const AnswerBlock::Row place = block.row(waiting.size());
                for (size_t k = 0; k < size_t(polls); ++k)
                    place[k] = answers[k];
            }
            waiting.push_back(std::move(row));
            if (waiting.size() == rowsPerBlock)
                enterWaiting();
            continue;
        }
        // Entered at once, after the rows before it: its remote may have
        // records already, or its votes sound the alert one by one.
        enterWaiting();
        enterRow(row, answers, tally);
    }
    enterWaiting();
    if (lines.failed())
        return false;
    // Every line the writer writes ends in a line end, the last one too: a
    // last line that runs to the file's end was cut short, wherever the cut.
    if (!lines.lineEnded()) {
        why = QStringLiteral("its last line has no line end, so it was cut short");
        return false;
    }
    return true;
}

qsizetype Lecture::readRow(Fields &fields, QByteArrayView line, qsizetype polls, AnswerBlock::Row answers,
                           bool &accepted)
{
    // The remote's cells, then its answers: read one after another where no
    // double quote makes a cell of several stretches (the writer's own
    // rows), else from the whole line split into cells.
    const qsizetype rest = fields.splitFirst(line, 3);
    if (fields.size() < 3)
        return -1;
    if (rest >= 0 && !line.sliced(rest).contains('"'))
        return readAnswers(fields, line.sliced(rest), answers, accepted);
    fields.split(line);
    const qsizetype groups = groupCount(fields);
    if (groups == polls)
        readAnswers(fields, answers, accepted);
    return groups;
}

void Lecture::reserveRecords(qint64 fileSize, qsizetype firstRowSize)
{
    // Rows are much alike in length: the file's size over the first row's is
    // about the number of rows, so each poll's records are placed once rather
    // than moved as they grow. A row holds six cells per poll, so this
    // reserves no more than a few bytes per byte of the file, whatever the
    // file.
    const qsizetype rows = fileSize / std::max<qsizetype>(firstRowSize, 1) + 1;
    for (const auto &p : std::as_const(m_polls))
        p->reserve(rows);
}

bool Lecture::countsAgree(const ReadTally &tally, qsizetype polls, QString &why)
{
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
    return true;
}

void Lecture::finishReading(const Header &header, const QStringList &titles, const ReadTally &tally, Fields &fields)
{
    // Whole: only now do the stored totals and the question counter change;
    // they are this session's, and reading it changes nothing of the
    // program's state. A poll is anonymous when any row shows "X" for it;
    // the polls were built afresh above, so every other poll's flag is
    // already clear.
    const qsizetype polls = qsizetype(tally.anonymous.size());
    for (qsizetype k = 0; k < polls; ++k)
        m_polls.at(k)->AnonymousPolling = tally.anonymous[size_t(k)];
    fields.split(header[0]);
    loadScoring(fields);
    m_nameWindows1252 = windows1252Text(fields, {m_lectureName});
    m_recordResponses = modGeneralFunctions::LoadResponses(titles, tally.stated, m_lectureID);
    QuestionIDX = pollCount();
}

std::optional<QByteArray> Lecture::readBackup(qint64 bound, QString &why)
{
    clearContents();
    const QString raw = m_lectureID + QStringLiteral(".raw");
    if (!SessionFolder::hasEntry(raw)) {
        why = QStringLiteral("there is none");
        return std::nullopt;
    }
    QFile file;
    QString reason;
    if (!FolderItemExtensions::openFile(file, SessionFolder::filePath(raw), FolderItemExtensions::Access::Read,
                                        FolderItemExtensions::Links::InsideFolder, &reason)) {
        bool byPermissions = false;
        why = unopened(SessionFolder::filePath(raw), reason, byPermissions);
        return std::nullopt;
    }
    // Read once, and no further than the bound: the bytes read are the
    // bytes that make the data file whole again.
    QByteArray held;
    if (file.size() <= bound)
        held = file.read(file.size() + 1);
    if (file.size() > bound || held.size() > bound) {
        why = QStringLiteral("it is larger than the %1 bytes read of a backup").arg(bound);
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError) {
        why = QStringLiteral("it could not be read (%1)").arg(file.errorString());
        return std::nullopt;
    }
    QBuffer buffer(&held);
    buffer.open(QIODevice::ReadOnly);
    if (!readDevice(buffer, held.size(), why, nullptr))
        return std::nullopt;
    return held;
}

void Lecture::recoverFromDamage(const QString &path, const QString &why, qint64 bytes)
{
    if (m_readRefused) {
        leaveUnread(path, why);
        return;
    }
    // A damaged file's size says little of its session (it may be cut to
    // nothing), so its backup is read up to a bound of its own, far above
    // any class's session.
    QString rawWhy;
    const std::optional<QByteArray> restored =
        readBackup(std::max(backupBound(bytes), DamagedFileBackupBound), rawWhy);
    setAside(path, why, restored, rawWhy);
}

void Lecture::leaveUnread(const QString &path, const QString &why)
{
    // Not damaged, and not this user's to mend: neither it nor its backup is
    // renamed or written, and a new session (when one is to begin) takes an
    // ID of its own, so that no save writes over them.
    const QString name = QFileInfo(path).fileName();
    LogFileUtils::LogAction(QStringLiteral("Session file %1 cannot be read, left as it is: %2").arg(name, why));
    clearContents();
    const QString told = QStringLiteral("The session file %1 cannot be read: %2. Tallix leaves it as it is").arg(name, why);
    if (m_comparing) {
        m_readNote = told + QLatin1Char('.');
        return;
    }
    m_lectureID.clear();
    const QString fresh = lectureID();
    DialogUtils::FMsgBox(QStringLiteral("Session file cannot be read\n\n") + told
                         + QStringLiteral(", and a new session %1 begins.").arg(fresh));
}

void Lecture::setAside(const QString &path, const QString &why, const std::optional<QByteArray> &restored,
                       const QString &rawWhy)
{
    const QString name = QFileInfo(path).fileName();
    // The file and its backup are another copy's to mend: nothing here is
    // renamed or written.
    QString refused;
    if (CourseAccess::refusesWrite(path, &refused)) {
        LogFileUtils::LogAction(QStringLiteral("Session file %1 damaged (%2), left as it is: %3").arg(name, why, refused));
        clearContents();
        return;
    }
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
    // A reading to compare with a kept copy tells through its caller.
    const auto tell = [this](const QString &text) {
        if (m_comparing)
            m_readNote = text;
        else
            DialogUtils::FMsgBox(QStringLiteral("Damaged session file\n\n") + text);
    };
    if (restored) {
        // The data file is made whole again at once, so the session is
        // listed and resumed as before even if it is never saved.
        AtomicWrite::writePrivateFile(path, *restored);
        tell(QStringLiteral("The session file %1 could not be read: %2. %3 The session was restored from its backup %4.")
                 .arg(name, why, kept, raw));
        return;
    }
    clearContents();
    // Read only to be compared: no session goes on from it.
    if (m_comparing) {
        tell(QStringLiteral("The session file %1 could not be read: %2. %3 Its backup %4 cannot stand in for it (%5).")
                 .arg(name, why, kept, raw, rawWhy));
        return;
    }
    // Nothing whole to start from: a new ID, so that no save of this session
    // can write over the damaged file or its backup.
    m_lectureID.clear();
    const QString fresh = lectureID();
    tell(QStringLiteral("The session file %1 could not be read: %2. %3 Its backup %4 cannot stand in for it (%5), so a "
                        "new session %6 begins.")
             .arg(name, why, kept, raw, rawWhy, fresh));
}

void Lecture::loadQuestions(const QStringList &titles, const PollData::ChoicePoints &points)
{
    for (const QString &title : titles)
        m_polls.append(std::make_shared<PollData>(title, QString(), m_names, points));
}

void Lecture::loadTimes(const Fields &fields, const QDate &today, QDateTime PollData::*moment)
{
    const qsizetype groups = std::min<qsizetype>(groupCount(fields), m_polls.size());
    for (qsizetype k = 0; k < groups; ++k)
        (*m_polls.at(k)).*moment = momentOn(today, fields.text(3 + 6 * k));
}

void Lecture::loadCorrects(const Fields &fields, const PollData::ChoicePoints &points)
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
        p.setCorrectAnswer(MoreStringStuff::VoteNumber(c.trimmed()), points);
        // Only the mark at the title's end is the writer's; a "|Y" inside a
        // title is the title's own.
        if (p.Name.endsWith(QStringLiteral("|Y"), Qt::CaseInsensitive)) {
            p.Deleted = true;
            p.Name.chop(2);
            // As the writer writes the title before the mark.
            p.Name = p.Name.trimmed();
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

bool Lecture::beginRow(const Fields &fields, ReadRow &row, const std::function<void()> &enterWaiting)
{
    // Texts are taken as the writer writes them (see SessionCells::cellText).
    // The writer writes every remote "#" and eight hexadecimal digits and a
    // browser student's ID as it came, so an ID as written is kept as it is:
    // a student number of hexadecimal digits ("1234567", "Abe") stays that
    // student's, apart from any remote. Only a cell the writer never writes
    // (blanks or control characters around it) is taken for a remote typed
    // by hand when it looks like one, as such cells always were.
    const QString cell = fields.text(0);
    const QString id = SessionCells::idCellText(cell);
    row.remote = id != cell && hasRemoteForm(id) ? ZizozevChecksum::normalisedRemoteID(id) : id;
    const QString loan = SessionCells::cellText(fields.text(1));
    if (!loan.isEmpty())
        m_loanRemotes.setValue(row.remote, loan);

    // A student reached through two remotes is told; a browser student's row
    // is no remote, and the translation table would take an ID of
    // hexadecimal digits for one.
    const QString student = ZizozevChecksum::isWrittenRemoteID(row.remote) ? studentForRemote(row.remote) : QString();
    if (!student.isEmpty()) {
        // Counted over every row before this one.
        enterWaiting();
        if (numAttempts(student) > 0) {
            DialogUtils::PlainMessage(student + QStringLiteral(" participated in this lecture (") + lectureName()
                                      + QStringLiteral(") using more than one remote.\n\nThis could lead to scoring inconsistancies."));
        }
    }

    // Named once for all the polls. A remote first named by this row has no
    // record in any poll yet, so no poll looks for one.
    row.hash = FoldedKey::hash(row.remote);
    const qint32 named = m_names->size();
    row.name = &m_names->add(row.remote, row.hash);
    row.newRemote = row.name->index >= named;
    if (row.name->text != row.remote)
        row.name = &m_names->spelling(*row.name, row.remote);
    if (windows1252Text(fields, {row.remote, loan})) {
        if (size_t(row.name->index) >= m_rowWindows1252.size())
            m_rowWindows1252.resize(size_t(row.name->index) + 1, false);
        m_rowWindows1252[size_t(row.name->index)] = true;
    }
    return row.newRemote;
}

void Lecture::enterRow(const ReadRow &row, AnswerBlock::Row answers, ReadTally &tally)
{
    bool recorded = false;
    for (size_t k = 0; k < answers.size(); ++k) {
        const PollData::StoredVotes &v = answers[k];
        if (v.answer == 0)
            continue;
        PollData &p = *m_polls.at(qsizetype(k));
        const qint32 final =
            p.restoreVotes(*row.name, row.newRemote, v.first, v.firstTime, v.answer, v.finalTime, v.attempts, v.score);
        bool anonymous = tally.anonymous[k];
        tallyAnswer(final, anonymous, tally.rows[k]);
        tally.anonymous[k] = anonymous;
        recorded = recorded || final != 0;
    }
    // Nothing else joins the participants while a row is read, so adding the
    // remote once after its groups keeps the order of adding it at its first.
    if (recorded)
        addParticipant(row.remote, row.hash);
}

void Lecture::enterRows(const std::vector<ReadRow> &rows, const AnswerBlock &answers, ReadTally &tally)
{
    if (rows.empty())
        return;
    std::vector<const RemoteNames::Entry *> names(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        names[r] = rows[r].name;
    std::vector<bool> recorded(rows.size(), false);
    std::vector<qint32> finals(rows.size());
    const size_t polls = size_t(m_polls.size());
    for (size_t k = 0; k < polls; ++k) {
        if (k + 2 < polls)
            m_polls.at(qsizetype(k + 2))->prefetchNewRecords(qsizetype(rows.size()));
        m_polls.at(qsizetype(k))->restoreNewVotes(names, answers.poll(k), finals.data());
        bool anonymous = tally.anonymous[k];
        for (size_t r = 0; r < rows.size(); ++r) {
            if (finals[r] == 0)
                continue;
            tallyAnswer(finals[r], anonymous, tally.rows[k]);
            recorded[r] = true;
        }
        tally.anonymous[k] = anonymous;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        if (recorded[r])
            addParticipant(rows[r].remote, rows[r].hash);
    }
}

void Lecture::loadScoring(const Fields &fields)
{
    for (qsizetype j = 1; j < fields.size() && j <= 5; ++j) {
        const QString field = fields.text(j);
        if (j == 5) {
            // The display name is the whole cell, so a name holding "="
            // comes back whole.
            setLectureName(SessionCells::cellText(field));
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
