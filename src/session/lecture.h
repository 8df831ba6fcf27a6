// One session (a class meeting): its polls in order, the remotes that took
// part, the scoring settings, a display name, the loan-remote table and the
// session ID that names its files. Scoring is in lecturescoring.cpp, the data
// file's writer in lecturesave.cpp and its reader in lectureload.cpp.
#pragma once

#include "session/foldedkey.h"
#include "session/polldata.h"
#include "support/dictionary.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace SessionCells {
class Fields;
class Lines;
}

class Lecture
{
public:
    // A session file or backup larger than this is not read (a session file
    // is then set aside as a damaged one is): far above any class's session,
    // and below what the program could hold beside it.
    static constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;
    // A session with the stored ID `id` ("" for a new session, which takes an
    // ID of its own when it first needs one). Reads the session's data file
    // when there is one.
    explicit Lecture(const QString &id);
    ~Lecture();
    // The session stored in `filePath`: its ID is the file name up to the
    // first "." and, of that, up to the first "_".
    static std::shared_ptr<Lecture> fromFile(const QString &filePath);
    // The session `id` as its copy kept outside the course folder (KeptCopies)
    // holds it; its saves go to the course folder as ever, and while that
    // refuses them they replace that copy. nullptr, with `why` telling what
    // was wrong, when the copy is not a whole session file.
    static std::shared_ptr<Lecture> fromKeptCopy(const QString &id, const QString &path, QString *why = nullptr);
    // The session `id` as the course folder holds it, read to be compared
    // with a copy kept elsewhere: a file that cannot be read is set aside
    // (or made whole from its backup) as any reading does, but no new
    // session begins in its place, an empty file with no backup (an ID
    // claimed, nothing saved) is no damage, and nothing is told: `found`
    // gets what the instructor is to hear of the file (empty: nothing).
    static std::shared_ptr<Lecture> forComparison(const QString &id, QString *found);
    // The session file's permissions kept this user from reading it (another
    // user's file): it is no damaged one, and was left as it is; nothing may
    // be written over it.
    bool readRefused() const { return m_readRefused; }

    Lecture(const Lecture &) = delete;
    Lecture &operator=(const Lecture &) = delete;

    // Session ID and name ---------------------------------------------------
    // "L" + yyMMddHHmm, with "x" in front while the session is marked
    // deleted. A new session takes the minute it was created, or the next
    // minute no stored session uses, so it never overwrites another session;
    // it claims the ID by making its data file (empty until the first save,
    // removed again when the session ends without one).
    QString lectureID() const;
    // The ID as it stands: empty while a new session has taken none yet
    // (lectureID would take one).
    QString storedID() const { return m_lectureID; }
    // The moment held in the ID (the seconds are those of now).
    QDateTime lectureDate() const;
    // The display name, or the very short date of lectureDate without one.
    QString lectureName() const;
    // Stores the name with every comma removed.
    void setLectureName(const QString &name);
    bool hasName() const;
    // The name as given (empty when none was given); this is what the data
    // file stores.
    QString storedName() const { return m_lectureName; }

    // Polls and votes -------------------------------------------------------
    // A negative index is the current poll; nullptr past the end.
    std::shared_ptr<PollData> poll(qint32 index) const;
    qint32 pollCount() const { return qint32(m_polls.size()); }
    qint32 pollIndex() const { return m_pollIndex; }
    // Whether the poll at `index` (negative: the current poll) is anonymous,
    // as the poll itself records it; False when there is no such poll.
    bool arrAnonymousPolling(qint32 index) const;
    std::shared_ptr<PollData> newPoll(const QString &name, const QString &correctLabel);
    // Takes back `poll` when it is the last one and never started (its
    // question was dropped before the start): it leaves nothing in the
    // session. False, and nothing changed, otherwise.
    bool dropUnstartedPoll(const std::shared_ptr<PollData> &poll);
    // The polls put to the class: all but a last one whose start is held
    // back (PollData::startHeldBack) and that holds no votes yet. The data
    // file holds these, and the participation asked for counts them.
    qint32 askedPollCount() const;
    bool runningPoll() const;
    // Enters a vote into the current poll. Tries -1 counts one more attempt
    // (a remote's press); any other number is the attempts so far (a browser
    // vote, counted by the service). A vote while the session has no poll is
    // logged and ignored.
    void recordVote(qint32 answer, const QString &remote, double time, qint32 tries);
    // The same into the poll at `index` (negative: the current poll): a
    // question's last browser votes that came after the next one started.
    void recordVoteInPoll(qint32 index, qint32 answer, const QString &remote, double time, qint32 tries);
    bool hasData() const;
    void setMinimumParticipation(qint32 value) { m_minParticipation = value; }
    // The remotes (or browser student IDs) that voted, in order of first vote;
    // left sorted by every save.
    const QStringList &participants() const { return m_participants; }
    // Remote ID -> the loan text written in the remote's row.
    const Dictionary &loanRemotes() const { return m_loanRemotes; }
    // Lends `remote` to `text` (a student ID or name) for this session; the
    // empty text removes the loan.
    void setLoanRemote(const QString &remote, const QString &text);

    // Remotes and students --------------------------------------------------
    QString studentForRemote(const QString &remote) const;
    QString remoteForStudent(const QString &student) const;
    QString remoteID(const QString &remoteOrStudent) const;
    // Saves with the old remote's row under the new remote and reads the
    // session back, so the old remote's votes belong to the new one.
    void transferVotes(const QString &oldRemote, const QString &newRemote);

    // Deleted mark ----------------------------------------------------------
    bool Deleted() const;
    // Moves the session to the ID with (or without) the leading "x": saves
    // under the new ID first and only then removes the old file, so the
    // session is never without a file. When the save fails the ID and the
    // old file stay as they were.
    void setDeleted(bool flag);

    // Stored sessions -------------------------------------------------------
    static QString lectureLogsFolder();
    // IDs of the non-empty "L" + ten characters + ".csv" files, ascending.
    static QStringList availableIDs();
    static QString mostRecentID();
    static std::shared_ptr<Lecture> mostRecentLecture();

    // Files -----------------------------------------------------------------
    QString dataFile() const;
    QString logFile() const;
    // The JPEG file of one picture of a poll: prefix "C" chart, "Q" screen
    // picture; index -1 is the current poll.
    QString pollPicFile(const QString &prefix, qint32 index) const;

    // Poll pictures, as encoded JPEG bytes (the window side encodes and
    // decodes them) ---------------------------------------------------------
    QByteArray pollPic(const QString &prefix, qint32 index) const;
    // Stores the picture; empty bytes remove the stored picture.
    void setPollPic(const QString &prefix, qint32 index, const QByteArray &jpeg);
    bool hasPollPic(const QString &prefix, qint32 index) const;
    QByteArray chart(qint32 index) const { return pollPic(QStringLiteral("C"), index); }
    void setChart(qint32 index, const QByteArray &jpeg) { setPollPic(QStringLiteral("C"), index, jpeg); }
    QByteArray screenCap(qint32 index) const { return pollPic(QStringLiteral("Q"), index); }
    void setScreenCap(qint32 index, const QByteArray &jpeg) { setPollPic(QStringLiteral("Q"), index, jpeg); }
    bool hasChart(qint32 index) const { return hasPollPic(QStringLiteral("C"), index); }
    bool hasScreenCap(qint32 index) const { return hasPollPic(QStringLiteral("Q"), index); }
    // Removes a picture file and the companion file (its name + byte 0x13)
    // that a picture export can leave beside it.
    static void cleanUpQuickTimesMess(const QString &filePath);

    // Scoring ---------------------------------------------------------------
    QString pointLimit() const;
    void setPointLimit(const QString &value) { m_pointLimit = value; }
    double maximumPerformancePoints() const;
    void setMaximumPerformancePoints(double value);
    double availablePerformancePoints() const;
    double performancePoints() const;
    double totalPoints() const;
    qint32 minimumParticipation() const;
    qint32 numAttempts(const QString &x) const;
    qint32 numAttempts_OLD(const QString &x) const;
    qint32 numCorrect(const QString &x) const;
    double score(const QString &x) const;
    qint32 participantCount() const { return qint32(m_participants.size()); }
    double sumScore() const;
    double averageScore() const;
    double maxScore() const;

    // Session data file -----------------------------------------------------
    // Writes the whole data file (atomically: the old file stays intact until
    // the new one is complete), refreshes the ".raw" backup and presses the
    // totals button. With a non-empty old remote ID, that remote's row is
    // written under the new ID. False, after telling the instructor, when the
    // file could not be written; then no backup is made and no totals sent.
    // A last poll whose start is held back and that holds no votes yet is
    // not written: no question reaches the file before it is asked.
    bool save(const QString &oldRemote = QString(), const QString &newRemote = QString());
    // Copies the data file to the session ID + ".raw" beside it.
    bool backup() const;
    // Replaces the session's contents with its data file's.
    void load();
    // The data file's text for this session (what save writes); first gives
    // every remote with a record a row and sorts the rows, as a save does.
    QByteArray fileBytes(const QString &oldRemote = QString(), const QString &newRemote = QString());

    // The answer totals of the session's polls as its data file stated them
    // when it was last read whole, one entry per poll in order (empty for a
    // session never read): an anonymous poll's rows show no answers, so its
    // totals are kept from the file and written back, and sent to browser
    // voting, as they stood.
    const QList<clsResponses> &RecordResponses() const { return m_recordResponses; }
    // The stored totals of the poll at `question`, or nullptr.
    const clsResponses *storedResponses(qint32 question) const;

    // Browser voting's question counter: the number of the next question to
    // start. A whole read sets it to the session's poll count; the command
    // bar adds one as it confirms a question and takes it back when the
    // question is dropped before its start.
    qint32 QuestionIDX = 0;

    // Public settings of the session, written by the settings window and the
    // reader.
    double participationPoints = 1;
    qint32 participationRequirement = 1;
    qint32 minimumCorrect = 0;
    qint32 multPoints = 0;

private:
    void addParticipant(const QString &remote);
    void addParticipant(const QString &remote, quint32 remoteHash);
    void clearContents();
    void sortParticipants();
    // Gives every remote with a record in a poll a row, and sorts the rows,
    // as the data file lists them.
    void giveRecordsRows();
    class FileWriter;
    QString ensureID() const;

    // Reader steps, one per line kind.
    // A poll for each title cell (trimmed) of the question line.
    void loadQuestions(const QStringList &titles, const PollData::ChoicePoints &points);
    // The start or stop times: times of day on `today`.
    void loadTimes(const SessionCells::Fields &fields, const QDate &today, QDateTime PollData::*moment);
    void loadCorrects(const SessionCells::Fields &fields, const PollData::ChoicePoints &points);
    void loadCounts(const SessionCells::Fields &fields, qint32 answer);
    void loadScoring(const SessionCells::Fields &fields);
    // What the rows say of each poll, checked against the header once all
    // are read.
    struct ReadTally
    {
        explicit ReadTally(size_t polls)
            : stated(polls), rows(polls), anonymous(polls, false)
        {
        }
        std::vector<std::array<double, 6>> stated; // the response lines' counts
        std::vector<std::array<qint64, 6>> rows;   // rows per final answer
        std::vector<bool> anonymous;               // a row shows "X"
    };
    // Rows' stored answers kept poll by poll: a poll's answers of the rows
    // of a block lie side by side, as the poll takes them in.
    class AnswerBlock
    {
    public:
        AnswerBlock(size_t polls, size_t rows)
            : m_answers(polls * rows), m_polls(polls), m_rows(rows)
        {
        }
        // The answers of row `row`, one per poll.
        struct Row
        {
            PollData::StoredVotes *first;
            size_t stride;
            size_t polls;
            size_t size() const { return polls; }
            PollData::StoredVotes &operator[](size_t poll) const { return first[poll * stride]; }
        };
        // A session without polls has no answers: its rows point nowhere.
        Row row(size_t row) { return Row{m_polls ? m_answers.data() + row : nullptr, m_rows, m_polls}; }
        // The answers to poll `poll` of the block's rows.
        const PollData::StoredVotes *poll(size_t poll) const { return m_answers.data() + poll * m_rows; }

    private:
        std::vector<PollData::StoredVotes> m_answers;
        size_t m_polls;
        size_t m_rows;
    };
    // A row's answers, one per poll, from the cells after its first three
    // (`rest`, none with a double quote); the result is the number of whole
    // groups of six cells the row holds. `accepted` tells whether every
    // answer and time is one a poll takes without refusing a vote.
    static qsizetype readAnswers(const SessionCells::Fields &fields, QByteArrayView rest, AnswerBlock::Row answers,
                                 bool &accepted);
    static void readAnswers(const SessionCells::Fields &fields, AnswerBlock::Row answers, bool &accepted);
    // A row's remote as the reader enters it.
    struct ReadRow
    {
        QString remote;
        quint32 hash = 0;
        const RemoteNames::Entry *name = nullptr; // spelt as the row spells it
        bool newRemote = false;                   // no row of it came before
    };
    // Reads a row's remote and loan; false when the row must be entered at
    // once rather than in a block (its remote has a row before this one).
    // `enterWaiting` enters the rows waiting in the block.
    bool beginRow(const SessionCells::Fields &fields, ReadRow &row, const std::function<void()> &enterWaiting);
    // Enters one row's answers into the polls.
    void enterRow(const ReadRow &row, AnswerBlock::Row answers, ReadTally &tally);
    // Enters rows of remotes new to the session, poll by poll; `answers`
    // holds the answers of the i-th of `rows` as its row i.
    void enterRows(const std::vector<ReadRow> &rows, const AnswerBlock &answers, ReadTally &tally);
    // Reads the data file at `path` into the session; false, with the
    // session emptied and `why` telling what was wrong, when it is not a
    // whole session file.
    // `rows`, when given, gets the number of rows read (the lines after the
    // header that are not empty).
    bool readFile(const QString &path, QString &why, qsizetype *rows = nullptr);
    // The same from the bytes of `device`, which holds `size` bytes.
    bool readDevice(QIODevice &device, qint64 size, QString &why, qsizetype *rows);
    // `fileSize`: the size of the file the lines come from, for reserving.
    bool readLines(SessionCells::Lines &lines, qint64 fileSize, QString &why, qsizetype *rows);
    // The steps of readLines, in their order; each false (or -1) with `why`
    // set when the file is not whole.
    using Header = std::array<QByteArray, 10>;
    static bool readHeader(SessionCells::Lines &lines, Header &header, QString &why);
    // The number of polls every header line agrees on.
    static qsizetype headerPolls(const Header &header, QString &why);
    // Makes the polls from the question, time, correct-answer and response
    // lines, and notes the response lines' counts in `tally`; returns the
    // polls' titles.
    QStringList loadHeader(const Header &header, qsizetype polls, SessionCells::Fields &fields, ReadTally &tally);
    // Reads and enters the rows after the header; `rows` counts the lines
    // that are not empty.
    bool readRows(SessionCells::Lines &lines, qint64 fileSize, qsizetype polls, SessionCells::Fields &fields,
                  ReadTally &tally, QString &why, qsizetype &rows);
    // Reads a row's remote cells into `fields` and its answers into
    // `answers`; the number of answer groups it holds (its answers are read
    // only when that is `polls`), -1 for a line of fewer than three cells.
    static qsizetype readRow(SessionCells::Fields &fields, QByteArrayView line, qsizetype polls,
                             AnswerBlock::Row answers, bool &accepted);
    // Reserves each poll's records for the rows a file of `fileSize` bytes
    // holds, judged by the size of its first row.
    void reserveRecords(qint64 fileSize, qsizetype firstRowSize);
    static bool countsAgree(const ReadTally &tally, qsizetype polls, QString &why);
    // Once the file is known whole: the polls' anonymous flags, the scoring
    // line, and the stored responses.
    void finishReading(const Header &header, const QStringList &titles, const ReadTally &tally,
                       SessionCells::Fields &fields);
    // The most of a backup that is read beside a session file of `bytes`
    // bytes: twice the file's bytes and a mebibyte, and no more than
    // MaxFileBytes. A backup is outside input; one this file was cut from
    // shows more rows well before that.
    static qint64 backupBound(qint64 bytes);
    // The rows of the backup at `path`, beside a session file of `bytes`
    // bytes, counted as readFile counts them: a backup may hold more rows in
    // fewer bytes (fewer polls), so every backup is counted, up to
    // backupBound. Only whole rows count: a last line without its line end
    // is a row cut short, which no reading takes.
    struct BackupRows
    {
        qsizetype rows = -1; // -1: no regular file, or it cannot be read
        bool whole = true;   // false: counted up to the bound only
        // Whether the backup holds more rows than a file of `than` rows.
        bool more(qsizetype than) const { return rows > than; }
        // The count as the instructor and the log are told it.
        QString told() const;
    };
    static BackupRows backupRows(const QString &path, qint64 bytes);
    // The most of a backup read to stand in for a data file that cannot be
    // read at all.
    static constexpr qint64 DamagedFileBackupBound = 256LL * 1024 * 1024;
    // Reads the ".raw" backup into the session when it holds no more than
    // `bound` bytes; its bytes when it reads whole, else nothing, with the
    // session emptied and `why` telling why.
    std::optional<QByteArray> readBackup(qint64 bound, QString &why);
    // The data file at `path` could not be read (`why`): its backup, when
    // that reads whole, stands in for it; a file whose permissions keep this
    // user from reading it is left unread instead.
    void recoverFromDamage(const QString &path, const QString &why, qint64 bytes);
    // Tells the instructor that the file at `path` cannot be read (`why`)
    // and leaves it and its backup as they are; a new session under a new
    // ID, unless the reading is to be compared.
    void leaveUnread(const QString &path, const QString &why);
    // Tells the instructor and keeps the file at `path` aside; the session
    // is `restored`, the backup read, written as the data file again, or,
    // without it (`rawWhy` tells why), a new session under a new ID.
    void setAside(const QString &path, const QString &why, const std::optional<QByteArray> &restored,
                  const QString &rawWhy);

    QStringList m_participants;
    // The same remotes, letter case ignored, for O(1) membership.
    FoldedKey::Index m_participantKeys;
    // The names of the remotes with a record in any poll, shared by the
    // polls; a fresh table with every new content.
    std::shared_ptr<RemoteNames> m_names = std::make_shared<RemoteNames>();
    // Lines of the data file read as Windows-1252 (not UTF-8) whose text
    // was not plain ASCII: the name's line, the question line, and each
    // remote's row by the remote's number in m_names. Written back the same
    // way, so that a file from an older system keeps its bytes.
    bool m_nameWindows1252 = false;
    bool m_titlesWindows1252 = false;
    std::vector<bool> m_rowWindows1252;
    qint32 m_pollIndex = 0;
    QList<std::shared_ptr<PollData>> m_polls;
    mutable QString m_lectureID;
    // The data file this session made empty to claim its ID (its path).
    mutable QString m_claimedFile;
    // The copy of this session kept outside the course folder (KeptCopies)
    // that this session wrote or was read from, so holds all of; empty for
    // none. Its next save into the course folder removes it.
    QString m_keptCopy;
    // The course folder holds a file of this session (claimed, read or
    // saved there), by which a kept copy is found after the folder moves.
    mutable bool m_inCourseFolder = false;
    // Read only to be compared (forComparison), and what that reading
    // found to tell.
    bool m_comparing = false;
    QString m_readNote;
    // The last readFile found that the file's permissions keep this user
    // from reading it.
    bool m_readRefused = false;
    // Keeps a picture the course folder refused with the session's kept
    // copy, which is made for it when there is none yet.
    void keepPicture(const QString &path, const QByteArray &jpeg);
    QDateTime m_created;
    QString m_lectureName;
    qint32 m_minParticipation = -1;
    Dictionary m_loanRemotes;
    QList<clsResponses> m_recordResponses;
    double m_maximumPerformancePoints = -1.0;
    QString m_pointLimit;
};
